/*
 * Builds the general ledger of all codes in three stages. Voucher lines are first summed per code
 * into an opening, a year-to-date start and one slot per month; recorded opening balances are
 * added to these. Each code's own sums are then rolled up into its parent codes, and finally every
 * code is written as an opening row followed by two total rows per month. All stages rely on one
 * sorted list of months, whose positions serve as the slots.
 */
#include "local/books/general_ledger.h"

#include "local/books/code_index.h"
#include "local/books/listing_order_name.h"
#include "local/books/live_voucher_lines.h"
#include "local/books/opening_balances.h"
#include "local/chart/chart_of_accounts.h"
#include "models/subject_balance_row.h"
#include "util/period_util.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace {

struct DebitCredit {
    double debit = 0;
    double credit = 0;

    void add(bool isDebit, double amount) { (isDebit ? debit : credit) += amount; }
    void add(const DebitCredit &other)
    {
        debit += other.debit;
        credit += other.credit;
    }
};

// The sums of one code while the ledger is built.
struct GlSubjectAgg {
    ListingOrderName naming;
    DebitCredit opening;
    DebitCredit priorYearToDate; // before the range, within the first month's year
    std::vector<DebitCredit> months; // by the month's place in the range; empty until a line is met

    // The slots are made on first use, so a code with nothing in the range keeps an empty vector,
    // which emitRows() reads as zeros.
    DebitCredit &month(size_t place, size_t monthCount)
    {
        if (months.empty())
            months.resize(monthCount);
        return months[place];
    }

    // The naming is left out on purpose of the sums: a child's name must not become its parent's,
    // which can take its own from the chart.
    void add(const GlSubjectAgg &other)
    {
        opening.add(other.opening);
        priorYearToDate.add(other.priorYearToDate);
        for (size_t place = 0; place < other.months.size(); ++place)
            month(place, other.months.size()).add(other.months[place]);
    }
};

using GlAggs = QHash<QString, GlSubjectAgg>;

GlAggs postedSums(SqliteDatabase &db, const QStringList &months, const QString &taxId)
{
    // Needs a sorted list that is not empty, since its two ends bound the range.
    const QString &first = months.first();
    const QString yearStart = first.left(4) + QStringLiteral("-01");
    // Codes and months are worked out once per distinct text, not once per line.
    struct Month {
        QString period;
        bool before = false;
        int place = -1; // within the range: the month's place in it
        bool priorThisYear = false;
    };
    struct Code {
        QString trimmed;
        int aggregate = -1; // -1: a blank code, left out
    };
    TextMemo<Month> monthsSeen;
    TextMemo<Code> codes;
    QStringList codeOrder;
    std::vector<GlSubjectAgg> sums;
    LiveVoucherLines lines(db, {.taxId = taxId, .throughPeriod = months.last(), .sumsOnly = true});
    qint64 voucherId = -1;
    // Points into the memo's vector, which can move when a new month is added. That happens only
    // in the lookup below, which sets the pointer anew.
    const Month *month = nullptr;
    qint64 voucherNo = 0;
    while (lines.next()) {
        if (lines.voucherId() != voucherId) {
            voucherId = lines.voucherId();
            month = &monthsSeen.get(lines.periodUtf8(), [&](const QString &period) {
                const bool before = period < first;
                // For a range from 2024-03, the month 2023-12 is before it but not of this year,
                // while 2024-02 is both.
                return Month{period, before, int(months.indexOf(period)),
                             before && !(period < yearStart)};
            });
            voucherNo = lines.voucherNo();
        }
        // A month after the first that was not asked for. Leaving before the code is looked up
        // keeps a code used only there from getting rows.
        if (!month->before && month->place < 0)
            continue;
        const Code &code = codes.get(lines.classIdUtf8(), [&](const QString &text) {
            const QString trimmed = text.trimmed();
            if (trimmed.isEmpty())
                return Code{};
            // Codes that differ only by blanks around them share one accumulator.
            const qsizetype known = codeOrder.indexOf(trimmed);
            if (known >= 0)
                return Code{trimmed, int(known)};
            codeOrder << trimmed;
            sums.emplace_back();
            return Code{trimmed, int(sums.size()) - 1};
        });
        if (code.aggregate < 0)
            continue;
        // Taken only after the lookup, because a new code appends to sums and may move its
        // elements.
        GlSubjectAgg &agg = sums[size_t(code.aggregate)];
        agg.naming.offer(lines, month->period, voucherNo);
        const double amount = lines.amount();
        const bool debit = lines.isDebit();
        // Every earlier line counts towards the opening; only those of the first month's year also
        // start the year-to-date sums.
        if (month->before) {
            agg.opening.add(debit, amount);
            if (month->priorThisYear)
                agg.priorYearToDate.add(debit, amount);
        } else {
            agg.month(size_t(month->place), size_t(months.size())).add(debit, amount);
        }
    }
    GlAggs aggs;
    for (qsizetype i = 0; i < codeOrder.size(); ++i)
        aggs.insert(codeOrder.at(i), std::move(sums[size_t(i)]));
    return aggs;
}

