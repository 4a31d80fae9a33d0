/*
 * Exposes voucher reads, writes and date rules as members of the ledger. Calls that need the
 * database run in a lambda given to withDb, and the coroutine awaits that task and passes on its
 * result. Helpers that only compute on their arguments are plain functions and answer at once,
 * without a task. The work itself is done in Vouchers, VoucherListPages and VoucherDates.
 */
#include "local/local_ledger.h"

#include "local/vouchers/voucher_dates.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"

QCoro::Task<std::vector<LocalVoucher>> LocalLedger::listVouchers(QString taxId, std::optional<QString> keyword,
                                                                 std::optional<QString> period,
                                                                 std::optional<QStringList> periods)
{
    // The lambda copies every argument it uses, so it holds no reference into this coroutine's
    // frame. The three optional filters stay optional on the way down.
    auto task = withDb([=](SqliteDatabase &db) { return Vouchers::listVouchers(db, taxId, keyword, period, periods); });
    co_return co_await task;
}

QCoro::Task<VoucherListOpening> LocalLedger::openVoucherList(VoucherListFilter filter, int pageSize,
                                                             std::optional<qint64> keptId, QSet<qint64> checkedIds)
{
    auto task = withDb([=](SqliteDatabase &db) { return VoucherListPages::open(db, filter, pageSize, keptId, checkedIds); });
    co_return co_await task;
}

// Continues a list from the position in after; the filter is passed again with each call, because
// this layer keeps no state between pages.
QCoro::Task<VoucherListPage> LocalLedger::readVoucherListPage(VoucherListFilter filter, VoucherListPosition after,
                                                              int pageSize)
{
    auto task = withDb([=](SqliteDatabase &db) { return VoucherListPages::readPage(db, filter, after, pageSize); });
    co_return co_await task;
}

QCoro::Task<std::vector<qint64>> LocalLedger::listVoucherIds(VoucherListFilter filter)
{
    auto task = withDb([=](SqliteDatabase &db) { return VoucherListPages::listIds(db, filter); });
    co_return co_await task;
}

QCoro::Task<std::vector<LocalVoucherEntry>> LocalLedger::listVoucherEntries(qint64 voucherId)
{
    auto task = withDb([voucherId](SqliteDatabase &db) { return Vouchers::listVoucherEntries(db, voucherId); });
    co_return co_await task;
}

QCoro::Task<std::optional<LocalVoucher>> LocalLedger::getVoucherById(qint64 voucherId)
{
    auto task = withDb([voucherId](SqliteDatabase &db) { return Vouchers::getVoucherById(db, voucherId); });
    co_return co_await task;
}

// Needs no database, so it runs on the calling thread, and the reference parameter is fine because
// nothing outlives the call.
std::vector<LocalVoucherEntry> LocalLedger::orderDebitThenCredit(const std::vector<LocalVoucherEntry> &lines)
{
    return Vouchers::orderDebitThenCredit(lines);
}

QString LocalLedger::periodEndDate(const QString &period)
{
    return VoucherDates::periodEndDate(period);
}

QString LocalLedger::dateForAccountingPeriod(const QString &date, const QString &period)
{
    return VoucherDates::dateForAccountingPeriod(date, period);
}

QString LocalLedger::defaultPeriod()
{
    return VoucherDates::defaultPeriod();
}

std::optional<QString> LocalLedger::normalizePeriodYm(const std::optional<QString> &period)
{
    return VoucherDates::normalizePeriodYm(period);
}

QCoro::Task<qint64> LocalLedger::createManualVoucher(QString date, std::vector<LocalVoucherEntry> lines,
                                                     QString operatorName, QString period, QString summary, QString taxId)
{
    // Moving the lines into the capture spares a second copy of the vector. The named capture
    // takes precedence over the default one, so inside the lambda lines means the moved vector,
    // not the parameter left behind.
    auto task = withDb([=, lines = std::move(lines)](SqliteDatabase &db) {
        return Vouchers::createManualVoucher(db, date, lines, operatorName, period, summary, taxId);
    });
    co_return co_await task;
}

QCoro::Task<void> LocalLedger::updateVoucher(QString date, std::vector<LocalVoucherEntry> lines, QString operatorName,
                                             QString summary, qint64 voucherId)
{
    auto task = withDb([=, lines = std::move(lines)](SqliteDatabase &db) {
        Vouchers::updateVoucher(db, date, lines, operatorName, summary, voucherId);
    });
    co_await task;
}

// Unlike createManualVoucher, this takes the audit status from the caller and no operator name.
QCoro::Task<qint64> LocalLedger::insertManualVoucher(qint64 auditStatus, QString date, std::vector<LocalVoucherEntry> lines,
                                                     QString period, QString summary, QString taxId)
{
    auto task = withDb([=, lines = std::move(lines)](SqliteDatabase &db) {
        return Vouchers::insertManualVoucher(db, auditStatus, date, lines, period, summary, taxId);
    });
    co_return co_await task;
}

void LocalLedger::assertBalanced(const std::vector<LocalVoucherEntry> &lines)
{
    Vouchers::assertBalanced(lines);
}

// Yields no value, so the outcome is known only by awaiting it: what the task throws comes out at
// the co_await.
QCoro::Task<void> LocalLedger::assertPeriodOpen(QString taxId, QString period)
{
    auto task = withDb([taxId, period](SqliteDatabase &db) { Vouchers::assertPeriodOpen(db, taxId, period); });
    co_await task;
}

QCoro::Task<PeriodCloseInfo> LocalLedger::getPeriodClose(QString taxId, QString period)
{
    auto task = withDb([taxId, period](SqliteDatabase &db) { return Vouchers::getPeriodClose(db, taxId, period); });
    co_return co_await task;
}
