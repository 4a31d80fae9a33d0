/*
 * Previews and performs the close of a company's month. The run starts from the preview, posts
 * depreciation that is still due, deals with unaudited vouchers and then moves the profit-and-loss
 * balances to the profit subject. The order matters: depreciation adds to the expenses and may add
 * a voucher, so it has to precede both the audit step and the reading of balances. The month's row
 * in local_periods is the shared state that marks it closed and remembers the carry voucher.
 */
#include "local/close/month_close.h"

#include "local/assets/monthly_depreciation.h"
#include "local/books/subject_balance_table.h"
#include "local/chart/chart_of_accounts.h"
#include "local/close/close_subjects.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/statements/profit_loss_rules.h"
#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "util/amount.h"
#include "util/local_timestamp.h"

#include <QHash>

#include <cmath>

namespace MonthCloseImpl {

const QString incomeSummary = QStringLiteral("月末结转本期收入");
const QString expenseSummary = QStringLiteral("月末结转本期费用");

// The count is 1 even for a refusal, so callers must look at created and the message to learn what
// happened.
ImportPostingResult closeResult(bool created, qint64 voucherId, const QString &message)
{
    return ImportPostingResult{.created = created, .voucherId = voucherId, .postingId = {}, .message = message, .count = 1};
}

qint64 unauditedCount(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers WHERE tax_id = ? AND period = ? AND voided = 0"
                                    " AND audit_status = 0"),
                     {taxId, period})
        .toLongLong();
}

// A reopened month still has its row, so the insert replaces it. A close without a voucher stores
// a null id, which tells a later reopening that there is nothing to void.
void recordMonth(SqliteDatabase &db, const QString &taxId, const QString &period, std::optional<qint64> carryVoucherId)
{
    db.insert(QStringLiteral("local_periods"), {
        {QStringLiteral("tax_id"), taxId},
        {QStringLiteral("period"), period},
        {QStringLiteral("closed"), 1},
        {QStringLiteral("carry_voucher_id"), carryVoucherId ? QVariant(*carryVoucherId) : QVariant()},
        {QStringLiteral("closed_at"), localTimestampNow()},
    }, SqlConflict::replace);
}

// The carry lines of every leaf profit-and-loss balance, then the profit subject's lines.
std::vector<LocalVoucherEntry> carryLines(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    const std::vector<SubjectBalanceRow> rows = subjectBalanceSheet(db, {period}, taxId);
    // A parent's balance repeats that of its children, so carrying both would move the same amount
    // twice.
    const QSet<QString> leaves = ProfitLossRules::leafBalanceClassIds(rows);
    const QMap<QString, SubjectMeta> chart = ChartOfAccounts::subjectMetaMap(&db, taxId);
    const CloseSubject profit = CloseSubjects::currentYearProfit(db, taxId);

    std::vector<LocalVoucherEntry> lines;
    double debitCarry = 0;
    double creditCarry = 0;
    for (const SubjectBalanceRow &row : rows) {
        // The profit subject is the target of the carry; carrying its own balance would post it
        // against itself.
        if (!leaves.contains(row.classId) || ProfitLossRules::isCurrentYearProfitSubject(row.classId, row.name))
            continue;
        // A code the chart lacks yields a default SubjectMeta with class 0, leaving the code and
        // name to decide the kind.
        const PlKind kind = ProfitLossRules::plKind(row.classId, row.name, int(chart.value(row.classId).classType));
        if (kind == PlKind::other)
            continue;
        const double net = row.closingDebit - row.closingCredit;
        // Sums of doubles can leave a tiny remainder where the balance is really zero; such a row
        // gets no line.
        if (net == 0 || std::fabs(net) < 0.000001)
            continue;
        // The line goes on the side opposite the balance to bring the subject to zero: a debit
        // balance of 600 is credited 600, a credit balance of 1,000 is debited 1,000.
        LocalVoucherEntry line{.classId = row.classId,
                               .className = row.name.isEmpty() ? row.classId : row.name,
                               .classSide = net > 0 ? 1 : 0,
                               .amount = twoDecimalText(std::fabs(net)),
                               .resume = kind == PlKind::income ? incomeSummary : expenseSummary};
        (net > 0 ? debitCarry : creditCarry) += std::fabs(net);
        lines.push_back(line);
    }
    // The totals are split by the side of the balance, not by kind. With revenue 1,000 in credit
    // and expenses 600 in debit, debitCarry is 600 and creditCarry 1,000; profit is debited 600
    // and credited 1,000, so both sides of the voucher come to 1,600.
    if (debitCarry >= 0.000001)
        lines.push_back({.classId = profit.classId, .className = profit.className, .classSide = 0,
                         .amount = twoDecimalText(debitCarry), .resume = expenseSummary});
    if (creditCarry >= 0.000001)
        lines.push_back({.classId = profit.classId, .className = profit.className, .classSide = 1,
                         .amount = twoDecimalText(creditCarry), .resume = incomeSummary});
    return lines;
}

