#pragma once

#include <QString>

// The ledger's timestamps: local time as ISO-8601 text without a zone, milliseconds always and
// microseconds only when they are not zero ("2024-03-05T14:07:09.120" or "…09.120450").
// Lists sort them as text.
QString localTimestampNow();

// A stored timestamp as a screen shows it, to the minute: "2026-12-17T02:05:09.120450" →
// "2026-12-17 02:05". A text shorter than that is shown as it is.
QString localTimestampToMinute(const QString &stored);
