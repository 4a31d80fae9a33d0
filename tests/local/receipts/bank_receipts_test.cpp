/*
 * Exercises the archiving, reading, changing, listing and deleting of bank receipts, first through
 * the BankReceipts functions on an open database and at the end through the awaited calls of
 * LocalLedger. Writes are checked from two sides: by the receipt read back and by the rows in
 * local_audit_logs. A write that succeeds adds one log row, while a refused one must leave both
 * the receipt and the log as they were.
 */
#include "local/local_ledger.h"
#include "local/receipts/bank_receipts.h"

#include "support/async.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

#include <QTemporaryDir>

using namespace BankReceipts;

class BankReceiptsTest : public TempLedgerTest {
protected:
    // Reduces a listing to its periods but keeps order and repeats, so one comparison checks both
    // which receipts were found and how they are sorted.
    QStringList periods(const BankReceiptQuery &query)
    {
        QStringList result;
        for (const LocalBankReceipt &receipt : list(*db, query))
            result << receipt.period;
        return result;
    }

    // Returns an empty string when the call goes through, so an expected message also proves that
    // the call was refused. Exceptions other than UserError pass on and fail the test.
    QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const UserError &error) {
            return error.message();
        }
        return {};
    }

    // Sorted by id, so the position of a row follows the order of the writes.
    SqlRows auditRows() { return db->query("SELECT * FROM local_audit_logs ORDER BY id"); }
};

TEST_F(BankReceiptsTest, ArchivingStoresTheSlipAndLogsIt)
{
    // Name, path and period are padded with blanks on purpose; the values read back below have to
    // come out trimmed.
    const qint64 id = archive(*db, " 回单.pdf ", " /att/T1/bank_receipts_2024-03/回单.pdf ", " 2024-03 ", "  ", "T1");
    const std::optional<LocalBankReceipt> receipt = get(*db, id);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->period, "2024-03");
    // The call takes no trade date, so it is derived as the first day of the period: 2024-03 gives
    // 2024-03-01.
    EXPECT_EQ(receipt->tradeDate, "2024-03-01");
    EXPECT_EQ(receipt->direction, 2);
    EXPECT_EQ(receipt->amount, 0);
    EXPECT_EQ(receipt->resume, "回单.pdf"); // a blank remark becomes the file name
    EXPECT_EQ(receipt->fileName, "回单.pdf");
    EXPECT_EQ(receipt->filePath, "/att/T1/bank_receipts_2024-03/回单.pdf");
    EXPECT_EQ(receipt->voucherId, std::nullopt);
    EXPECT_EQ(receipt->createdAt.size() >= 23, true);

    const SqlRows logs = auditRows();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].text("action"), "bank_receipt_archive");
    EXPECT_EQ(logs[0].text("target_type"), "bank_receipt");
    EXPECT_EQ(logs[0].text("target_id"), QString::number(id));
    EXPECT_EQ(logs[0].text("tax_id"), "T1");
    EXPECT_EQ(logs[0].text("operator_name"), "");
    EXPECT_EQ(logs[0].text("summary"), "归档银行回单 回单.pdf（2024-03）");

    // No duplicate check: the same file twice is two rows.
    archive(*db, "回单.pdf", "/att/a.pdf", "2024-03", "备注", "T1");
    EXPECT_EQ(list(*db, {.taxId = "T1"}).size(), 2u);
}

TEST_F(BankReceiptsTest, RefusedWritesChangeNothing)
{
    // The month needs two digits, so 2024-1 is refused rather than completed.
    EXPECT_EQ(messageOf([&] { archive(*db, "a.pdf", "/a.pdf", "2024-1", "", "T1"); }), "所属期间无效");
    EXPECT_EQ(messageOf([&] { archive(*db, "a.pdf", "  ", "2024-01", "", "T1"); }), "缺少回单文件");
    EXPECT_EQ(messageOf([&] { archive(*db, "a.pdf", "", " 2024-1 ", "", "T1"); }), "所属期间无效"); // period first
    // The archive calls above were refused, so the table is still empty and no receipt has the id
    // 42.
    EXPECT_EQ(messageOf([&] { updateMeta(*db, 42, "2024-01", ""); }), "回单不存在");
    // The blank remark is stored as a.pdf, which lets the check below tell whether the refused
    // update wrote its x.
    const qint64 id = archive(*db, "a.pdf", "/a.pdf", "2024-01", "", "T1");
    EXPECT_EQ(messageOf([&] { updateMeta(*db, id, "2024", "x"); }), "所属期间无效");
    EXPECT_EQ(get(*db, id)->resume, "a.pdf");
    // One row for the single archive that succeeded; the five refused calls logged nothing.
    EXPECT_EQ(auditRows().size(), 1u);
    remove(*db, id + 1); // missing: no error, no row
    EXPECT_EQ(auditRows().size(), 1u);
}

