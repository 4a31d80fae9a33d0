#include "local/bank_flows/bank_flow_records.h"

#include "local/bank_flows/deleted_flows.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"

namespace BankFlows {

namespace {

// The company's flows of the month (all of them when it is empty) that meet the condition, the
// newest trade date first.
std::vector<BankFlowItem> flowsOfMonth(SqliteDatabase &db, const QString &taxId, const QString &period,
                                       const QString &condition)
{
    // What the flow's live bookings leave, read on the index of the bookings by flow.
    QString sql = QStringLiteral("SELECT *, round(amount - (SELECT COALESCE(SUM(b.amount), 0) FROM local_flow_bookings b"
                                 " JOIN local_vouchers v ON v.id = b.voucher_id AND v.voided = 0"
                                 " WHERE b.flow_id = local_bank_flows.id), 2) AS unbooked"
                                 " FROM local_bank_flows WHERE tax_id = ?")
                  + condition;
    QVariantList params{taxId};
    if (!period.isEmpty()) {
        // The first seven characters decide; the range before them lets the company's date index
        // read the month alone: a text that begins with the month lies between it and the month with
        // its last character raised by one.
        QString end = period;
        end.back() = QChar(end.back().unicode() + 1);
        sql += QStringLiteral(" AND trade_date >= ? AND trade_date < ? AND substr(trade_date, 1, 7) = ?");
        params << period << end << period;
    }
    sql += QStringLiteral(" ORDER BY trade_date DESC, id DESC");
    std::vector<BankFlowItem> flows;
    for (const SqlRow &row : db.query(sql, params))
        flows.push_back(BankFlowItem::fromRow(row.toMap()));
    return flows;
}

} // namespace

std::vector<BankFlowItem> listBankFlows(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    return flowsOfMonth(db, taxId, period, {});
}

std::vector<BankFlowItem> listWaitingOutflows(SqliteDatabase &db, const QString &taxId, const QString &period)
{
    return flowsOfMonth(db, taxId, period, QStringLiteral(" AND direction = 2 AND (voucher_id IS NULL OR voucher_id < 1)"));
}

std::optional<BankFlowItem> getBankFlow(SqliteDatabase &db, qint64 flowId)
{
    const std::optional<SqlRow> row = db.queryOne(QStringLiteral("SELECT * FROM local_bank_flows WHERE id = ?"), {flowId});
    if (!row)
        return std::nullopt;
    return BankFlowItem::fromRow(row->toMap());
}

void deleteBankFlow(SqliteDatabase &db, qint64 flowId)
{
    inTransaction(db, [&] {
        if (const std::optional<BankFlowItem> flow = getBankFlow(db, flowId))
            keepLineOfDeletedFlow(db, *flow);
        db.execute(QStringLiteral("DELETE FROM local_bank_flows WHERE id = ?"), {flowId});
    });
}

std::vector<OpenItem> listOpenItems(SqliteDatabase &db, const QString &taxId, bool activeOnly,
                                    const std::optional<QString> &itemType, const std::optional<QString> &period)
{
    QString sql = QStringLiteral("SELECT * FROM local_open_items WHERE tax_id = ?");
    QVariantList params{taxId};
    if (activeOnly)
        sql += QStringLiteral(" AND status != 2 AND remaining > 0.009");
    const QString month = period.value_or(QString()).trimmed();
    if (!month.isEmpty()) {
        sql += QStringLiteral(" AND (period = ? OR expect_pay_period = ?)");
        params << month << month;
    }
    const QString type = itemType.value_or(QString()).trimmed();
    if (!type.isEmpty()) {
        sql += QStringLiteral(" AND item_type = ?");
        params << type;
    }
    sql += QStringLiteral(" ORDER BY period DESC, id DESC");
    std::vector<OpenItem> items;
    for (const SqlRow &row : db.query(sql, params))
        items.push_back(OpenItem::fromRow(row.toMap()));
    return items;
}

std::optional<OpenItem> getOpenItem(SqliteDatabase &db, qint64 itemId)
{
    const std::optional<SqlRow> row = db.queryOne(QStringLiteral("SELECT * FROM local_open_items WHERE id = ?"), {itemId});
    if (!row)
        return std::nullopt;
    return OpenItem::fromRow(row->toMap());
}

} // namespace BankFlows