void emitRows(const QString &code, const GlSubjectAgg &agg, const QStringList &months,
              const QMap<QString, SubjectMeta> &chart, std::vector<GeneralLedgerRow> &rows)
{
    const auto meta = chart.constFind(code);
    // A code missing from the chart gets its level from the code itself, and its name is empty if
    // the lines and opening records gave none.
    const int level = meta != chart.cend() ? meta->level : SubjectBalanceRow::inferSubjectLevel(code);
    const QString name = !agg.naming.name().isEmpty() ? agg.naming.name() : (meta != chart.cend() ? meta->name : QString());
    const auto row = [&](GeneralLedgerRowKind kind, const QString &summary, const DebitCredit &sums, double balance,
                         const QString &period) {
        rows.push_back({code, name, level, kind, summary, sums.debit, sums.credit, balance, period});
    };

    double balance = agg.opening.debit - agg.opening.credit;
    row(GeneralLedgerRowKind::opening, QStringLiteral("期初余额"), agg.opening, balance, {});
    DebitCredit yearToDate = agg.priorYearToDate;
    QString previous;
    for (const QString &month : months) {
        // From 2023-12 to 2024-01 the year-to-date sums restart. The first month never clears
        // them, which preserves the amounts posted earlier that year.
        if (!previous.isEmpty() && PeriodUtil::yearOf(month) != PeriodUtil::yearOf(previous))
            yearToDate = {};
        previous = month;
        // A month named twice shows its sums twice, as the first of the two holds them.
        const size_t sumsPlace = size_t(months.indexOf(month));
        // Months without postings still get both rows, with zero sums and the balance carried on.
        const DebitCredit sums = agg.months.empty() ? DebitCredit{} : agg.months[sumsPlace];
        balance += sums.debit - sums.credit;
        row(GeneralLedgerRowKind::periodTotal, QStringLiteral("本期合计"), sums, balance, month);
        yearToDate.add(sums);
        row(GeneralLedgerRowKind::yearTotal, QStringLiteral("本年合计"), yearToDate, balance, month);
    }
}

} // namespace

std::vector<GeneralLedgerRow> generalLedgerSheet(SqliteDatabase &db, const QStringList &periods, const QString &taxId)
{
    if (periods.isEmpty())
        return {};
    QStringList months = periods;
    std::sort(months.begin(), months.end());
    GlAggs own = postedSums(db, months, taxId);
    for (const OpeningBalanceRecord &record : openingBalancesApplicable(db, months.first(), taxId)) {
        // Creates the entry if needed, so a code with an opening balance but no lines appears in
        // the ledger too.
        GlSubjectAgg &agg = own[record.classId];
        agg.naming.override(record.className);
        agg.opening.add(DebitCredit{record.debit, record.credit});
    }

    const QMap<QString, SubjectMeta> chart = ChartOfAccounts::subjectMetaMap(&db, taxId);
    const QStringList knownCodes = chart.keys();
    // The roll-up reads from own and adds to a copy. Sums that reached a parent from below are
    // thus not passed on a second time, and the hash being walked is not changed by the parents
    // inserted on the way.
    GlAggs all = own;
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        for (const QString &parent : ChartOfAccounts::parentClassIds(it.key(), knownCodes))
            all[parent].add(*it);

    QStringList codes = all.keys();
    // Text order places a parent directly ahead of the codes that extend it: 1002, 100201, 1003.
    std::sort(codes.begin(), codes.end());
    std::vector<GeneralLedgerRow> rows;
    // One opening row and two totals per month: three months make seven rows for each code.
    rows.reserve(size_t(codes.size()) * (1 + 2 * size_t(months.size())));
    for (const QString &code : codes)
        emitRows(code, all.value(code), months, chart, rows);
    return rows;
}
