/*
 * Answers several statements from one scan of the vouchers. It first turns each ask into column
 * numbers in a shared set, then fills one map per column, and finally builds each report from the
 * maps its numbers point to. Without cash flow asks the scan is left to aggregateNetBalances; with
 * them, a single loop over the lines feeds both the balances and the cash flows. All columns must
 * be placed before the scan starts, since the scan takes its column list from the set at that
 * point.
 */
#include "local/statements/statement_reads.h"

#include "local/books/live_voucher_lines.h"
#include "local/statements/balance_sheet.h"
#include "local/statements/income_statement.h"
#include "local/statements/net_balances.h"
#include "local/statements/profit_loss_rules.h"
#include "local/statements/statement_period.h"
#include "util/period_util.h"

#include <algorithm>
#include <string_view>

namespace {

// The columns of one pass, each once however many statements share it: told apart by a key that
// names the months taken and whether carry vouchers stay out.
class StatementColumnSet {
public:
    // Returns the column's index, which is also the index of its map after the scan. For a known
    // key the new test is dropped, so the key must describe the months completely.
    template <class Takes> size_t columnOf(const QString &key, bool dropsCarry, Takes takes)
    {
        // The prefix keeps columns apart that take the same months but treat carry vouchers
        // differently.
        const QString fullKey = (dropsCarry ? QStringLiteral("d|") : QStringLiteral("k|")) + key;
        const auto found = _byKey.constFind(fullKey);
        if (found != _byKey.cend())
            return *found;
        _columns.push_back({std::move(takes), dropsCarry});
        _byKey.insert(fullKey, _columns.size() - 1);
        return _columns.size() - 1;
    }

    // An income statement column: exactly these months, carry vouchers left out.
    size_t incomeColumnOf(const QSet<QString> &months)
    {
        // A QSet has no fixed order; sorting gives equal month sets the same key.
        QStringList sorted(months.begin(), months.end());
        std::sort(sorted.begin(), sorted.end());
        // The months are captured by value because the test outlives this call.
        return columnOf(sorted.join(QLatin1Char(',')), true, [months](const QString &period) { return months.contains(period); });
    }

    const std::vector<NetBalanceColumn> &columns() const { return _columns; }

private:
    std::vector<NetBalanceColumn> _columns;
    QHash<QString, size_t> _byKey;
};

} // namespace

