/*
 * Keeps the statement line of a deleted, booked flow as JSON in an audit row and rebuilds the flow
 * from it later. One function writes the record before the row is deleted; two read it back, one
 * by flow id and one by posting. Writer and readers share the JSON keys, while the flow's id and
 * company travel in the audit row's own columns.
 */
#include "local/bank_flows/deleted_flows.h"

#include "local/audit/audit_log.h"
#include "local/db/sqlite_database.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace BankFlows {

namespace {

// These keys are a stored format: deletedFlowFrom and the filter in deletedFlowsOfPosting read
// them by name, so a renamed key would no longer be found in records already written. The flow's
// voucher link is not kept, since the booking rows determine it.
QJsonObject deletedFlowDetail(const BankFlowItem &flow)
{
    return {
        {QStringLiteral("postingId"), flow.sourcePostingId},
        {QStringLiteral("tradeDate"), flow.tradeDate},
        {QStringLiteral("direction"), flow.direction},
        {QStringLiteral("amount"), flow.amount},
        {QStringLiteral("counterpart"), flow.counterpart},
        {QStringLiteral("resume"), flow.resume},
        {QStringLiteral("accountNo"), flow.accountNo},
        {QStringLiteral("matchType"), flow.matchType},
        {QStringLiteral("needAccrue"), flow.needAccrue},
    };
}

// A key missing from the record does not fail: direction falls back to 2, amount to 0, needAccrue
// to false and the texts to empty. Fields not named here keep the defaults of BankFlowItem.
BankFlowItem deletedFlowFrom(qint64 id, const QString &taxId, const QJsonObject &detail)
{
    return {
        .id = id,
        .taxId = taxId,
        .tradeDate = detail.value(QStringLiteral("tradeDate")).toString(),
        .direction = detail.value(QStringLiteral("direction")).toInteger(2),
        .amount = detail.value(QStringLiteral("amount")).toDouble(),
        .counterpart = detail.value(QStringLiteral("counterpart")).toString(),
        .resume = detail.value(QStringLiteral("resume")).toString(),
        .accountNo = detail.value(QStringLiteral("accountNo")).toString(),
        .matchType = detail.value(QStringLiteral("matchType")).toString(),
        .needAccrue = detail.value(QStringLiteral("needAccrue")).toBool(),
        .sourcePostingId = detail.value(QStringLiteral("postingId")).toString(),
    };
}

} // namespace

void keepLineOfDeletedFlow(SqliteDatabase &db, const BankFlowItem &flow)
{
    // Neither counted nor the voucher's state is tested, because a voucher in the bin keeps its
    // booking rows and may be restored. A flow without such rows leaves no record.
    if (!db.queryOne(QStringLiteral("SELECT 1 FROM local_flow_bookings WHERE flow_id = ? LIMIT 1"), {flow.id}))
        return;
    // The summary is text for people, with the amount cut to two decimals; the readers take their
    // values from targetId, taxId and detailJson.
    addAuditLog(db, {.action = AuditAction::bankFlowDelete,
                     .operatorName = QString(),
                     .summary = QStringLiteral("删除流水#") + QString::number(flow.id) + QLatin1Char(' ') + flow.resume
                                + QLatin1Char(' ') + QString::number(flow.amount, 'f', 2),
                     .targetId = QString::number(flow.id),
                     .targetType = AuditTarget::bankFlow,
                     .taxId = flow.taxId,
                     .detailJson = QString::fromUtf8(QJsonDocument(deletedFlowDetail(flow)).toJson(QJsonDocument::Compact))});
}

std::optional<BankFlowItem> recordedLineOfDeletedFlow(SqliteDatabase &db, qint64 flowId)
{
    // On the log's index of targets: the records of one flow are few.
    const std::optional<SqlRow> row = db.queryOne(QStringLiteral("SELECT tax_id, detail_json FROM local_audit_logs"
                                                                 " WHERE target_type = ? AND target_id = ? AND action = ?"
                                                                 " ORDER BY id DESC LIMIT 1"),
                                                  {AuditTarget::bankFlow, QString::number(flowId), AuditAction::bankFlowDelete});
    // With no record roomOnLine returns none as well, and a voucher coming back is then refused as
    // soon as another live voucher books the flow.
    if (!row)
        return std::nullopt;
    // Detail that does not parse becomes an empty object, so the caller gets a flow with default
    // values, not none.
    return deletedFlowFrom(flowId, row->text(QStringLiteral("tax_id")),
                           QJsonDocument::fromJson(row->text(QStringLiteral("detail_json")).toUtf8()).object());
}

std::vector<BankFlowItem> deletedFlowsOfPosting(SqliteDatabase &db, const QString &taxId, const QString &postingId)
{
    // A flow of no task never comes back.
    if (postingId.isEmpty())
        return {};
    // The company's records are few (a deletion of a booked flow is a rare hand step); the log's
    // index of them keeps the rest of the log unread. The action is written out: the index holds
    // only rows of that text.
    std::vector<BankFlowItem> flows;
    // NOT EXISTS drops flows whose row is back under the same id; target_id is text, hence the
    // cast. The ascending id order is what lets a later record replace an earlier one below.
    for (const SqlRow &row : db.query(QStringLiteral("SELECT a.target_id, a.detail_json FROM local_audit_logs a"
                                                     " WHERE a.tax_id = ? AND a.action = 'bank_flow_delete'"
                                                     " AND NOT EXISTS (SELECT 1 FROM local_bank_flows f"
                                                     " WHERE f.id = CAST(a.target_id AS INTEGER)) ORDER BY a.id"),
                                      {taxId})) {
        const QJsonObject detail = QJsonDocument::fromJson(row.text(QStringLiteral("detail_json")).toUtf8()).object();
        // The posting id is stored only inside the JSON, so it is matched here after the query,
        // exactly and without trimming.
        if (detail.value(QStringLiteral("postingId")).toString() != postingId)
            continue;
        const BankFlowItem flow = deletedFlowFrom(row.text(QStringLiteral("target_id")).toLongLong(), taxId, detail);
        // Deleted again after it came back: the latest record stands.
        std::erase_if(flows, [&](const BankFlowItem &earlier) { return earlier.id == flow.id; });
        // A replaced flow also moves to the end: records of flows 7, 9 and 7 again give 9, 7. A
        // target id that is not a number converts to 0 and is left out.
        if (flow.id > 0)
            flows.push_back(flow);
    }
    return flows;
}

} // namespace BankFlows
