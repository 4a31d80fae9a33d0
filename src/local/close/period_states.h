#pragma once

#include "models/period_close_info.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class SqliteDatabase;

// The close state of one year of one company. A year without a row is open.
struct YearCloseState {
    std::optional<qint64> carryVoucherId; // the year-close voucher
    bool closed = false;
    QString closedAt; // "" when open

    bool operator==(const YearCloseState &) const = default;
};

// Reading which months and years of a company are closed.
namespace PeriodStates {

YearCloseState getYearClose(SqliteDatabase &db, const QString &taxId, int year);
// Closed months, oldest first.
std::vector<PeriodCloseInfo> listClosedPeriods(SqliteDatabase &db, const QString &taxId);
// Every month with a close record or live vouchers, newest first, kept to the year prefix and the
// closed flag when given, at most limit. Keys: period, closed, closed_at, carry_voucher_id (none
// when absent), has_voucher and, for months with live vouchers only, voucher_count.
std::vector<QVariantMap> listPeriodSummaries(SqliteDatabase &db, std::optional<bool> closed, int limit,
                                             const QString &taxId, const std::optional<QString> &year);

} // namespace PeriodStates
