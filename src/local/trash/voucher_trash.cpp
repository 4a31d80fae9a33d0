/*
 * Moves vouchers between the books, the trash and final deletion, and sets their audit status.
 * Each change follows one path inside a transaction: read the voucher's state, refuse with a
 * UserError if a rule forbids the step, write, then log it. Trashing and restoring also tell
 * BankFlows and rebuild the workbench counts, so these follow the voucher. The state is read
 * before the write, so later steps still see the old values, even after purge has deleted the row.
 */
#include "local/trash/voucher_trash.h"

#include "local/attachment_store.h"
#include "local/audit/audit_log.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/db/posting_id_match.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/todos/workbench_todos.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "util/local_timestamp.h"
#include "util/user_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The columns of a voucher row that the rules and the audit summaries need.
struct VoucherState {
    qint64 id = 0;
    QString taxId;
    QString period;
    QString word;
    qint64 number = 0;
    qint64 auditStatus = 0;
    qint64 voided = 0;
    QString deletedAt;
    QString attachmentPath;
    QString postingId;
    // Empty for a voucher whose import_id is NULL.
    std::optional<qint64> importId;

    // Both marks are needed: a voucher that is voided without a deletion time is not in the trash,
    // so it can be neither restored nor purged, and listTrashed leaves it out.
    bool inTrash() const { return voided == 1 && !deletedAt.isEmpty(); }
};

// Throws when the voucher does not exist, which ends the callers' transaction body before any
// write.
VoucherState readVoucher(SqliteDatabase &db, qint64 voucherId)
{
    const std::optional<SqlRow> row = db.queryOne(
        QStringLiteral("SELECT id, tax_id, period, voucher_word, voucher_no, audit_status, voided, deleted_at, "
                       "attachment_path, posting_id, import_id FROM local_vouchers WHERE id = ? LIMIT 1"),
        {voucherId});
    if (!row)
        throw UserError(QStringLiteral("凭证不存在"));
    return VoucherState{
        .id = voucherId,
        .taxId = row->text(QStringLiteral("tax_id")),
        .period = row->text(QStringLiteral("period")),
        .word = row->isNull(QStringLiteral("voucher_word")) ? QStringLiteral("记") : row->text(QStringLiteral("voucher_word")),
        .number = row->looseInteger(QStringLiteral("voucher_no")),
        .auditStatus = row->looseInteger(QStringLiteral("audit_status")),
        .voided = row->looseInteger(QStringLiteral("voided")),
        .deletedAt = row->text(QStringLiteral("deleted_at")),
        .attachmentPath = row->text(QStringLiteral("attachment_path")),
        .postingId = row->text(QStringLiteral("posting_id")),
        .importId = row->isNull(QStringLiteral("import_id")) ? std::nullopt
                                                             : std::optional(row->integer(QStringLiteral("import_id"))),
    };
}

// The summary and target come from the state passed in, not from the table, so this also works
// once the row is gone.
void logVoucher(SqliteDatabase &db, const VoucherState &voucher, const QString &action, const QString &verb,
                const QString &operatorName, const QString &detailJson = {})
{
    addAuditLog(db, AuditLogEntry{.action = action,
                                  .operatorName = operatorName,
                                  .summary = voucherAuditSummary(verb, voucher.word, voucher.number, voucher.period),
                                  .targetId = QString::number(voucher.id),
                                  .targetType = AuditTarget::voucher,
                                  .taxId = voucher.taxId,
                                  .detailJson = detailJson});
}

// A posting task is booked again only once none of its vouchers is live, so a live voucher of the
// task from another import means the task is in the books already: brought back beside it, this
// voucher would book its lines a second time.
void refuseIfTaskBookedAgain(SqliteDatabase &db, const VoucherState &voucher)
{
    if (voucher.postingId.isEmpty())
        return;
    // Cuts a grouped posting id down to its task: "T12#2" gives "T12", and an id without "#" stays
    // whole.
    const QString taskId = voucher.postingId.section(QLatin1Char('#'), 0, 0);
    const PostingIdMatch match = PostingIdMatch::ownOrGrouped(QStringLiteral("posting_id"), taskId);
    QStringList names;
    // IS NOT treats NULL as a value. For a voucher of import 7 it finds live ones of import 8 or
    // of none, but not its siblings from import 7; a plain != would lose the rows without an
    // import. The values must follow the order of the placeholders: company, match, own id,
    // import.
    for (const SqlRow &row : db.query(
             QStringLiteral("SELECT voucher_word, voucher_no, period FROM local_vouchers WHERE tax_id = ? AND ") + match.condition
                 + QStringLiteral(" AND voided = 0 AND id != ? AND import_id IS NOT ? ORDER BY period, voucher_no"),
             QVariantList{voucher.taxId} + match.params
                 + QVariantList{voucher.id, voucher.importId ? QVariant(*voucher.importId) : QVariant()})) {
        QString name = (row.isNull(QStringLiteral("voucher_word")) ? QStringLiteral("记") : row.text(QStringLiteral("voucher_word")))
                       + QLatin1Char('-') + row.text(QStringLiteral("voucher_no"));
        // The month is added only where it differs, as in "记-12（2024-03）".
        if (row.text(QStringLiteral("period")) != voucher.period)
            name += QStringLiteral("（") + row.text(QStringLiteral("period")) + QStringLiteral("）");
        names << name;
    }
    if (!names.isEmpty())
        throw UserError(QStringLiteral("该凭证所属的智能分录已重新入库为 ") + names.join(QStringLiteral("、"))
                        + QStringLiteral("，恢复将重复记账；如需恢复，请先将这些凭证移入回收站"));
}

} // namespace

