#include "agent/bridge/desktop_bridge_service.h"

#include "api/company_api.h"
#include "api/desktop_sync_api.h"
#include "local/db/sqlite_database.h"
#include "local/local_ledger.h"
#include "local/posting/posting_records.h"
#include "models/desktop_sync_pending_item.h"
#include "session/app_session.h"
#include "session/books_of_call.h"

QCoro::Task<> DesktopBridgeService::_pollDesktopSync()
{
    // Nothing writes into the books while a switch, restore or clear holds them.
    if (_syncBusy || !_running || _ledger.booksHeld())
        co_return;
    _syncBusy = true;
    const Lifetime alive = _lifetime;
    try {
        const std::vector<DesktopSyncPendingItem> items = co_await _desktopSyncApi.listPending();
        for (const DesktopSyncPendingItem &item : items) {
            if (alive.expired() || !_running || _ledger.booksHeld())
                break;
            co_await _applyDesktopSync(item);
        }
    } catch (...) {
        // A failed listing loses only this pass.
    }
    if (!alive.expired())
        _syncBusy = false;
}

QCoro::Task<> DesktopBridgeService::_applyDesktopSync(DesktopSyncPendingItem item)
{
    // A task still waiting or running stays pending on the server.
    if (!item.posting || item.posting->status != 2)
        co_return;
    const Lifetime alive = _lifetime;
    const PostingTaskDetail task = *item.posting;
    // Not done for the company on screen: only the books count.
    const BooksOfCall books(_ledger);

    const std::optional<QString> companyName = co_await _serverCompanyName(item.taxId);
    if (alive.expired())
        co_return;

    const QString postingId = item.postingId.isEmpty() ? QString::number(task.id) : item.postingId;
    // A posting without a company is refused by the import: its file would belong to no company.
    if (item.hasFile && !item.uploadId.trimmed().isEmpty() && !item.taxId.trimmed().isEmpty()) {
        try {
            // Seen again after a failed acknowledgement: the books already hold it, keep no second copy.
            // A posting whose vouchers went is booked again, and its file is fetched again for them.
            const bool hasLines = !task.entries.empty();
            auto checking = _ledger.withDb([taxId = item.taxId, postingId, hasLines](SqliteDatabase &db) {
                return PostingRecords::foundInBooks(db, taxId.trimmed(), postingId, hasLines);
            });
            const bool alreadyBooked = co_await checking;
            if (!alreadyBooked && !alive.expired()) {
                const QByteArray bytes = co_await _desktopSyncApi.downloadUpload(item.uploadId);
                if (alive.expired())
                    co_return;
                const QString fileName =
                    item.fileName.trimmed().isEmpty() ? QStringLiteral("attachment.bin") : item.fileName.trimmed();
                const AttachmentWrite writing = books.beginWrite();
                auto storing = _ledger.storePostingSourceFile(bytes, fileName, postingId, item.taxId, {}, task.id);
                co_await storing;
            }
        } catch (...) {
            // The import goes on without the file.
        }
        if (alive.expired())
            co_return;
    }
    const QString period = item.period.trimmed().isEmpty() ? _session.period() : item.period;
    try {
        {
            // Held or switched meanwhile: not imported nor acknowledged, the server lists it again.
            const AttachmentWrite writing = books.beginWrite();
            auto importing = _ledger.syncPostingTask(task, companyName, period);
            co_await importing;
        }
        if (alive.expired())
            co_return;
        co_await _desktopSyncApi.ack(item.syncId);
    } catch (...) {
        // Not acknowledged: the server lists it again.
    }
}

QCoro::Task<std::optional<QString>> DesktopBridgeService::_serverCompanyName(QString taxId)
{
    try {
        const CompanyListPage page = co_await _companyApi.list(100);
        for (const CompanyItem &company : page.list) {
            if (company.taxId.trimmed() == taxId.trimmed())
                co_return company.companyName;
        }
    } catch (...) {
        // No name: the import still runs.
    }
    co_return std::nullopt;
}
