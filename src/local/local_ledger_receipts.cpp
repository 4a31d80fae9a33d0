/*
 * Stores, lists, updates and deletes bank receipts through BankReceipts. A new receipt is first
 * archived as a file and then recorded with its path, and the file is discarded if the record
 * cannot be made.
 */
#include "local/local_ledger.h"

QCoro::Task<std::vector<LocalBankReceipt>> LocalLedger::listBankReceipts(BankReceiptQuery query)
{
    return withDb([query](SqliteDatabase &db) { return BankReceipts::list(db, query); });
}

QCoro::Task<std::optional<LocalBankReceipt>> LocalLedger::getBankReceipt(qint64 receiptId)
{
    return withDb([receiptId](SqliteDatabase &db) { return BankReceipts::get(db, receiptId); });
}

QCoro::Task<qint64> LocalLedger::storeBankReceipt(QByteArray bytes, QString fileName, QString period, QString remark,
                                                  QString taxId)
{
    auto beginning = beginAttachmentWrite();
    // Stays alive until the coroutine ends, so it covers the file write and the record together.
    const AttachmentWrite writing = co_await beginning;
    const AttachmentStore store;
    // Files are grouped by period: "2024-05" gives the folder "bank_receipts/2024-05".
    const ArchivedAttachment stored = store.archiveUnder(bytes, QStringLiteral("bank_receipts/") + period, fileName, taxId);
    try {
        auto recording = archiveBankReceipt(stored.fileName, stored.path, period, remark, taxId);
        // Awaiting inside the try is what lets the handler below see a failed insert.
        co_return co_await recording;
    } catch (...) {
        store.discardUnrecorded(stored.path);
        throw;
    }
}

// Takes a name and path, not bytes, which is why storeBankReceipt archives the file before calling
// it.
QCoro::Task<qint64> LocalLedger::archiveBankReceipt(QString fileName, QString filePath, QString period, QString remark,
                                                    QString taxId)
{
    return withDb([=](SqliteDatabase &db) { return BankReceipts::archive(db, fileName, filePath, period, remark, taxId); });
}

QCoro::Task<void> LocalLedger::updateBankReceiptMeta(qint64 receiptId, QString period, QString remark)
{
    return withDb([=](SqliteDatabase &db) { BankReceipts::updateMeta(db, receiptId, period, remark); });
}

QCoro::Task<void> LocalLedger::deleteBankReceipt(qint64 receiptId)
{
    return withDb([receiptId](SqliteDatabase &db) { BankReceipts::remove(db, receiptId); });
}
