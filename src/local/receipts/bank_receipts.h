#pragma once

#include "models/local_bank_receipt.h"

#include <QString>

#include <optional>
#include <vector>

class SqliteDatabase;

// Which receipts of a company to list. From is periodFrom or else period, To is periodTo or else
// period; a reversed range is swapped.
struct BankReceiptQuery {
    QString keyword;
    QString taxId;
    std::optional<QString> period;
    std::optional<QString> periodFrom;
    std::optional<QString> periodTo;
};

// The archive of bank slips in local_bank_receipts. The files themselves are stored and deleted by
// the caller through the attachment store; every change writes its audit-log row in the same
// transaction.
namespace BankReceipts {

// Latest period first, then latest archiving, then latest id.
std::vector<LocalBankReceipt> list(SqliteDatabase &db, const BankReceiptQuery &query);
std::optional<LocalBankReceipt> get(SqliteDatabase &db, qint64 receiptId);
// Fails with "所属期间无效" or "缺少回单文件"; returns the new id.
qint64 archive(SqliteDatabase &db, const QString &fileName, const QString &filePath, const QString &period,
               const QString &remark, const QString &taxId);
// Moves the receipt to another month with a new remark. Fails with "回单不存在" or "所属期间无效".
void updateMeta(SqliteDatabase &db, qint64 receiptId, const QString &period, const QString &remark);
// A missing receipt is no error.
void remove(SqliteDatabase &db, qint64 receiptId);

} // namespace BankReceipts
