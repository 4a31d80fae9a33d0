#pragma once

#include <QString>

#include <optional>

// The close state of one month of one company. A month without a row is open.
struct PeriodCloseInfo {
    QString period; // as it was asked for
    bool closed = false;
    std::optional<qint64> carryVoucherId; // the month's profit-and-loss carry voucher
    QString closedAt;                     // "" when open

    bool operator==(const PeriodCloseInfo &) const = default;
};
