/*
 * Reads and changes the rows of local_bank_receipts through the SqliteDatabase it is handed,
 * keeping no state of its own. Listing builds its SQL piece by piece, with each value bound as a
 * parameter in step with its question mark. The three changes run inside inTransaction and end
 * with an audit entry, so that an exception on the way leaves neither the change nor its entry. An
 * update or removal first fetches the row, because the entry needs the company and the display
 * name stored there.
 */
#include "local/receipts/bank_receipts.h"

#include "local/audit/audit_log.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"

namespace {

// Returns the period trimmed, and throws when fewer than 7 characters remain, the length of
// "2024-05". The callers append "-01" to the result to form a date, so they must use the returned
// text and not their own argument.
QString checkedPeriod(const QString &period)
{
    const QString trimmed = period.trimmed();
    if (trimmed.size() < 7)
        throw UserError(QStringLiteral("所属期间无效"));
    return trimmed;
}

// Runs inside the caller's transaction and opens none itself. The operator name is passed on
// empty.
void logReceipt(SqliteDatabase &db, const QString &action, qint64 receiptId, const QString &taxId, const QString &summary)
{
    addAuditLog(db, AuditLogEntry{.action = action,
                                  .operatorName = {},
                                  .summary = summary,
                                  .targetId = QString::number(receiptId),
                                  .targetType = AuditTarget::bankReceipt,
                                  .taxId = taxId});
}

} // namespace

namespace BankReceipts {

std::vector<LocalBankReceipt> list(SqliteDatabase &db, const BankReceiptQuery &query)
{
    QString sql = QStringLiteral("SELECT * FROM local_bank_receipts WHERE tax_id = ?");
    QVariantList params = {query.taxId};
    // A bound that is set wins over period even when it is blank: periodFrom "" with period
    // "2024-05" gives no lower bound. With period alone both bounds become "2024-05", which
    // selects that one month.
    QString from = query.periodFrom.value_or(query.period.value_or(QString())).trimmed();
    QString to = query.periodTo.value_or(query.period.value_or(QString())).trimmed();
    if (!from.isEmpty() && !to.isEmpty()) {
        // Periods compare as text, which matches the order of time as long as they are written
        // year first with a two-digit month. BETWEEN with the larger bound first would match no
        // row.
        if (from > to)
            std::swap(from, to);
        sql += QStringLiteral(" AND period BETWEEN ? AND ?");
        params << from << to;
    } else if (!from.isEmpty()) {
        sql += QStringLiteral(" AND period >= ?");
        params << from;
    } else if (!to.isEmpty()) {
        sql += QStringLiteral(" AND period <= ?");
        params << to;
    }
    const QString keyword = query.keyword.trimmed();
    if (!keyword.isEmpty()) {
        // The parentheses keep the OR group together. Without them AND would bind tighter, and a
        // match on file name or period would bring in receipts of other companies.
        sql += QStringLiteral(" AND (resume LIKE ? OR file_name LIKE ? OR period LIKE ?)");
        const QString pattern = u'%' + keyword + u'%';
        params << pattern << pattern << pattern;
    }
    sql += QStringLiteral(" ORDER BY period DESC, created_at DESC, id DESC");

    std::vector<LocalBankReceipt> receipts;
    for (const SqlRow &row : db.query(sql, params))
        receipts.push_back(LocalBankReceipt::fromRow(row.toMap()));
    return receipts;
}

std::optional<LocalBankReceipt> get(SqliteDatabase &db, qint64 receiptId)
{
    const std::optional<SqlRow> row =
        db.queryOne(QStringLiteral("SELECT * FROM local_bank_receipts WHERE id = ? LIMIT 1"), {receiptId});
    if (!row)
        return std::nullopt;
    return LocalBankReceipt::fromRow(row->toMap());
}

qint64 archive(SqliteDatabase &db, const QString &fileName, const QString &filePath, const QString &period,
               const QString &remark, const QString &taxId)
{
    const QString month = checkedPeriod(period);
    if (filePath.trimmed().isEmpty())
        throw UserError(QStringLiteral("缺少回单文件"));
    const QString name = fileName.trimmed();
    // A blank remark falls back to the file name here, whereas updateMeta stores a blank remark as
    // it is.
    const QString resume = remark.trimmed().isEmpty() ? name : remark.trimmed();
    return inTransaction(db, [&] {
        // The slip is filed by month, so the trade date is set to the first day: "2024-05" becomes
        // "2024-05-01". The voucher id starts as NULL and the amount as 0.
        const qint64 id = db.insert(QStringLiteral("local_bank_receipts"), {
            {QStringLiteral("tax_id"), taxId},
            {QStringLiteral("period"), month},
            {QStringLiteral("trade_date"), QString(month + QStringLiteral("-01"))},
            {QStringLiteral("direction"), 2},
            {QStringLiteral("amount"), 0.0},
            {QStringLiteral("counterpart"), QString()},
            {QStringLiteral("resume"), resume},
            {QStringLiteral("account_no"), QString()},
            {QStringLiteral("receipt_no"), QString()},
            {QStringLiteral("file_path"), filePath.trimmed()},
            {QStringLiteral("file_name"), name},
            {QStringLiteral("voucher_id"), QVariant()},
            {QStringLiteral("created_at"), localTimestampNow()},
        });
        logReceipt(db, AuditAction::bankReceiptArchive, id, taxId,
                   QStringLiteral("归档银行回单 %1（%2）").arg(name, month));
        return id;
    });
}

void updateMeta(SqliteDatabase &db, qint64 receiptId, const QString &period, const QString &remark)
{
    inTransaction(db, [&] {
        // Read inside the transaction, before the update: the receipt supplies the company for the
        // audit entry, and its display name there comes from the values before the change.
        const std::optional<LocalBankReceipt> receipt = get(db, receiptId);
        if (!receipt)
            throw UserError(QStringLiteral("回单不存在"));
        const QString month = checkedPeriod(period);
        // The trade date moves together with the period, so that the two keep naming the same
        // month.
        db.execute(QStringLiteral("UPDATE local_bank_receipts SET period = ?, trade_date = ?, resume = ? WHERE id = ?"),
                   {month, QString(month + QStringLiteral("-01")), remark.trimmed(), receiptId});
        logReceipt(db, AuditAction::bankReceiptUpdate, receiptId, receipt->taxId,
                   QStringLiteral("更新回单归档信息 ") + receipt->displayName());
    });
}

void remove(SqliteDatabase &db, qint64 receiptId)
{
    inTransaction(db, [&] {
        // Fetched before the delete, since afterwards the company and display name for the audit
        // entry would be gone.
        const std::optional<LocalBankReceipt> receipt = get(db, receiptId);
        // Nothing was deleted, so no audit entry is written either.
        if (!receipt)
            return;
        db.execute(QStringLiteral("DELETE FROM local_bank_receipts WHERE id = ?"), {receiptId});
        logReceipt(db, AuditAction::bankReceiptDelete, receiptId, receipt->taxId,
                   QStringLiteral("删除银行回单 ") + receipt->displayName());
    });
}

} // namespace BankReceipts
