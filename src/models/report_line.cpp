/*
 * Writes a report line as JSON; QJsonObject sorts its keys, so the order listed here does not
 * matter.
 */
#include "models/report_line.h"

QJsonObject ReportLine::toJson() const
{
    return QJsonObject{
        {"code", code},
        {"name", name},
        {"amount", amount},
        {"level", level},
        {"emphasized", emphasized},
    };
}
