/*
 * Creates and changes vouchers by hand and tells whether a period is closed. createManualVoucher
 * and updateVoucher first check and order the lines in memory, then open a transaction in which
 * they check the stored state, write the voucher row and its lines and add the audit-log row, so
 * these stand or fall together. Line order and numbering come from orderDebitThenCredit, which has
 * to run before insertLines. insertManualVoucher shares the row writers but makes none of the
 * checks and logs nothing; those stay with its caller.
 */
#include "local/vouchers/voucher_writes.h"

#include "local/audit/audit_log.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_reads.h"
#include "util/amount.h"
#include "util/local_timestamp.h"
#include "util/ordered_json.h"
#include "util/user_error.h"

#include <cmath>

namespace Vouchers {

namespace {

// Used both to look up the next number and to write the row. If the two differed, the number would
// be counted in one series and stored in another.
const QString voucherWord = QStringLiteral("记");

// Counts the lines only; whether the two sides agree is left to assertBalanced.
void requireTwoLines(const std::vector<LocalVoucherEntry> &lines)
{
    if (lines.size() < 2)
        throw UserError(QStringLiteral("至少需要两行分录"));
}

// Writes the head alone, as a live voucher: voided 0 is the value the lists ask for. Columns not
// named here, such as deleted_at and the attachment ones, take the table's defaults.
qint64 insertVoucherRow(SqliteDatabase &db, const QString &taxId, const QString &period, qint64 number,
                        const QString &date, const QString &summary, qint64 auditStatus)
{
    return db.insert(QStringLiteral("local_vouchers"), {
        {QStringLiteral("tax_id"), taxId},
        {QStringLiteral("period"), period},
        {QStringLiteral("voucher_word"), voucherWord},
        {QStringLiteral("voucher_no"), number},
        {QStringLiteral("date_record"), date},
        {QStringLiteral("resume"), summary},
        {QStringLiteral("posting_id"), QString()},
        {QStringLiteral("audit_status"), auditStatus},
        {QStringLiteral("voided"), 0},
        {QStringLiteral("created_at"), localTimestampNow()},
    });
}

// Voucher and company come from the parameters, not from the lines, so lines copied from another
// voucher do not keep their old owner. Their ids are ignored as well, but lineNo is written as it
// stands, so number the lines first.
void insertLines(SqliteDatabase &db, qint64 voucherId, const QString &taxId, const std::vector<LocalVoucherEntry> &lines)
{
    for (const LocalVoucherEntry &line : lines) {
        db.insert(QStringLiteral("local_voucher_entries"), {
            {QStringLiteral("voucher_id"), voucherId},
            {QStringLiteral("tax_id"), taxId},
            {QStringLiteral("line_no"), line.lineNo},
            {QStringLiteral("class_id"), line.classId},
            {QStringLiteral("class_name"), line.className},
            {QStringLiteral("class_side"), line.classSide},
            {QStringLiteral("amount"), line.amount},
            {QStringLiteral("resume"), line.resume},
        });
    }
}

// Records subject, side and amount for the audit log. A line's own summary and number are left
// out; its place in the array shows the order.
QString entriesJson(const std::vector<LocalVoucherEntry> &lines)
{
    QStringList items;
    for (const LocalVoucherEntry &line : lines) {
        items << OrderedJsonObject()
                     .add(QStringLiteral("class_id"), line.classId)
                     .add(QStringLiteral("class_name"), line.className)
                     .add(QStringLiteral("side"), line.classSide)
                     .add(QStringLiteral("amount"), line.amount)
                     .toString();
    }
    return jsonArray(items);
}

OrderedJsonObject voucherJson(const QString &date, const QString &summary, const std::vector<LocalVoucherEntry> &lines)
{
    OrderedJsonObject json;
    json.add(QStringLiteral("date_record"), date)
        .add(QStringLiteral("resume"), summary)
        .addRaw(QStringLiteral("entries"), entriesJson(lines));
    return json;
}

} // namespace

// An empty list passes, as both sums are 0, so callers that need lines call requireTwoLines first.
void assertBalanced(const std::vector<LocalVoucherEntry> &lines)
{
    double debit = 0;
    double credit = 0;
    for (const LocalVoucherEntry &line : lines)
        (line.isDebit() ? debit : credit) += parseAmount(line.amount);
    // The sums are doubles and can miss by tiny fractions, so they are not compared exactly: 0.1 +
    // 0.2 against 0.3 passes, while 100.00 against 99.99 differs by 0.01 and is refused.
    if (std::fabs(debit - credit) > 0.005)
        throw UserError(QStringLiteral("借贷不平衡：借 ") + shortestDecimalText(debit) + QStringLiteral(" / 贷 ")
                        + shortestDecimalText(credit));
}

PeriodCloseInfo getPeriodClose(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    PeriodCloseInfo info{.period = period};
    const std::optional<SqlRow> row = db.queryOne(
        QStringLiteral("SELECT closed, carry_voucher_id, closed_at FROM local_periods WHERE tax_id = ? AND period = ? LIMIT 1"),
        {taxId, period});
    // A period without a row is no error: the result carries the period asked for and the struct's
    // defaults.
    if (!row)
        return info;
    // Only the number 1 means closed; NULL or another number reads as open.
    info.closed = row->value(QStringLiteral("closed")) == QVariant(qint64(1));
    info.carryVoucherId = row->optionalInteger(QStringLiteral("carry_voucher_id"));
    info.closedAt = row->text(QStringLiteral("closed_at"));
    return info;
}

// The lookup compares the period text as given, so pass the normalized month, as
// createManualVoucher does. Call it before the first write of the same transaction.
void assertPeriodOpen(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    if (getPeriodClose(db, taxId, period).closed)
        throw UserError(QStringLiteral("期间 ") + period + QStringLiteral(" 已结账，不可增改凭证"));
}

qint64 createManualVoucher(SqliteDatabase &db, const QString &date, const std::vector<LocalVoucherEntry> &lines,
                           const QString &operatorName, const QString &period, const QString &summary,
                           const QString &taxId)
{
    requireTwoLines(lines);
    std::vector<LocalVoucherEntry> ordered = orderDebitThenCredit(lines);
    assertBalanced(ordered);
    const QString month = VoucherDates::periodOrCurrentMonth(period);
    // The period decides over the date: with period "2024-02", the date "2024-03-15" is stored as
    // "2024-02-15".
    const QString dateRecord = VoucherDates::dateForAccountingPeriod(date, month);
    // Lines without a summary take the voucher's. This is done before the transaction, so the
    // stored lines have it already.
    for (LocalVoucherEntry &line : ordered) {
        if (line.resume.isEmpty())
            line.resume = summary;
    }

    // The close state and the number are read inside the transaction that writes, so neither can
    // change between the check and the write.
    return inTransaction(db, [&] {
        assertPeriodOpen(db, taxId, month);
        const qint64 number = nextVoucherNumber(db, taxId, month, voucherWord);
        const qint64 id = insertVoucherRow(db, taxId, month, number, dateRecord, summary, 0);
        insertLines(db, id, taxId, ordered);
        // Comes after the insert because the log row names the new voucher's id.
        addAuditLog(db, {AuditAction::voucherCreate, operatorName,
                         voucherAuditSummary(QStringLiteral("新增"), voucherWord, number, month),
                         QString::number(id), AuditTarget::voucher, taxId,
                         voucherJson(dateRecord, summary, ordered).toString()});
        return id;
    });
}

// Replaces the date, summary and lines. Company, period, word and number stay as stored, so an
// edit cannot move a voucher to another month or change its number.
void updateVoucher(SqliteDatabase &db, const QString &date, const std::vector<LocalVoucherEntry> &lines,
                   const QString &operatorName, const QString &summary, qint64 voucherId)
{
    requireTwoLines(lines);
    const std::vector<LocalVoucherEntry> ordered = orderDebitThenCredit(lines);
    assertBalanced(ordered);
    const QString newDate = date.trimmed();
    const QString newSummary = summary.trimmed();

    inTransaction(db, [&] {
        // Read inside the transaction and before any write: the checks below and the "before" part
        // of the log both need the state that this update replaces.
        const std::optional<LocalVoucher> current = getVoucherById(db, voucherId);
        if (!current)
            throw UserError(QStringLiteral("凭证不存在"));
        // Vouchers in the recycle bin are voided too, so this also refuses them until they are
        // restored.
        if (current->voided)
            throw UserError(QStringLiteral("已作废凭证不可修改"));
        if (current->auditStatus == 1)
            throw UserError(QStringLiteral("已审核凭证请先反审核再修改"));
        // Checks the month the voucher is stored under, not the month of the new date.
        assertPeriodOpen(db, current->taxId, current->period);

        std::vector<LocalVoucherEntry> stored;
        for (LocalVoucherEntry line : ordered) {
            line.classId = line.classId.trimmed();
            line.className = line.className.trimmed();
            line.amount = line.amount.trimmed();
            line.resume = line.resume.trimmed();
            // Tested after trimming, so a line summary of blanks also falls back to the voucher's.
            if (line.resume.isEmpty())
                line.resume = newSummary;
            stored.push_back(line);
        }
        db.execute(QStringLiteral("UPDATE local_vouchers SET date_record = ?, resume = ? WHERE id = ?"),
                   {newDate, newSummary, voucherId});
        // The lines are replaced as a whole instead of being matched one by one, so their number
        // may change freely. The new rows can get other ids; do not hold on to a line's id across
        // an edit.
        db.execute(QStringLiteral("DELETE FROM local_voucher_entries WHERE voucher_id = ?"), {voucherId});
        insertLines(db, voucherId, current->taxId, stored);

        const QString detail = OrderedJsonObject()
                                   .add(QStringLiteral("before"), voucherJson(current->date, current->resume, current->entries))
                                   .add(QStringLiteral("after"), voucherJson(newDate, newSummary, ordered))
                                   .toString();
        addAuditLog(db, {AuditAction::voucherUpdate, operatorName,
                         voucherAuditSummary(QStringLiteral("修改"), current->voucherWord, current->voucherNo, current->period),
                         QString::number(voucherId), AuditTarget::voucher, current->taxId, detail});
    });
}

// Stores the period, date and audit status exactly as given. The period must already be in its
// normalized form, because the next number is looked up by that exact text. Balance, line count
// and the period's close state are not looked at, and the new id is returned for the caller's own
// records.
qint64 insertManualVoucher(SqliteDatabase &db, qint64 auditStatus, const QString &date,
                           const std::vector<LocalVoucherEntry> &lines, const QString &period, const QString &summary,
                           const QString &taxId)
{
    const std::vector<LocalVoucherEntry> ordered = orderDebitThenCredit(lines);
    return inTransaction(db, [&] {
        const qint64 number = nextVoucherNumber(db, taxId, period, voucherWord);
        const qint64 id = insertVoucherRow(db, taxId, period, number, date, summary, auditStatus);
        insertLines(db, id, taxId, ordered);
        return id;
    });
}

} // namespace Vouchers
