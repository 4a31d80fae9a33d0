#include "local/db/ledger_fills.h"

#include "local/db/sqlite_database.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>

namespace LedgerFills {

namespace {

void insertBooking(SqliteDatabase &db, qint64 flowId, qint64 voucherId, const QVariant &itemId, double amount)
{
    db.execute(QStringLiteral("INSERT INTO local_flow_bookings (tax_id, flow_id, voucher_id, item_id, amount, counted)"
                              " SELECT tax_id, ?, id, ?, ?, 1 FROM local_vouchers WHERE id = ?"),
               {flowId, itemId, amount, voucherId});
}

void fillFromWriteOffAuditRows(SqliteDatabase &db, QHash<qint64, double> &writtenOffByFlow,
                               QSet<QPair<qint64, qint64>> &recorded)
{
    static const QRegularExpression summary(QStringLiteral("^流水#(\\d+) 核销 .* (\\d+\\.\\d{2}) → 凭证#(\\d+)$"));
    for (const SqlRow &row : db.query(QStringLiteral("SELECT a.target_id, a.summary FROM local_audit_logs a"
                                                     " WHERE a.action = 'bank_flow_writeoff' AND a.target_type = 'open_item'"
                                                     " ORDER BY a.id"))) {
        const QRegularExpressionMatch match = summary.match(row.text(QStringLiteral("summary")));
        if (!match.hasMatch())
            continue;
        const qint64 flowId = match.captured(1).toLongLong();
        const double amount = match.captured(2).toDouble();
        const qint64 voucherId = match.captured(3).toLongLong();
        // A purge gave back what its voucher settled; a deleted flow has nothing left to book.
        if (!db.queryOne(QStringLiteral("SELECT 1 FROM local_vouchers WHERE id = ?"), {voucherId})
            || !db.queryOne(QStringLiteral("SELECT 1 FROM local_bank_flows WHERE id = ?"), {flowId}))
            continue;
        insertBooking(db, flowId, voucherId, row.text(QStringLiteral("target_id")).toLongLong(), amount);
        writtenOffByFlow[flowId] += amount;
        recorded.insert({flowId, voucherId});
    }
}

void fillFromFlowLinks(SqliteDatabase &db, const QHash<qint64, double> &writtenOffByFlow,
                       const QSet<QPair<qint64, qint64>> &recorded)
{
    for (const SqlRow &row : db.query(QStringLiteral("SELECT f.id, f.amount, f.voucher_id FROM local_bank_flows f"
                                                     " JOIN local_vouchers v ON v.id = f.voucher_id ORDER BY f.id"))) {
        const qint64 flowId = row.integer(QStringLiteral("id"));
        const qint64 voucherId = row.integer(QStringLiteral("voucher_id"));
        if (recorded.contains({flowId, voucherId}))
            continue;
        const double left = std::max(0.0, row.real(QStringLiteral("amount")) - writtenOffByFlow.value(flowId));
        insertBooking(db, flowId, voucherId, QVariant(), left);
    }
}

void fillImportIds(SqliteDatabase &db)
{
    QHash<QString, qint64> firstOfImport;
    for (const SqlRow &row : db.query(QStringLiteral("SELECT id, tax_id, posting_id, created_at FROM local_vouchers"
                                                     " WHERE COALESCE(posting_id, '') != '' ORDER BY id"))) {
        const QString key = row.text(QStringLiteral("tax_id")) + QLatin1Char('\n')
                            + row.text(QStringLiteral("posting_id")).section(QLatin1Char('#'), 0, 0) + QLatin1Char('\n')
                            + row.text(QStringLiteral("created_at"));
        const qint64 id = row.integer(QStringLiteral("id"));
        const qint64 importId = firstOfImport.value(key, id);
        firstOfImport.insert(key, importId);
        db.execute(QStringLiteral("UPDATE local_vouchers SET import_id = ? WHERE id = ?"), {importId, id});
    }
}

} // namespace

void fillFlowBookingsAndImportIds(SqliteDatabase &db)
{
    QHash<qint64, double> writtenOffByFlow;
    QSet<QPair<qint64, qint64>> recorded;
    fillFromWriteOffAuditRows(db, writtenOffByFlow, recorded);
    fillFromFlowLinks(db, writtenOffByFlow, recorded);
    fillImportIds(db);
}

} // namespace LedgerFills
