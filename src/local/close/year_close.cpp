/*
 * Closes a company's accounting year by moving the balance of its current-year-profit subjects to
 * retained earnings, and opens a closed year again. The year's balances become one net per profit
 * subject in yearProfitNets, carryLines turns the nets into voucher lines, and run writes the
 * voucher and the year's row together. preview goes through the same balances and nets but writes
 * nothing. December must be closed before run goes ahead, and reopen needs a closed year whose
 * next year has no unvoided voucher.
 */
#include "local/close/year_close.h"

#include "local/books/subject_balance_table.h"
#include "local/close/close_subjects.h"
#include "local/close/period_states.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/statements/profit_loss_rules.h"
#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_writes.h"
#include "util/amount.h"
#include "util/local_timestamp.h"
#include "util/period_util.h"
#include "util/user_error.h"

#include <QDate>

#include <cmath>

namespace YearCloseImpl {

// This text is also a search key: reopen finds year-close vouchers by looking for it in their
// resume, so vouchers written under an older wording would no longer match after a change here.
const QString voucherSummary = QStringLiteral("年度利润结转");
const QString profitSummary = QStringLiteral("年度结转本年利润");
const QString lossSummary = QStringLiteral("年度结转本年亏损");

// Takes "2024-05" to 2024. Text shorter than four characters, or whose first four are not a
// number, gives the current year instead of an error.
int yearOf(const QString &period)
{
    bool ok = false;
    const int year = period.size() >= 4 ? period.left(4).toInt(&ok) : 0;
    return ok ? year : QDate::currentDate().year();
}

QString december(int year)
{
    return QString::number(year) + QStringLiteral("-12");
}

std::vector<SubjectBalanceRow> yearBalances(SqliteDatabase &db, const QString &taxId, int year)
{
    return subjectBalanceSheet(db, PeriodUtil::monthsOfYear(year), taxId);
}

ImportPostingResult closeResult(bool created, qint64 voucherId, const QString &message)
{
    return ImportPostingResult{.created = created, .voucherId = voucherId, .postingId = {}, .message = message, .count = 1};
}

// Writes the whole row with replace, so nothing of an earlier state survives: recording a year as
// open also drops its voucher id and closing time.
void recordYear(SqliteDatabase &db, const QString &taxId, int year, bool closed, std::optional<qint64> voucherId)
{
    db.insert(QStringLiteral("local_year_closes"), {
        {QStringLiteral("tax_id"), taxId},
        {QStringLiteral("year"), year},
        {QStringLiteral("closed"), closed ? 1 : 0},
        {QStringLiteral("carry_voucher_id"), voucherId ? QVariant(*voucherId) : QVariant()},
        {QStringLiteral("closed_at"), closed ? localTimestampNow() : QString()},
    }, SqlConflict::replace);
}

// The voucher's lines: each profit net moved off its subject, then the total onto retained earnings.
std::vector<LocalVoucherEntry> carryLines(const std::vector<ProfitNet> &nets, const CloseSubject &retained)
{
    std::vector<LocalVoucherEntry> lines;
    double total = 0;
    for (const ProfitNet &net : nets) {
        // Skips what is only floating-point residue, which would otherwise become a line of 0.00.
        if (net.netDebit == 0 || std::fabs(net.netDebit) < 0.000001)
            continue;
        total += net.netDebit;
        // A net debit is cleared by a credit (side 1) and a net credit by a debit (side 0). For a
        // profit of 1000 the net is -1000: the profit subject gets 1000.00 on side 0, and retained
        // earnings get 1000.00 on side 1 below.
        const bool loss = net.netDebit >= 0;
        lines.push_back({.classId = net.classId, .className = net.className, .classSide = loss ? 1 : 0,
                         .amount = twoDecimalText(std::fabs(net.netDebit)), .resume = loss ? lossSummary : profitSummary});
    }
    // Empty lines tell run that there is nothing to carry. Nets of 500 and -500 end here too, as
    // their total leaves no amount for retained earnings.
    if (lines.empty() || total == 0 || std::fabs(total) < 0.000001)
        return {};
    const bool loss = total > 0;
    // The side is the reverse of the one used for a subject with the same sign, which makes the
    // voucher balance. With nets of -1000 and 200 the total is -800: debits of 1000.00 face
    // credits of 200.00 and 800.00.
    lines.push_back({.classId = retained.classId, .className = retained.className, .classSide = loss ? 0 : 1,
                     .amount = twoDecimalText(std::fabs(total)), .resume = loss ? lossSummary : profitSummary});
    return lines;
}

} // namespace YearCloseImpl