// The carry voucher and the month's row commit together: a month never counts as open beside
// its own carry voucher.
ImportPostingResult carryAndRecord(SqliteDatabase &db, const QString &taxId, const QString &period, const QString &prefix)
{
    return inTransaction(db, [&] {
        // The state is read again inside the transaction, since the caller's preview was taken
        // before it and before the depreciation and audit steps.
        const PeriodCloseInfo state = Vouchers::getPeriodClose(db, taxId, period);
        if (state.closed)
            return closeResult(false, state.carryVoucherId.value_or(0), QStringLiteral("该期间已结账"));
        const std::vector<LocalVoucherEntry> lines = carryLines(db, taxId, period);
        // A month with nothing to carry is still closed, but created stays false because no
        // voucher was written.
        if (lines.empty()) {
            recordMonth(db, taxId, period, std::nullopt);
            return closeResult(false, 0, prefix + QStringLiteral("本期损益科目已无余额，已直接结账"));
        }
        const qint64 voucherId = Vouchers::insertManualVoucher(db, 1, VoucherDates::periodEndDate(period), lines,
                                                               period, QStringLiteral("月末损益结转"), taxId);
        // The stored id is what reopening uses to void this voucher.
        recordMonth(db, taxId, period, voucherId);
        return closeResult(true, voucherId, prefix + QStringLiteral("已生成结转凭证并完成月结"));
    });
}

} // namespace MonthCloseImpl

namespace MonthClose {

MonthClosePreview preview(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    MonthClosePreview result;
    const QVariantList month{taxId, period};
    // In SQLite the comparison gives 1 or 0, so the sum counts unaudited vouchers. Over no rows
    // SUM is null, which COALESCE turns into 0.
    SqlStatement counts = db.prepare(QStringLiteral(
        "SELECT COUNT(*), COALESCE(SUM(audit_status = 0), 0) FROM local_vouchers WHERE tax_id = ? AND period = ? AND voided = 0"));
    counts.bind(month);
    if (counts.next()) {
        result.voucherCount = counts.integer(0);
        result.unauditedCount = counts.integer(1);
    }
    // The month's lines one at a time, summed in the order the voucher list gives them (newest
    // number first, each voucher's lines in order), so the totals are those of the list.
    SqlStatement lines = db.prepare(QStringLiteral(
        "SELECT e.class_id, e.class_name, e.class_side, e.amount FROM local_vouchers v"
        " JOIN local_voucher_entries e ON e.voucher_id = v.id"
        " WHERE v.tax_id = ? AND v.period = ? AND v.voided = 0"
        " ORDER BY v.period DESC, v.voucher_no DESC, v.id DESC, e.line_no"));
    lines.bind(month);
    const QMap<QString, SubjectMeta> chart = ChartOfAccounts::subjectMetaMap(&db, taxId);
    // Remembers the kind per code and name, as both feed the rule and the same subject recurs on
    // many lines.
    QHash<QPair<QString, QString>, PlKind> kinds;
    while (lines.next()) {
        const QPair<QString, QString> subject(lines.text(0), lines.text(1));
        auto kind = kinds.constFind(subject);
        if (kind == kinds.constEnd())
            kind = kinds.insert(subject, ProfitLossRules::plKind(subject.first, subject.second,
                                                                 int(chart.value(subject.first).classType)));
        if (*kind == PlKind::other)
            continue;
        const double amount = parseAmount(lines.utf8(3));
        const bool debit = lines.integer(2) == 0;
        // Lines on the opposite side reduce the total: an income credit of 1,000 and a debit of
        // 200 give 800. Carry vouchers are not filtered out, so one that debits income by 1,000
        // takes 1,000 off the total.
        if (*kind == PlKind::income)
            result.incomeTotal += debit ? -amount : amount;
        else if (*kind == PlKind::expense)
            result.expenseTotal += debit ? amount : -amount;
    }
    const PeriodCloseInfo state = Vouchers::getPeriodClose(db, taxId, period);
    result.closed = state.closed;
    // A missing id and 0 both mean that there is no carry voucher.
    result.hasCarryVoucher = state.carryVoucherId.value_or(0) > 0;
    const DepreciationPreview depreciation = Depreciation::preview(db, taxId, period);
    result.activeAssetCount = depreciation.activeCount;
    result.depreciationDueCount = depreciation.dueCount;
    result.depreciationDueAmount = depreciation.dueAmount;
    result.depreciationAlreadyRun = depreciation.alreadyRun;
    return result;
}

ImportPostingResult run(SqliteDatabase &db, const QString &period, const QString &taxId, bool forceAuditAll)
{
    const MonthClosePreview before = preview(db, taxId, period);
    if (before.closed) {
        const qint64 carry = Vouchers::getPeriodClose(db, taxId, period).carryVoucherId.value_or(0);
        return MonthCloseImpl::closeResult(false, carry, QStringLiteral("该期间已结账"));
    }

    QString prefix;
    // Skipped when the company has no active asset or the month's depreciation was already run, so
    // a repeated close does not post it again.
    if (before.activeAssetCount >= 1 && !before.depreciationAlreadyRun) {
        const DepreciationRunResult depreciation = Depreciation::run(db, period, taxId);
        // The prefix goes into the later messages, a refusal's included, so the user learns that
        // depreciation was posted even if the month stays open.
        if (depreciation.created)
            prefix = QStringLiteral("已计提折旧 ") + twoDecimalText(depreciation.total) + QStringLiteral("；");
    }

    // Forcing marks all the month's live vouchers as audited, including a depreciation voucher
    // just posted. Otherwise they are counted afresh, as the preview's figure predates that
    // voucher.
    if (forceAuditAll) {
        db.execute(QStringLiteral("UPDATE local_vouchers SET audit_status = 1 WHERE tax_id = ? AND period = ? AND voided = 0"),
                   {taxId, period});
    } else if (const qint64 unaudited = MonthCloseImpl::unauditedCount(db, taxId, period); unaudited > 0) {
        return MonthCloseImpl::closeResult(
            false, 0,
            prefix + QStringLiteral("尚有 %1 张未审核凭证（含折旧凭证），请先审核或勾选强制审核后结转").arg(unaudited));
    }

    return MonthCloseImpl::carryAndRecord(db, taxId, period, prefix);
}

} // namespace MonthClose