TEST_F(BankReceiptsTest, MovingToAnotherMonthKeepsTheFileAndLogsTheDisplayName)
{
    // The month is also part of the path, so the check on filePath below shows that changing the
    // period does not touch where the file is.
    const qint64 named = archive(*db, "a.pdf", "/att/T1/bank_receipts_2024-03/a.pdf", "2024-03", "", "T1");
    // With a blank file name and a remark that is cleared later, this receipt ends with neither,
    // which is the case the placeholder name is for.
    const qint64 unnamed = archive(*db, "  ", "/att/x", "2024-03", "备注", "T1");
    updateMeta(*db, named, " 2024-05 ", " 新备注 ");
    updateMeta(*db, unnamed, "2024-05", "");
    const LocalBankReceipt moved = *get(*db, named);
    EXPECT_EQ(moved.period, "2024-05");
    EXPECT_EQ(moved.tradeDate, "2024-05-01");
    EXPECT_EQ(moved.resume, "新备注");
    EXPECT_EQ(moved.filePath, "/att/T1/bank_receipts_2024-03/a.pdf");
    // An empty remark stays empty on an update, unlike on archiving, where the file name takes its
    // place.
    EXPECT_EQ(get(*db, unnamed)->resume, "");
    EXPECT_EQ(get(*db, unnamed)->displayName(), "未命名回单");

    remove(*db, named);
    EXPECT_EQ(get(*db, named), std::nullopt);
    QStringList summaries;
    for (const SqlRow &row : auditRows())
        summaries << row.text("action") + ":" + row.text("summary");
    // The first two rows belong to the two archive calls and are skipped. The first update logs
    // a.pdf although the remark is now 新备注, so the file name goes before the remark, and the
    // deletion still names a receipt that is gone from the table.
    EXPECT_EQ(summaries.mid(2), QStringList({"bank_receipt_update:更新回单归档信息 a.pdf",
                                             "bank_receipt_update:更新回单归档信息 未命名回单",
                                             "bank_receipt_delete:删除银行回单 a.pdf"}));
}

TEST_F(BankReceiptsTest, ListingByRangeAndKeyword)
{
    // May is left out, so the ranges below also run across a month without receipts.
    for (const char *period : {"2024-02", "2024-03", "2024-04", "2024-06", "2024-07"})
        archive(*db, QString("f-%1.pdf").arg(period), "/p", period, "", "T1");
    // Lies in April like two receipts of T1, but must not appear in the results for T1.
    archive(*db, "other.pdf", "/p", "2024-04", "", "T2");
    // The second April receipt of T1, which is why 2024-04 appears twice below, and the only one
    // with a remark of its own.
    archive(*db, "x.pdf", "/p", "2024-04", "工资 回单", "T1");

    struct Case {
        const char *name;
        BankReceiptQuery query;
        QStringList expected;
    };
    // Results run from the latest period to the earliest, and both bounds are inclusive. Where
    // only periodTo is given, period serves as the lower bound: 2024-04 with periodTo 2024-06
    // yields June and both April receipts, but neither March nor July.
    const Case cases[] = {
        {"every month of the company", {.taxId = "T1"}, {"2024-07", "2024-06", "2024-04", "2024-04", "2024-03", "2024-02"}},
        {"a reversed range is swapped", {.taxId = "T1", .periodFrom = "2024-06", .periodTo = " 2024-03"},
         {"2024-06", "2024-04", "2024-04", "2024-03"}},
        {"one month", {.taxId = "T1", .period = "2024-04"}, {"2024-04", "2024-04"}},
        {"from only", {.taxId = "T1", .periodFrom = "2024-06"}, {"2024-07", "2024-06"}},
        {"to only", {.taxId = "T1", .periodTo = "2024-03"}, {"2024-03", "2024-02"}},
        {"period fills the missing bound", {.taxId = "T1", .period = "2024-04", .periodTo = "2024-06"},
         {"2024-06", "2024-04", "2024-04"}},
        {"keyword in the remark", {.keyword = "工资", .taxId = "T1"}, {"2024-04"}},
        {"keyword in the file name", {.keyword = "f-2024-0", .taxId = "T1"}, {"2024-07", "2024-06", "2024-04", "2024-03", "2024-02"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(periods(c.query), c.expected) << c.name;

    // Within a month the latest archiving comes first.
    const std::vector<LocalBankReceipt> april = list(*db, {.taxId = "T1", .period = "2024-04"});
    EXPECT_EQ(april[0].fileName, "x.pdf");
}

TEST(BankReceiptsLedger, OperationsRunOnTheOpenLedger)
{
    // Declared before the ledger and so destroyed after it; the directory is not removed while the
    // ledger still exists.
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    // Without a bound owner there is no open ledger, and the same call that works further down has
    // to fail with a state error.
    EXPECT_THROW(await(ledger.listBankReceipts({.taxId = "T1"})), LedgerStateError);
    await(ledger.bindOwner(6));
    const qint64 id = await(ledger.archiveBankReceipt("a.pdf", "/a.pdf", "2024-03", "", "T1"));
    await(ledger.updateBankReceiptMeta(id, "2024-04", "r"));
    EXPECT_EQ(await(ledger.getBankReceipt(id))->period, "2024-04");
    EXPECT_EQ(await(ledger.listBankReceipts({.taxId = "T1"})).size(), 1u);
    await(ledger.deleteBankReceipt(id));
    // A deleted receipt is answered with no value rather than with an error.
    EXPECT_EQ(await(ledger.getBankReceipt(id)), std::nullopt);
}
