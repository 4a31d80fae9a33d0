#pragma once

#include <QString>

// A roster person whose ID number is not known yet is stored under a placeholder number, one per
// position in the list the person came from, so that such persons stay apart under the roster's one
// row per ID number. Readers never show or send a placeholder: to them the number is missing.
namespace RosterPlaceholder {

// The placeholder of the person at `position` (from 0) of the caller's list.
QString idNumberAt(qsizetype position);
// The ID number as every reader takes it: trimmed, and empty when it is a placeholder.
QString knownIdNumber(const QString &idNumber);

} // namespace RosterPlaceholder
