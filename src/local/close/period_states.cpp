/*
 * Reads the closing state of a company's years and months without changing anything. Single years
 * and closed months come straight from their tables, while the summaries merge the month rows with
 * voucher counts, so a month appears if either source knows it. The merge is keyed by the trimmed
 * period, and the filters and the limit are applied afterwards.
 */
#include "local/close/period_states.h"

#include "local/db/sqlite_database.h"

#include <QMap>

#include <algorithm>

namespace PeriodStates {

YearCloseState getYearClose(SqliteDatabase &db, const QString &taxId, int year)
{
    const std::optional<SqlRow> row = db.queryOne(
        QStringLiteral("SELECT closed, carry_voucher_id, closed_at FROM local_year_closes WHERE tax_id = ? AND year = ? LIMIT 1"),
        {taxId, year});
    // A year without a row was not closed, so the default state stands for an open year.
    if (!row)
        return {};
    return YearCloseState{.carryVoucherId = row->optionalInteger(QStringLiteral("carry_voucher_id")),
                          .closed = row->integer(QStringLiteral("closed")) == 1,
                          .closedAt = row->text(QStringLiteral("closed_at"))};
}

// The tax id is used as given, unlike in listPeriodSummaries, so stray spaces around it would
// match no rows. Months come in ascending text order.
std::vector<PeriodCloseInfo> listClosedPeriods(SqliteDatabase &db, const QString &taxId)
{
    std::vector<PeriodCloseInfo> months;
    const SqlRows rows = db.query(QStringLiteral("SELECT period, carry_voucher_id, closed_at FROM local_periods"
                                                 " WHERE tax_id = ? AND closed = 1 ORDER BY period"),
                                  {taxId});
    for (const SqlRow &row : rows) {
        const QString period = row.text(QStringLiteral("period"));
        if (period.isEmpty())
            continue;
        months.push_back({.period = period,
                          .closed = true,
                          .carryVoucherId = row.optionalInteger(QStringLiteral("carry_voucher_id")),
                          .closedAt = row.text(QStringLiteral("closed_at"))});
    }
    return months;
}

std::vector<QVariantMap> listPeriodSummaries(SqliteDatabase &db, std::optional<bool> closed, int limit,
                                             const QString &taxId, const std::optional<QString> &year)
{
    const QString company = taxId.trimmed();
    if (company.isEmpty())
        return {};
    QMap<QString, QVariantMap> months; // ordered by period
    const SqlRows closeRows = db.query(
        QStringLiteral("SELECT period, closed, carry_voucher_id, closed_at FROM local_periods WHERE tax_id = ?"), {company});
    for (const SqlRow &row : closeRows) {
        const QString period = row.text(QStringLiteral("period")).trimmed();
        if (period.isEmpty())
            continue;
        const std::optional<qint64> carry = row.optionalInteger(QStringLiteral("carry_voucher_id"));
        // Starts without a voucher_count key; a month that has no vouchers keeps has_voucher false
        // and lacks that key, so readers must allow for its absence.
        months.insert(period, {{QStringLiteral("period"), period},
                               {QStringLiteral("closed"), row.integer(QStringLiteral("closed")) == 1},
                               {QStringLiteral("closed_at"), row.text(QStringLiteral("closed_at"))},
                               {QStringLiteral("carry_voucher_id"), carry ? QVariant(*carry) : QVariant()},
                               {QStringLiteral("has_voucher"), false}});
    }
    // Vouchers in the recycle bin are left out as well as voided ones; an unset deletion time may
    // be stored as null or as empty text.
    const SqlRows voucherRows = db.query(
        QStringLiteral("SELECT period, COUNT(*) AS n FROM local_vouchers WHERE tax_id = ? AND voided = 0"
                       " AND (deleted_at IS NULL OR deleted_at = '') GROUP BY period"),
        {company});
    for (const SqlRow &row : voucherRows) {
        const QString period = row.text(QStringLiteral("period")).trimmed();
        if (period.isEmpty())
            continue;
        auto it = months.find(period);
        // Vouchers can exist in a month that has no row of its own; such a month counts as open.
        if (it == months.end())
            it = months.insert(period, {{QStringLiteral("period"), period},
                                        {QStringLiteral("closed"), false},
                                        {QStringLiteral("closed_at"), QString()},
                                        {QStringLiteral("carry_voucher_id"), QVariant()},
                                        {QStringLiteral("has_voucher"), false}});
        // Two stored spellings of one month (" 2024-03" and "2024-03") add up.
        const qint64 before = it->value(QStringLiteral("voucher_count")).toLongLong();
        // An absent count reads as 0, so the first group sets the number and a further spelling
        // adds to it: 3 and then 2 give 5.
        it->insert(QStringLiteral("has_voucher"), true);
        it->insert(QStringLiteral("voucher_count"), before + row.integer(QStringLiteral("n")));
    }

    // Matched as a plain prefix: "2024" keeps all of that year, and "2024-1" would keep October to
    // December. Empty text filters nothing.
    const QString yearPrefix = year.value_or(QString()).trimmed();
    std::vector<QVariantMap> result;
    const QStringList periods = months.keys();
    // The map's keys ascend, so walking them backwards gives the newest month first.
    for (auto it = periods.crbegin(); it != periods.crend(); ++it) {
        const QVariantMap &month = months[*it];
        if (!yearPrefix.isEmpty() && !it->startsWith(yearPrefix))
            continue;
        // Without a value for closed, both open and closed months pass.
        if (closed && month.value(QStringLiteral("closed")).toBool() != *closed)
            continue;
        result.push_back(month);
    }
    // The limit is applied last, so it counts matching months and keeps the newest. Raising a
    // negative limit to 0 gives an empty list; cast directly, -1 would become a huge size and cut
    // nothing.
    if (result.size() > size_t(std::max(limit, 0)))
        result.resize(size_t(std::max(limit, 0)));
    return result;
}

} // namespace PeriodStates
