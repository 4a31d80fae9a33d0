#pragma once

#include <QStringList>

// The outcome of one automatic write-off run over a month's bank flows.
struct AutoWriteOffResult {
    qint64 count = 0;   // flows settled
    QStringList errors; // one "流水#<id>: <message>" per flow whose handling failed

    bool operator==(const AutoWriteOffResult &) const = default;
};
