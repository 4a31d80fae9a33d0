/*
 * Makes and recognises placeholder ID numbers through one shared prefix; position 3 gives
 * "__pending__3".
 */
#include "models/roster_placeholder.h"

namespace {

const QString rosterPlaceholderPrefix = QStringLiteral("__pending__");

} // namespace

namespace RosterPlaceholder {

QString idNumberAt(qsizetype position)
{
    return rosterPlaceholderPrefix + QString::number(position);
}

QString knownIdNumber(const QString &idNumber)
{
    // Trimmed first, so leading spaces cannot hide the prefix.
    const QString trimmed = idNumber.trimmed();
    return trimmed.startsWith(rosterPlaceholderPrefix) ? QString() : trimmed;
}

} // namespace RosterPlaceholder
