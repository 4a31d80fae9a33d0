/*
 * Maps a standard's text to 2 or 1; "小企业会计" also contains "企业会计", hence two tests.
 */
#include "models/accounting_standard.h"

int accountingStandardCode(const QString &standard)
{
    const QString text = standard.trimmed();
    return text.contains(QStringLiteral("企业会计")) && !text.contains(QStringLiteral("小企业")) ? 2 : 1;
}
