/*
 * Checks that the count of live vouchers matches what the voucher list would return, by setting
 * countVouchers beside a COUNT(*) over the list's own condition. addCounted writes small balanced
 * vouchers, a table of named writes changes them one after another, and expectCountsAsTheList
 * compares both counts for two companies after each step. The steps share one database and one
 * list of ids, so a later step relies on what the earlier ones left. The second test writes the
 * file through a plain connection and reopens it with openLedgerDatabase.
 */
#include "local/db/ledger_file_check.h"
#include "local/db/ledger_schema.h"
#include "local/db/sql_transaction.h"
#include "local/db/sqlite_database.h"
#include "local/trash/voucher_trash.h"
#include "local/vouchers/voucher_list_pages.h"
#include "local/vouchers/voucher_reads.h"
#include "local/vouchers/voucher_writes.h"
#include "support/temp_ledger.h"
#include "support/voucher_fixtures.h"

#include <functional>

namespace {

const QString kCountsTaxId = QStringLiteral("T1");
const QString kCountsOtherTaxId = QStringLiteral("T2");
const QStringList kCountsMonths = {"2024-01", "2024-02", "2024-03", "2024-04"};

// The date is the period with "-10" added, so "2024-03" gives 2024-03-10. The returned row id is
// how the later writes address the voucher.
qint64 addCounted(SqliteDatabase &db, const QString &period, const QString &taxId = kCountsTaxId)
{
    return Vouchers::insertManualVoucher(db, 0, period + QStringLiteral("-10"), {debitLine("5602", "1"), creditLine("1001", "1")},
                                         period, QStringLiteral("日常"), taxId);
}

// The list's own COUNT(*) beside its count, for each company over each month alone, a few months
// together and every month.
void expectCountsAsTheList(SqliteDatabase &db, const std::string &after)
{
    // The empty list sets no month condition and so counts all the months of a company. In the
    // first test 2025-01 holds nothing until a later write moves a voucher there, so the count of
    // an empty month is compared too.
    std::vector<QStringList> filters = {{}, kCountsMonths, {"2024-03", "2024-01"}, {"2025-01"}};
    for (const QString &month : kCountsMonths)
        filters.push_back({month});
    for (const QString &taxId : {kCountsTaxId, kCountsOtherTaxId}) {
        for (const QStringList &months : filters) {
            // listCondition fills params with the values for its placeholders, so it has to run
            // before the query that passes them on. A fresh list for each filter keeps the values
            // of one filter out of the next.
            QVariantList params;
            const QString where = Vouchers::listCondition(taxId, std::nullopt, std::nullopt, months, params);
            const qint64 listed = db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers") + where, params).toLongLong();
            EXPECT_EQ(VoucherListPages::countVouchers(db, {taxId, std::nullopt, months}), listed)
                << "after " << after << ", " << taxId.toStdString() << " over " << months.join(',').toStdString();
        }
    }
}

class LiveVoucherCountsTest : public TempLedgerTest {};

// Each write leaves the count of every company and month at what the list itself counts: the kept
// count follows the voucher into and out of the live list, across months and companies, through
// statements that write many rows, and not at all through a write rolled back.
TEST_F(LiveVoucherCountsTest, EveryWriteKeepsTheCountOfTheList)
{
    // Three vouchers a month in month order: ids[0] to ids[2] are January, ids[3] to ids[5]
    // February, ids[6] to ids[8] March and ids[9] to ids[11] April. The writes below pick their
    // vouchers by these positions, so changing the loop changes what they touch.
    std::vector<qint64> ids;
    for (const QString &month : kCountsMonths)
        for (int i = 0; i < 3; ++i)
            ids.push_back(addCounted(*db, month));
    addCounted(*db, "2024-02", kCountsOtherTaxId);
    const qint64 trashed = ids[4];
    const QString now = QStringLiteral("2024-05-01 10:00:00");
    struct Write {
        const char *what;
        std::function<void()> write;
    };
    // The order of the entries matters, since each one starts from the rows the previous one left.
    // The lambdas hold references to ids, db and now, and none of them runs before the loop at the
    // end.
    const std::vector<Write> writes = {
        {"insert", [&] { ids.push_back(addCounted(*db, "2024-03")); }},
        {"void", [&] { db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ?"), {ids[0]}); }},
        {"void again", [&] { db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ?"), {ids[0]}); }},
        {"unvoid", [&] { db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 0 WHERE id = ?"), {ids[0]}); }},
        {"rewrite unchanged", [&] { db->execute(QStringLiteral("UPDATE local_vouchers SET voided = voided, period = period, tax_id = tax_id")); }},
        {"move to the recycle bin", [&] { VoucherTrash::moveToTrash(*db, QStringLiteral("张三"), trashed); }},
        {"restore from it", [&] { VoucherTrash::restore(*db, QStringLiteral("张三"), trashed); }},
        {"delete for good", [&] {
             // The step before restored this voucher, so it goes back to the bin first. The purge
             // then removes a row that has already left the live count and must not lower it
             // again.
             VoucherTrash::moveToTrash(*db, QStringLiteral("张三"), trashed);
             VoucherTrash::purge(*db, QStringLiteral("张三"), trashed);
         }},
        {"delete a live one", [&] { db->execute(QStringLiteral("DELETE FROM local_vouchers WHERE id = ?"), {ids[1]}); }},
        {"delete a voided one", [&] {
             // Voiding takes the voucher out of the count, so the delete that follows must take
             // away nothing more.
             db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ?"), {ids[2]});
             db->execute(QStringLiteral("DELETE FROM local_vouchers WHERE id = ?"), {ids[2]});
         }},
        {"change of month", [&] { db->execute(QStringLiteral("UPDATE local_vouchers SET period = '2025-01' WHERE id = ?"), {ids[6]}); }},
        {"change of company", [&] { db->execute(QStringLiteral("UPDATE local_vouchers SET tax_id = ? WHERE id = ?"), {kCountsOtherTaxId, ids[7]}); }},
        {"change of month of a voided one, unvoided with it", [&] {
             // The voucher is voided first so that the next statement changes state, month and
             // company at once. It is then counted nowhere, and must be added to T2 in 2024-01
             // without anything being taken from T1 in 2024-03.
             db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ?"), {ids[8]});
             db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 0, period = '2024-01', tax_id = ? WHERE id = ?"),
                         {kCountsOtherTaxId, ids[8]});
         }},
        {"a month voided whole", [&] {
             // The three April vouchers of T1 are all still live here, so a single statement has
             // to bring that count from 3 to 0.
             db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE tax_id = ? AND period = '2024-04'"), {kCountsTaxId});
         }},
        {"a month written whole", [&] {
             // Copies each row of both companies into 2024-02, voided rows with their flag, so
             // only the live copies may raise the count. Adding 1000 to the id gives each copy its
             // own number: id 7 becomes 1007.
             db->execute(QStringLiteral("INSERT INTO local_vouchers (tax_id, period, voucher_no, date_record, created_at, voided)"
                                        " SELECT tax_id, '2024-02', 1000 + id, date_record, created_at, voided"
                                        " FROM local_vouchers"));
         }},
        {"an older writer's text '0' and NULL", [&] {
             // The list's condition decides whether these two rows are live, and the kept count
             // has to come to the same answer for a text value and for NULL.
             db->execute(QStringLiteral("INSERT INTO local_vouchers (tax_id, period, voucher_no, date_record, created_at, voided)"
                                        " VALUES (?, '2024-01', 900, '2024-01-05', ?, '0'), (?, '2024-01', 901, '2024-01-05', ?, NULL)"),
                         {kCountsTaxId, now, kCountsTaxId, now});
         }},
        {"a transaction rolled back", [&] {
             // Nothing commits this transaction, so leaving the lambda undoes the insert, the
             // voiding and the delete together. The counts must then be back where the previous
             // step left them.
             SqlTransaction transaction(*db);
             addCounted(*db, "2024-03");
             db->execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE tax_id = ? AND period = '2024-02'"), {kCountsTaxId});
             db->execute(QStringLiteral("DELETE FROM local_vouchers WHERE tax_id = ?"), {kCountsOtherTaxId});
         }},
        {"the company's vouchers deleted whole", [&] {
             db->execute(QStringLiteral("DELETE FROM local_vouchers WHERE tax_id = ?"), {kCountsOtherTaxId});
         }},
    };
    // A first comparison before any of the writes, so that a wrong starting count is not reported
    // under the name of the first write.
    expectCountsAsTheList(*db, "the first vouchers");
    for (const Write &w : writes) {
        w.write();
        expectCountsAsTheList(*db, w.what);
    }
}

// The counts live only in the connection: a file written by a build that keeps none (here a plain
// connection, as an older build writes) is counted afresh when it is opened as the books, and the
// file never carries them, so such a build's check of the file still accepts it.
TEST_F(LiveVoucherCountsTest, BooksWrittenWithoutTheCountsAreCountedWhenOpened)
{
    std::vector<qint64> ids;
    for (const QString &month : kCountsMonths)
        ids.push_back(addCounted(*db, month));
    // The path is copied while the database is still open, because db is empty after the reset and
    // can no longer be asked for it.
    const QString path = db->path();
    db.reset();
    {
        // The block closes this connection before the file is opened again as the ledger below.
        auto older = SqliteDatabase::open(path);
        for (const QString &month : kCountsMonths)
            addCounted(*older, month, kCountsOtherTaxId);
        older->execute(QStringLiteral("UPDATE local_vouchers SET voided = 1 WHERE id = ?"), {ids[0]});
        older->execute(QStringLiteral("DELETE FROM local_vouchers WHERE id = ?"), {ids[1]});
        // T1 now has nothing live in January (voided), February (deleted) or March (moved), and
        // one voucher each in April and 2025-01. T2 has one in each of the four months.
        older->execute(QStringLiteral("UPDATE local_vouchers SET period = '2025-01' WHERE id = ?"), {ids[2]});
    }
    db = openLedgerDatabase(path);
    expectCountsAsTheList(*db, "writes without the counts");
    // One more write while the counts are in use, so the file is inspected after they were both
    // built and changed.
    addCounted(*db, "2024-03");
    db.reset();

    auto older = SqliteDatabase::open(path);
    // sqlite_master lists the objects stored in the file itself, while temporary ones belong to a
    // connection and are listed elsewhere. Zero rows means that nothing of the counts was saved.
    EXPECT_EQ(older->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'live_voucher_counts%'")).toLongLong(), 0);
    EXPECT_NO_THROW(LedgerFileCheck::accept(*older));
}

} // namespace