namespace VoucherTrash {

void setAudit(SqliteDatabase &db, int auditStatus, const QString &operatorName, qint64 voucherId)
{
    inTransaction(db, [&] {
        const VoucherState voucher = readVoucher(db, voucherId);
        // Written even when the status is unchanged; the test below only keeps such a call out of
        // the audit log.
        db.execute(QStringLiteral("UPDATE local_vouchers SET audit_status = ? WHERE id = ?"), {auditStatus, voucherId});
        if (voucher.auditStatus == auditStatus)
            return;
        const QJsonObject detail{{QStringLiteral("from"), voucher.auditStatus}, {QStringLiteral("to"), auditStatus}};
        // Any status other than 1 is logged as taking the audit back.
        logVoucher(db, voucher, auditStatus == 1 ? AuditAction::voucherAudit : AuditAction::voucherUnaudit,
                   auditStatus == 1 ? QStringLiteral("审核") : QStringLiteral("反审核"), operatorName,
                   QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact)));
    });
}

void moveToTrash(SqliteDatabase &db, const QString &operatorName, qint64 voucherId)
{
    inTransaction(db, [&] {
        const VoucherState voucher = readVoucher(db, voucherId);
        // Also refuses a voucher that is voided without a deletion time, since only the flag is
        // tested.
        if (voucher.voided == 1)
            throw UserError(QStringLiteral("凭证已在回收站"));
        if (voucher.auditStatus == 1)
            throw UserError(QStringLiteral("已审核凭证请先反审核，再移入回收站"));
        // The checks all come before the first write, so a refused voucher is left as it was.
        Vouchers::assertPeriodOpen(db, voucher.taxId, voucher.period);
        // The time is what marks the voucher as trash rather than merely voided; inTrash and
        // listTrashed both look for it.
        db.execute(QStringLiteral("UPDATE local_vouchers SET voided = 1, deleted_at = ? WHERE id = ?"),
                   {localTimestampNow(), voucherId});
        BankFlows::withdrawVoucher(db, voucherId);
        logVoucher(db, voucher, AuditAction::voucherTrash, QStringLiteral("移入回收站"), operatorName);
        // Runs after the update so that the counts see the voucher as no longer live. The audit
        // counts of all companies are rebuilt for this voucher's month.
        WorkbenchTodos::refresh(db, voucher.period);
    });
}

void restore(SqliteDatabase &db, const QString &operatorName, qint64 voucherId)
{
    inTransaction(db, [&] {
        const VoucherState voucher = readVoucher(db, voucherId);
        if (!voucher.inTrash())
            throw UserError(QStringLiteral("凭证不在回收站"));
        Vouchers::assertPeriodOpen(db, voucher.taxId, voucher.period);
        // Asked while the voucher is still voided, and before anything is written.
        refuseIfTaskBookedAgain(db, voucher);
        // Clearing the time along with the flag makes a later move to the trash start with a fresh
        // one.
        db.execute(QStringLiteral("UPDATE local_vouchers SET voided = 0, deleted_at = '' WHERE id = ?"), {voucherId});
        BankFlows::reinstateVoucher(db, voucherId);
        logVoucher(db, voucher, AuditAction::voucherRestore, QStringLiteral("从回收站恢复"), operatorName);
        WorkbenchTodos::refresh(db, voucher.period);
    });
}

std::vector<LocalVoucher> listTrashed(SqliteDatabase &db, const QString &taxId, const std::optional<QString> &keyword)
{
    // The company must be the first value, as its placeholder comes first; keywordCondition is
    // handed the same list for the placeholders of its own condition.
    QVariantList params = {taxId};
    // NULL and empty deletion times are both left out, in line with inTrash. The latest deletion
    // comes first.
    const QString where = QStringLiteral(" WHERE tax_id = ? AND voided = 1 AND deleted_at IS NOT NULL AND deleted_at != ''") +
                          Vouchers::keywordCondition(keyword, params) + QStringLiteral(" ORDER BY deleted_at DESC");
    return Vouchers::readVouchers(db, where, params);
}

void purge(SqliteDatabase &db, const QString &operatorName, qint64 voucherId)
{
    // Hands the state out of the transaction, because the attachment path is needed after the row
    // has been deleted.
    const VoucherState voucher = inTransaction(db, [&] {
        const VoucherState voucher = readVoucher(db, voucherId);
        if (!voucher.inTrash())
            throw UserError(QStringLiteral("请先移入回收站，再彻底删除"));
        BankFlows::forgetVoucher(db, voucher.taxId, voucherId);
        // The entries go first, so none is left pointing at a voucher that no longer exists.
        db.execute(QStringLiteral("DELETE FROM local_voucher_entries WHERE voucher_id = ?"), {voucherId});
        db.execute(QStringLiteral("DELETE FROM local_vouchers WHERE id = ?"), {voucherId});
        // Clears the task's link only if it still names this voucher; a task that points to
        // another voucher keeps its link.
        if (!voucher.postingId.isEmpty())
            db.execute(QStringLiteral("UPDATE local_posting_tasks SET local_voucher_id = NULL "
                                      "WHERE posting_id = ? AND local_voucher_id = ?"),
                       {voucher.postingId, voucherId});
        logVoucher(db, voucher, AuditAction::voucherPurge, QStringLiteral("彻底删除"), operatorName);
        return voucher;
    });
    // The file is touched only after the transaction: deleting it cannot be undone, and if the
    // transaction throws, this is never reached and the file stays with its voucher.
    if (voucher.attachmentPath.trimmed().isEmpty())
        return;
    try {
        // Only a regular file inside the owner's attachments folder is ever deleted.
        AttachmentStore().deleteFileIfExists(voucher.attachmentPath);
    } catch (const std::exception &) {
        // The voucher is gone; a source file that cannot be deleted stays on disk.
    }
}

} // namespace VoucherTrash
