#pragma once

#include <QString>

// The ledger's timestamps: local time as ISO-8601 text without a zone, milliseconds always and
// microseconds only when they are not zero ("2024-03-05T14:07:09.120" or "…09.120450").
// Lists sort them as text.
QString localTimestampNow();
