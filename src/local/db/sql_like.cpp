/*
 * Escapes text for LIKE and wraps it in wildcards.
 */
#include "local/db/sql_like.h"

namespace sql_like {

QString escaped(const QString &text)
{
    QString out = text;
    // Backslashes go first; later they would double those added for % and _.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return out;
}

QString contains(const QString &text)
{
    return QLatin1Char('%') + escaped(text) + QLatin1Char('%');
}

} // namespace sql_like