StatementsRead readStatements(SqliteDatabase &db, const QString &taxId, const StatementAsks &asks)
{
    StatementColumnSet set;
    // The latest month any balance column needs. Periods in YYYY-MM form compare as text in date
    // order, so std::max works on them.
    QString through;
    struct Placed {
        QString lastMonth;
        size_t first = 0;
        size_t second = 0;
    };
    std::vector<Placed> incomePlaces;
    for (const StatementAsk &ask : asks.incomeStatements) {
        const StatementColumns columns = statementColumns(ask.period, ask.granularity);
        // For a January month ask both sets are just that January, so both places name the same
        // column.
        incomePlaces.push_back({columns.lastMonth, set.incomeColumnOf(columns.first), set.incomeColumnOf(columns.second)});
        through = std::max(through, columns.throughPeriod);
    }
    std::vector<Placed> sheetPlaces;
    for (const StatementAsk &ask : asks.balanceSheets) {
        const QString endMonth = PeriodUtil::expandGranularity(ask.period, ask.granularity).last();
        // Relies on the period being normalised, with the year in its first four characters.
        const QString yearStart = ask.period.left(4) + QStringLiteral("-01");
        // Two running totals since the first voucher, carry vouchers included: one through the end
        // month, one up to the start of the year. For 2024-05 by month they take periods up to
        // 2024-05 and periods before 2024-01.
        sheetPlaces.push_back({endMonth,
                               set.columnOf(QStringLiteral("through ") + endMonth, false,
                                            [endMonth](const QString &period) { return period <= endMonth; }),
                               set.columnOf(QStringLiteral("before ") + yearStart, false,
                                            [yearStart](const QString &period) { return period < yearStart; })});
        through = std::max(through, endMonth);
    }
    // Every month from the January of the first one: a month's leaves are those of its year to date.
    QStringList span;
    std::vector<size_t> spanColumns;
    if (!asks.incomeMonthColumns.isEmpty()) {
        const QString first = *std::min_element(asks.incomeMonthColumns.begin(), asks.incomeMonthColumns.end());
        const QString last = *std::max_element(asks.incomeMonthColumns.begin(), asks.incomeMonthColumns.end());
        // Asks for 2024-11 and 2025-02 place the fourteen months from 2024-01 to 2025-02. An empty
        // month from shift also ends the loop.
        for (QString month = PeriodUtil::yearToDateMonths(first).first(); !month.isEmpty() && month <= last;
             month = PeriodUtil::shift(month, 1)) {
            span << month;
            // Shares the column of any income statement that already sums this single month.
            spanColumns.push_back(set.incomeColumnOf({month}));
        }
        through = std::max(through, last);
    }
    StatementsRead read;
    std::vector<NetBalanceMap> maps;
    if (asks.cashFlowStatements.empty()) {
        maps = aggregateNetBalances(db, {.taxId = taxId, .throughPeriod = through, .columns = set.columns()});
    } else {
        // One read of the year for all of them: the lines of one voucher together is the order the
        // balances read anyway (the period index's), so their sums come out the same.
        NetBalancePass balances(set.columns());
        CashFlowPass cashFlows(asks.cashFlowStatements);
        const QByteArray balancesThrough = through.toUtf8();
        // Compares the raw bytes, which spares a QString for every line; for digits and hyphens
        // byte order is text order.
        const auto inBalances = [&](QByteArrayView period) {
            return std::string_view(period.data(), size_t(period.size()))
                <= std::string_view(balancesThrough.constData(), size_t(balancesThrough.size()));
        };
        // Reads as far as the later of the two needs; lines beyond the balances' last month go to
        // the cash flows only.
        LiveVoucherLines lines(db, {.taxId = taxId, .throughPeriod = std::max(through, cashFlows.throughPeriod()), .byVoucher = true});
        while (lines.next()) {
            if (inBalances(lines.periodUtf8()))
                balances.add(lines);
            cashFlows.add(lines);
        }
        // Both passes give their results only after the last line has been added.
        maps = balances.maps();
        read.cashFlowStatements = cashFlows.reports();
    }

    // incomePlaces was filled in ask order, so index i names the same statement in both lists.
    for (size_t i = 0; i < incomePlaces.size(); ++i)
        read.incomeStatements.push_back(incomeStatementOf(asks.incomeStatements[i].granularity, incomePlaces[i].lastMonth,
                                                          maps[incomePlaces[i].first], maps[incomePlaces[i].second]));
    for (const Placed &sheet : sheetPlaces)
        read.balanceSheets.push_back(balanceSheetOf(sheet.lastMonth, maps[sheet.first], maps[sheet.second]));
    QSet<QString> yearCodes;
    for (qsizetype i = 0; i < span.size(); ++i) {
        const NetBalanceMap &map = maps[spanColumns[size_t(i)]];
        // Leaves are judged within one year, so the codes seen start afresh each January.
        if (span[i].endsWith(QStringLiteral("-01")))
            yearCodes.clear();
        // Must run for months nobody asked for too: if 6602 is booked in January and 660201 in
        // March, 6602 is a leaf for February but no longer for March.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            yearCodes.insert(it.key());
        if (!asks.incomeMonthColumns.contains(span[i]))
            continue;
        const QSet<QString> leafSet = ProfitLossRules::leafCodes(yearCodes);
        QStringList leaves(leafSet.begin(), leafSet.end());
        // The set has no order, so the leaves are sorted to reach the column in code order.
        std::sort(leaves.begin(), leaves.end());
        read.incomeMonthColumns.insert(span[i], incomeMonthColumnOf(map, leaves));
    }
    return read;
}
