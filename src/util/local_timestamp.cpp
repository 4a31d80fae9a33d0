/*
 * Writes the current local time as sortable text and shortens stored texts for display. The
 * shortening works on characters alone: nothing is parsed, checked or converted between zones.
 */
#include "util/local_timestamp.h"

#include <chrono>
#include <ctime>

QString localTimestampToMinute(const QString &stored)
{
    if (stored.size() < 16)
        return stored;
    // Sixteen characters reach through the minutes: "2026-12-17T02:05".
    QString shown = stored.left(16);
    const qsizetype t = shown.indexOf(u'T');
    if (t >= 0)
        shown[t] = u' ';
    return shown;
}

QString localTimestampNow()
{
    using namespace std::chrono;
    // One clock reading supplies both the seconds and the fraction, so they belong to the same
    // instant.
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                     local.tm_sec, int(micros / 1000));
    // 120450 microseconds give ".120" and then "450"; 7009 give ".007" and "009", the padding
    // keeping text order equal to time order.
    if (micros % 1000 != 0)
        text += QString::asprintf("%03d", int(micros % 1000));
    return text;
}