namespace YearClose {

// Tries three sources in turn: the row of the given subject, then the leaf rows that count as
// current-year profit, then a single zero net. The result is therefore never empty, and rows
// without a name get a default one.
std::vector<ProfitNet> yearProfitNets(const std::vector<SubjectBalanceRow> &rows, const QString &profitClassId,
                                      const QString &profitClassName)
{
    // A row with exactly this id settles the matter alone; rows of other profit subjects are then
    // not added to it.
    for (const SubjectBalanceRow &row : rows) {
        if (row.classId == profitClassId)
            return {{row.classId, row.name.isEmpty() ? profitClassName : row.name, row.closingDebit - row.closingCredit}};
    }
    // Only leaves are taken, since a parent row counted along with its children would bring the
    // same amount in twice.
    const QSet<QString> leaves = ProfitLossRules::leafBalanceClassIds(rows);
    std::vector<ProfitNet> nets;
    for (const SubjectBalanceRow &row : rows) {
        if (leaves.contains(row.classId) && ProfitLossRules::isCurrentYearProfitSubject(row.classId, row.name))
            nets.push_back({row.classId, row.name.isEmpty() ? QStringLiteral("本年利润") : row.name,
                            row.closingDebit - row.closingCredit});
    }
    if (nets.empty())
        nets.push_back({profitClassId, profitClassName, 0});
    return nets;
}

// For 2024 the pattern is "2025-%", which matches each month of the next year; one unvoided
// voucher is enough to answer.
bool nextYearHasVouchers(SqliteDatabase &db, const QString &taxId, int year)
{
    return db.queryOne(QStringLiteral("SELECT 1 FROM local_vouchers WHERE tax_id = ? AND voided = 0 AND period LIKE ? LIMIT 1"),
                       {taxId, QString(QString::number(year + 1) + QStringLiteral("-%"))})
        .has_value();
}

YearClosePreview preview(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    YearClosePreview result;
    result.year = YearCloseImpl::yearOf(period);
    result.decemberPeriod = YearCloseImpl::december(result.year);
    result.decemberClosed = Vouchers::getPeriodClose(db, taxId, result.decemberPeriod).closed;
    const YearCloseState state = PeriodStates::getYearClose(db, taxId, result.year);

    const CloseSubject profit = CloseSubjects::currentYearProfit(db, taxId);
    double netDebit = 0;
    for (const ProfitNet &net : yearProfitNets(YearCloseImpl::yearBalances(db, taxId, result.year), profit.classId,
                                               profit.className))
        netDebit += net.netDebit;
    // The nets are debit minus credit, so the sign is turned: a closing debit of 200 and credit of
    // 1200 give a net of -1000 and a profit of 1000.
    result.profit = -netDebit;
    result.profitClassId = profit.classId;
    result.profitClassName = profit.className;

    const CloseSubject retained = CloseSubjects::retainedEarnings(db, taxId);
    result.retainedClassId = retained.classId;
    result.retainedClassName = retained.className;
    result.yearClosed = state.closed;
    // An id that is absent or not above zero counts as no voucher, the same test that reopen uses.
    result.hasCarryVoucher = state.carryVoucherId.value_or(0) > 0;
    result.nextYearHasVouchers = nextYearHasVouchers(db, taxId, result.year);
    result.nextPeriod = QString::number(result.year + 1) + QStringLiteral("-01");
    return result;
}

// Refusals come back as a result with created false and a message, not as an exception. A year
// with nothing to carry also has created false, yet it does get closed, so created alone does not
// tell whether the year is closed.
ImportPostingResult run(SqliteDatabase &db, const QString &period, const QString &taxId)
{
    const int year = YearCloseImpl::yearOf(period);
    const QString decemberPeriod = YearCloseImpl::december(year);
    const QString nextPeriod = QString::number(year + 1) + QStringLiteral("-01");
    // Every read sits in the transaction that writes the voucher and the year's row together.
    return inTransaction(db, [&] {
        if (!Vouchers::getPeriodClose(db, taxId, decemberPeriod).closed)
            return YearCloseImpl::closeResult(false, 0, QStringLiteral("请先完成 ") + decemberPeriod + QStringLiteral(" 月末结转并结账"));
        const YearCloseState state = PeriodStates::getYearClose(db, taxId, year);
        // A repeated call stops here and returns the id of the voucher already recorded, or 0 when
        // the year was closed without one, so no second voucher is made.
        if (state.closed)
            return YearCloseImpl::closeResult(false, std::max<qint64>(state.carryVoucherId.value_or(0), 0),
                                              QString::number(year) + QStringLiteral(" 年度已完成年度结账"));

        const CloseSubject profit = CloseSubjects::currentYearProfit(db, taxId);
        const CloseSubject retained = CloseSubjects::retainedEarnings(db, taxId);
        const std::vector<LocalVoucherEntry> lines = YearCloseImpl::carryLines(
            yearProfitNets(YearCloseImpl::yearBalances(db, taxId, year), profit.classId, profit.className), retained);
        // No amount means no voucher, but the year's row is still written; without it getYearClose
        // would go on reporting the year as open.
        if (lines.empty()) {
            YearCloseImpl::recordYear(db, taxId, year, true, std::nullopt);
            return YearCloseImpl::closeResult(false, 0, QString::number(year)
                                                            + QStringLiteral(" 年本年利润为零，已完成年度结账；请切换至 ") + nextPeriod);
        }
        // The voucher comes before the year's row because the row stores its id, which reopen
        // later needs to void it.
        const qint64 voucherId = Vouchers::insertManualVoucher(db, 1, VoucherDates::periodEndDate(decemberPeriod), lines,
                                                               decemberPeriod, YearCloseImpl::voucherSummary, taxId);
        YearCloseImpl::recordYear(db, taxId, year, true, voucherId);
        return YearCloseImpl::closeResult(true, voucherId,
                                          QStringLiteral("已结转至 %1（%2），本年利润已归零；请切换至 %3")
                                              .arg(retained.className, retained.classId, nextPeriod));
    });
}

// Throws UserError on refusal, unlike run. Both checks stand before the first write.
void reopen(SqliteDatabase &db, const QString &taxId, int year)
{
    inTransaction(db, [&] {
        const YearCloseState state = PeriodStates::getYearClose(db, taxId, year);
        if (!state.closed)
            throw UserError(QStringLiteral("该年度尚未年度结账"));
        if (nextYearHasVouchers(db, taxId, year))
            throw UserError(QStringLiteral("下一年已有业务凭证，无法反结账；请先删除或作废下年凭证后再试"));
        // Gathers the ids from two sources, the year's row and a search of December, and lists
        // each id once.
        QList<qint64> voucherIds;
        if (state.carryVoucherId.value_or(0) > 0)
            voucherIds << *state.carryVoucherId;
        // Finds live December vouchers that carry the year-close summary but are not named by the
        // year's row. instr matches the summary anywhere in the resume, so added text around it
        // does no harm.
        const SqlRows decemberVouchers = db.query(
            QStringLiteral("SELECT id FROM local_vouchers WHERE tax_id = ? AND period = ? AND voided = 0"
                           " AND (deleted_at IS NULL OR deleted_at = '') AND instr(resume, ?) > 0 ORDER BY id"),
            {taxId, YearCloseImpl::december(year), YearCloseImpl::voucherSummary});
        for (const SqlRow &row : decemberVouchers) {
            const qint64 id = row.integer(QStringLiteral("id"));
            if (!voucherIds.contains(id))
                voucherIds << id;
        }
        // Vouchers are marked voided rather than deleted, so their rows remain in the table.
        for (const qint64 id : voucherIds)
            db.execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ?"), {id});
        // Clears the voucher id along with the closed flag, so the open year no longer points to a
        // voided voucher.
        YearCloseImpl::recordYear(db, taxId, year, false, std::nullopt);
    });
}

} // namespace YearClose
