/*
 * Records and lists audit log entries by passing the work to withDb, with the arguments owned by
 * the callback.
 */
#include "local/local_ledger.h"

#include "local/audit/audit_log.h"

QCoro::Task<void> LocalLedger::addAuditLog(QString action, QString operatorName, QString summary, QString targetId,
                                           QString targetType, QString taxId, QString detailJson)
{
    // Filled by position from seven QString values, so a swapped pair would still compile.
    AuditLogEntry entry{action, operatorName, summary, targetId, targetType, taxId, detailJson};
    // The leading :: selects the free function; inside this class the bare name would find the
    // member.
    auto task = withDb([entry = std::move(entry)](SqliteDatabase &db) { ::addAuditLog(db, entry); });
    co_await task;
}

QCoro::Task<std::vector<AuditLogItem>> LocalLedger::listAuditLogs(int limit, std::optional<QString> targetType,
                                                                  QString taxId, QString targetId)
{
    auto task = withDb([=](SqliteDatabase &db) { return ::listAuditLogs(db, limit, targetType, taxId, targetId); });
    co_return co_await task;
}
