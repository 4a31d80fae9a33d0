#include "local/bank_flows/bank_flow_write_off.h"
#include "local/local_ledger.h"
#include "local/posting/posting_import.h"
#include "local/posting/posting_task_cache.h"
#include "local/trash/voucher_trash.h"
#include "util/amount.h"
#include "util/user_error.h"

#include "posting_fixture.h"
#include "support/async.h"
#include "support/ledger_fixture.h"
#include "support/posting_crash_task.h"

#include <functional>

namespace {

// Wages accrued in one voucher; income tax and a computer paid in another, booked with the income
// tax's flow; a VAT payment left waiting for a write-off.
PostingTaskDetail payrollTask(QString postingId, QString taxId)
{
    return doneTask(postingId, taxId,
                    {line("5602", "管理费用", 0, "3,000.00", "计提工资", "2024-03-31", "A"),
                     line("2211001", "应付职工薪酬-工资", 1, "3,000.00", "计提工资", "2024-03-31", "A"),
                     line("2221011", "应交税费-应交个人所得税", 0, "45", "缴个税", "2024-03-15", "B"),
                     line("1002001", "银行存款-工商银行", 1, "45", "缴个税", "2024-03-15", "B"),
                     line("1601", "固定资产", 0, "5,000.00", "购入笔记本电脑", "2024-03-15", "B"),
                     line("1002001", "银行存款-工商银行", 1, "5,000.00", "购入笔记本电脑", "2024-03-15", "B")},
                    {flowHint("2024-03-15", 45, "个税", false, "iit", "B"),
                     flowHint("2024-03-20", 999, "缴纳增值税", true, "vat")});
}

class PostingImportTest : public PostingTest {
protected:
    ImportPostingResult sync(const PostingTaskDetail &task, QString period = "2024-03")
    {
        return *PostingImport::syncPostingTask(*db, task, std::nullopt, period);
    }

    ImportPostingResult materialize(const PostingTaskDetail &task, QString period = "2024-03")
    {
        return PostingImport::materializeVoucherFromPosting(*db, task, period);
    }

    void clearBooks()
    {
        for (const char *table : {"local_vouchers", "local_voucher_entries", "local_bank_flows", "local_open_items",
                                  "local_posting_tasks", "local_company_subjects", "local_audit_logs", "local_fixed_assets",
                                  "local_flow_bookings"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
    }
};

TEST_F(PostingImportTest, ATaskGoesIntoTheBooksExactlyOnce)
{
    struct Case {
        const char *name;
        std::function<ImportPostingResult()> imports; // the last import's result
        QString counts; // vouchers/lines/flows/items/assets
        bool created;
        QString message; // "#first" stands for the first voucher's row id
    };
    const PostingTaskDetail task = payrollTask("P-1", taxId);
    const QString otherTaxId = QStringLiteral("91310000POSTING02");
    const PostingTaskDetail lateFeeTask = doneTask("P-1", taxId, {}, {flowHint("2024-03-20", 30, "税收滞纳金", true, "late_fee")});
    PostingTaskDetail openItemsTask = doneTask("P-1", taxId, {}, {flowHint("2024-03-20", 0, "代发工资", true, "payroll_net")});
    openItemsTask.openItems = {{"payroll_net", "2211001", "应付职工薪酬-工资", 3000, "2024-03", "三月工资"}};
    const Case cases[] = {
        {"imported twice",
         [&] {
             sync(task);
             return sync(task);
         },
         "2/6/2/1/1", false, "已入库（凭证已存在）"},
        {"imported again after all its vouchers went to the bin",
         [&] {
             sync(task);
             db->execute("UPDATE local_vouchers SET voided = 1, deleted_at = '2024-04-01T00:00:00.000'");
             return sync(task);
         },
         "4/12/2/1/1", true, "已入库：共 2 张，待核销流水 1 笔"},
        {"the same file under another task",
         [&] {
             PostingTaskCache::savePostingSourceFile(*db, "工资表.xlsx", "/att/工资表.xlsx", "P-1", taxId, "ABC", 0, 1);
             materialize(task);
             PostingTaskCache::savePostingSourceFile(*db, "工资表.xlsx", "/att/工资表 (1).xlsx", "P-2", taxId, " abc ", 0, 1);
             return materialize(payrollTask("P-2", taxId));
         },
         "2/6/2/1/1", false, "文件重复，已跳过入库（已有凭证 ##first）"},
        {"a bound cached task imported directly",
         [&] {
             PostingTaskCache::savePostingSourceFile(*db, "工资表.xlsx", "/att/工资表.xlsx", "P-1", taxId);
             materialize(task);
             return materialize(task);
         },
         "2/6/2/1/1", false, "已入库"},
        {"a direct import, then the task synced",
         [&] {
             materialize(task);
             return sync(task);
         },
         "2/6/2/1/1", false, "已入库"},
        {"a task whose group suffix looks like a pattern",
         [&] {
             sync(payrollTask("P_1", taxId));
             return sync(task); // "P-1" matches "P_1#A" only by LIKE
         },
         "4/12/4/2/1", true, "已入库：共 2 张，并生成 1 条待核销开放项，待核销流水 1 笔"},
        {"the same file under another company's task",
         [&] {
             PostingTaskCache::savePostingSourceFile(*db, "工资表.xlsx", "/att/工资表.xlsx", "P-1", taxId, "ABC", 0, 1);
             materialize(task);
             PostingTaskCache::savePostingSourceFile(*db, "工资表.xlsx", "/att/工资表 (1).xlsx", "P-2", otherTaxId, "abc", 0, 1);
             return materialize(payrollTask("P-2", otherTaxId));
         },
         "4/12/4/2/2", true, "已入库：共 2 张，并生成 1 条待核销开放项，待核销流水 1 笔，已登记固定资产 1 项"},
        {"a late fee without lines synced twice",
         [&] {
             sync(lateFeeTask);
             return sync(lateFeeTask);
         },
         "1/2/1/0/0", false, "已入库"},
        {"open items without lines or flows synced twice",
         [&] {
             sync(openItemsTask);
             return sync(openItemsTask);
         },
         "0/0/0/1/0", false, "已入库"},
    };
    for (const Case &c : cases) {
        clearBooks();
        const ImportPostingResult result = c.imports();
        const qint64 first = db->scalar("SELECT MIN(id) FROM local_vouchers WHERE posting_id LIKE 'P-1%'").toLongLong();
        EXPECT_EQ(counts(), c.counts) << c.name;
        EXPECT_EQ(result.created, c.created) << c.name;
        EXPECT_EQ(result.message, QString(c.message).replace("#first", QString::number(first))) << c.name;
    }
}

// A month's statement: wages and income tax accrued, a payment booked by a voucher of its own, and
// three flows written off after the import (the wages and the tax against the open items that the
// accruals leave, a late fee to expense). Then the task's vouchers are left, moved to the bin or
// deleted for good, and the task is synced again.
TEST_F(PostingImportTest, ATaskImportedAgainAfterItsVouchersWentIsBookedOnce)
{
    PostingTaskDetail task = postingCrashTask("P-1");
    task.bankFlows.push_back(crashTaskFlow({}, 30, "税收滞纳金", true, "late_fee"));
    const auto moveToBin = [&](qint64 id) { VoucherTrash::moveToTrash(*db, "会计", id); };
    struct Case {
        const char *name;
        std::function<void(qint64 voucherId)> whatBecameOfEachVoucher;
        ImportPostingResult again; // "voucherId" 1 stands for the task's first live voucher
    };
    const Case cases[] = {
        {"left", [](qint64) {}, {false, 1, "P-1", "已入库（凭证已存在）", 1}},
        {"moved to the bin", moveToBin, {true, 1, "P-1", "已入库：共 3 张", 3}},
        {"deleted for good",
         [&](qint64 id) {
             moveToBin(id);
             VoucherTrash::purge(*db, "会计", id);
         },
         {true, 1, "P-1", "已入库：共 3 张", 3}},
    };
    const QString live = QStringLiteral("(v.deleted_at IS NULL OR v.deleted_at = '')");
    const QString ownVouchers = QStringLiteral("v.posting_id IN ('P-1#A', 'P-1#B', 'P-1#BF1')");
    // The task's live vouchers with their lines, without their numbers.
    const auto liveVouchersOfTheTask = [&] {
        QStringList texts;
        for (const SqlRow &row : db->query("SELECT v.posting_id, v.date_record, group_concat(e.class_id || ' ' || e.class_side"
                                           " || ' ' || e.amount, '; ') AS lines FROM local_vouchers v JOIN local_voucher_entries e"
                                           " ON e.voucher_id = v.id WHERE " + ownVouchers + " AND " + live
                                           + " GROUP BY v.id ORDER BY v.id"))
            texts << row.text("posting_id") + " " + row.text("date_record") + " | " + row.text("lines");
        return texts;
    };
    for (const Case &c : cases) {
        clearBooks();
        ASSERT_EQ(sync(task).message, "已入库：共 3 张，并生成 2 条待核销开放项，待核销流水 3 笔，已自动核销 3 笔") << c.name;
        const QStringList vouchersOfTheTask = liveVouchersOfTheTask();
        ASSERT_EQ(vouchersOfTheTask.size(), 3);
        for (const SqlRow &row : db->query("SELECT id FROM local_vouchers v WHERE " + ownVouchers))
            c.whatBecameOfEachVoucher(row.integer("id"));

        ImportPostingResult again = sync(task);
        const qint64 firstLive = db->scalar("SELECT MIN(id) FROM local_vouchers v WHERE " + ownVouchers + " AND " + live).toLongLong();
        EXPECT_EQ(again.voucherId, firstLive) << c.name;
        again.voucherId = 1;
        EXPECT_EQ(again, c.again) << c.name;

        // One set of live vouchers of the task, as the first import made them.
        EXPECT_EQ(liveVouchersOfTheTask(), vouchersOfTheTask) << c.name;
        // Each statement line once, the booked one with the task's live voucher, each written off
        // once: by a live voucher of its own, the open items settled once.
        QStringList flows;
        for (const SqlRow &row : db->query("SELECT f.amount, f.resume, v.posting_id, v.resume AS summary, " + live
                                           + " AS live FROM local_bank_flows f LEFT JOIN local_vouchers v ON v.id = f.voucher_id"
                                             " ORDER BY f.id"))
            flows << row.text("amount") + " " + row.text("resume") + " -> " + row.text("posting_id") + " "
                         + row.text("summary") + (row.integer("live") == 1 ? "" : " (gone)");
        EXPECT_EQ(flows, (QStringList{"500.0 还款 -> P-1#BF1 三月工资", "3000.0 代发工资 ->  核销实发工资：代发工资",
                                      "45.0 缴个税 ->  核销个人所得税：缴个税", "30.0 税收滞纳金 ->  税费未明归属：税收滞纳金"}))
            << c.name;
        EXPECT_EQ(count("local_vouchers v", live + " AND COALESCE(posting_id, '') = ''"), 3) << c.name;
        EXPECT_EQ(count("local_open_items", "remaining = 0 AND status = 2"), 2) << c.name;
        // The bank moved by the statement's amounts once: 500 + 3000 + 45 + 30 out.
        double bank = 0;
        for (const SqlRow &row : db->query("SELECT e.class_side, e.amount FROM local_voucher_entries e JOIN local_vouchers v"
                                           " ON v.id = e.voucher_id WHERE substr(e.class_id, 1, 4) = '1002' AND " + live))
            bank += (row.integer("class_side") == 1 ? 1 : -1) * parseAmount(row.text("amount"));
        EXPECT_DOUBLE_EQ(bank, 3575) << c.name;
    }
}

// The statement above with a stamp duty as well, which the automatic write-off accrues before it
// pays it. The task's own vouchers and the write-off's are each left, moved to the bin or deleted for
// good (all moved to the bin first, as a user redoing the month does), the task is synced again,
// then what is still in the bin is restored or not. At every point each statement line is booked at
// most once by live vouchers, a flow is linked to a live voucher exactly when its line is booked, and
// an open item is settled only by live write-offs; once nothing in the bin may come back, each line
// is booked once. The task's old vouchers do not come back beside its new ones, nor an old write-off
// beside the one that booked its line again: the refusals name those.
TEST_F(PostingImportTest, NeitherTheBinNorAPurgeBooksAStatementLineTwiceOrNever)
{
    PostingTaskDetail task = postingCrashTask("P-1");
    task.bankFlows.push_back(crashTaskFlow({}, 30, "税收滞纳金", true, "late_fee"));
    task.bankFlows.push_back(crashTaskFlow({}, 50, "印花税", true, "stamp"));
    const QStringList statement = {"500.00", "3000.00", "45.00", "30.00", "50.00"};
    const QString taskVouchers = "posting_id IN ('P-1#A', 'P-1#B', 'P-1#BF1')";
    const QString liveWriteOffs = "v.voided = 0 AND COALESCE(v.posting_id, '') = ''";
    enum Fate { left, binned, purged };
    const char *const fateNames[] = {"left", "in the bin", "purged"};

    const auto amountOf = [](const SqlRow &row) { return QString::number(parseAmount(row.text("amount")), 'f', 2); };
    const auto checkBooks = [&](const QString &point, bool nothingMayComeBack) {
        SCOPED_TRACE(point.toStdString());
        // The bank lines of live vouchers: the statement's payments, each at most once.
        QMap<QString, int> booked;
        double bank = 0;
        for (const SqlRow &row : db->query("SELECT e.class_side, e.amount FROM local_voucher_entries e JOIN local_vouchers v"
                                           " ON v.id = e.voucher_id WHERE substr(e.class_id, 1, 4) = '1002' AND v.voided = 0")) {
            EXPECT_EQ(row.integer("class_side"), 1);
            EXPECT_TRUE(statement.contains(amountOf(row))) << qPrintable(amountOf(row));
            EXPECT_EQ(++booked[amountOf(row)], 1) << qPrintable(amountOf(row));
            bank += parseAmount(row.text("amount"));
        }
        if (nothingMayComeBack) {
            EXPECT_EQ(booked.keys(), QStringList({"30.00", "3000.00", "45.00", "50.00", "500.00"}));
            EXPECT_DOUBLE_EQ(bank, 3625);
            // The stamp duty paid was accrued by a live voucher.
            double stampPayable = 0;
            for (const SqlRow &row : db->query("SELECT e.class_side, e.amount FROM local_voucher_entries e JOIN local_vouchers v"
                                               " ON v.id = e.voucher_id WHERE e.class_id = '2221016' AND v.voided = 0"))
                stampPayable += (row.integer("class_side") == 1 ? 1 : -1) * parseAmount(row.text("amount"));
            EXPECT_DOUBLE_EQ(stampPayable, 0);
        }
        // A flow is the line's booking: linked to a live voucher when the line is booked, else waiting.
        for (const SqlRow &row : db->query("SELECT f.amount, f.voucher_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM local_vouchers v"
                                           " WHERE v.id = f.voucher_id) AS dangling, EXISTS (SELECT 1 FROM local_vouchers v"
                                           " WHERE v.id = f.voucher_id AND v.voided = 0) AS linked_live FROM local_bank_flows f")) {
            EXPECT_EQ(row.integer("dangling"), 0) << qPrintable(amountOf(row));
            EXPECT_EQ(row.integer("linked_live") == 1, booked.contains(amountOf(row))) << qPrintable(amountOf(row));
        }
        // What an item has had paid, its live write-offs paid.
        for (const SqlRow &item : db->query("SELECT * FROM local_open_items")) {
            double paid = 0;
            for (const SqlRow &row : db->query("SELECT e.amount FROM local_voucher_entries e JOIN local_vouchers v ON v.id = e.voucher_id"
                                               " WHERE e.class_id = ? AND e.class_side = 0 AND v.resume LIKE '核销%' AND "
                                                   + liveWriteOffs,
                                               {item.text("class_id")}))
                paid += parseAmount(row.text("amount"));
            EXPECT_DOUBLE_EQ(item.real("amount") - item.real("remaining"), paid) << qPrintable(item.text("item_type"));
        }
    };
    const auto ids = [&](const QString &where) {
        std::vector<qint64> found;
        for (const SqlRow &row : db->query("SELECT id FROM local_vouchers WHERE " + where + " ORDER BY id"))
            found.push_back(row.integer("id"));
        return found;
    };

    for (const Fate taskFate : {left, binned, purged}) {
        for (const Fate writeOffFate : {left, binned, purged}) {
            SCOPED_TRACE(std::string("the task's vouchers ") + fateNames[taskFate] + ", the write-off's " + fateNames[writeOffFate]);
            clearBooks();
            ASSERT_EQ(sync(task).message, "已入库：共 3 张，并生成 2 条待核销开放项，待核销流水 4 笔，已自动核销 4 笔");
            checkBooks("imported", true);
            std::vector<qint64> going;
            for (const auto &[fate, where] :
                 {std::pair{taskFate, taskVouchers}, std::pair{writeOffFate, QString("COALESCE(posting_id, '') = ''")}}) {
                for (const qint64 id : fate == left ? std::vector<qint64>{} : ids(where)) {
                    VoucherTrash::moveToTrash(*db, "会计", id);
                    if (fate == purged)
                        going.push_back(id);
                }
            }
            for (const qint64 id : going)
                VoucherTrash::purge(*db, "会计", id);
            checkBooks("after the bin", false);

            sync(task);
            checkBooks("synced again, nothing restored", writeOffFate != binned);
            // Then each voucher in the bin restored, where allowed.
            QStringList newVouchers;
            for (const SqlRow &row : db->query("SELECT voucher_no FROM local_vouchers WHERE voided = 0 AND " + taskVouchers
                                               + " ORDER BY voucher_no"))
                newVouchers << "记-" + row.text("voucher_no");
            for (const qint64 id : ids("voided = 1 AND deleted_at != ''")) {
                const bool ofTheTask = db->scalar("SELECT posting_id FROM local_vouchers WHERE id = ?", {id}).toString() != "";
                QString refusal;
                try {
                    VoucherTrash::restore(*db, "会计", id);
                } catch (const UserError &error) {
                    refusal = error.message();
                }
                // The write-off that the sync's run made meanwhile books the old one's line; the stamp
                // duty's accrual books no line and comes back.
                const bool booksALine =
                    db->queryOne("SELECT 1 FROM local_voucher_entries WHERE voucher_id = ? AND class_id LIKE '1002%'", {id})
                        .has_value();
                if (ofTheTask)
                    EXPECT_EQ(refusal, QString("该凭证所属的智能分录已重新入库为 " + newVouchers.join("、")
                                               + "，恢复将重复记账；如需恢复，请先将这些凭证移入回收站"));
                else if (!booksALine)
                    EXPECT_EQ(refusal, "");
                else
                    EXPECT_TRUE(refusal.startsWith("银行流水「") && refusal.endsWith(" 入账，恢复将重复记账"))
                        << qPrintable(refusal);
            }
            checkBooks("the bin restored", true);
        }
    }
}

// The task's payment written off by hand while the task's vouchers were gone: imported again, the
// task leaves out the group that would book the payment a second time and says which voucher books it.
TEST_F(PostingImportTest, AnImportAgainLeavesOutTheGroupOfALineALiveVoucherBooks)
{
    const PostingTaskDetail task = postingCrashTask("P-1");
    sync(task); // 记-1 to 记-3, the write-offs' 记-4 and 记-5
    for (const SqlRow &row : db->query("SELECT id FROM local_vouchers WHERE posting_id LIKE 'P-1#%' ORDER BY id")) {
        VoucherTrash::moveToTrash(*db, "会计", row.integer("id"));
        VoucherTrash::purge(*db, "会计", row.integer("id"));
    }
    const qint64 owed = db->insert("local_open_items", {{"tax_id", task.taxId}, {"item_type", "other_tax"}, {"class_id", "2241"},
                                                        {"class_name", "其他应付款"}, {"amount", 500}, {"remaining", 500},
                                                        {"period", "2024-03"}, {"status", 0}, {"created_at", "now"},
                                                        {"updated_at", "now"}});
    const SqlRow payment = *db->queryOne("SELECT * FROM local_bank_flows WHERE amount = 500");
    EXPECT_TRUE(payment.isNull("voucher_id"));
    BankFlows::writeOffBankFlow(*db, BankFlowItem::fromRow(payment.toMap()),
                                OpenItem::fromRow(db->queryOne("SELECT * FROM local_open_items WHERE id = ?", {owed})->toMap()));

    EXPECT_EQ(sync(task).message, "已入库：共 2 张；流水 还款 500.00 已由 记-6 入账，未重复入账（分组 BF1 未生成凭证）");
    EXPECT_EQ(count("local_vouchers", "posting_id LIKE 'P-1#%'"), 2);
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM local_voucher_entries e JOIN local_vouchers v ON v.id = e.voucher_id"
                         " WHERE v.voided = 0 AND e.class_id LIKE '1002%' AND e.class_side = 1 AND CAST(e.amount AS REAL) = 500")
                  .toLongLong(),
              1);
    EXPECT_EQ(db->scalar("SELECT v.voucher_no FROM local_bank_flows f JOIN local_vouchers v ON v.id = f.voucher_id"
                         " WHERE f.amount = 500").toLongLong(),
              6);
}

// A voucher of the task comes back from the bin beside the vouchers of its own import, not beside
// those of another import, earlier or later, of any group, even when both imports wrote their vouchers
// within one timestamp.
TEST_F(PostingImportTest, ATasksVoucherComesBackOnlyBesideItsOwnImport)
{
    for (const bool oneTimestamp : {false, true}) {
        SCOPED_TRACE(oneTimestamp ? "within one timestamp" : "at two times");
        clearBooks();
        const PostingTaskDetail task = postingCrashTask("P-1");
        const auto restore = [&](qint64 id) {
            try {
                VoucherTrash::restore(*db, "会计", id);
            } catch (const UserError &error) {
                return error.message();
            }
            return QString();
        };
        const auto refusal = [](const QString &names) -> QString {
            return "该凭证所属的智能分录已重新入库为 " + names + "，恢复将重复记账；如需恢复，请先将这些凭证移入回收站";
        };
        const auto taskVoucher = [&](int number) {
            return db->scalar("SELECT id FROM local_vouchers WHERE voucher_no = ? AND posting_id LIKE 'P-1#%'", {number}).toLongLong();
        };
        sync(task); // 记-1 to 记-3, with the write-offs' 记-4 and 记-5
        VoucherTrash::moveToTrash(*db, "会计", taskVoucher(1));
        EXPECT_EQ(restore(taskVoucher(1)), "");
        for (int number : {1, 2, 3})
            VoucherTrash::moveToTrash(*db, "会计", taskVoucher(number));
        sync(task); // 记-6 to 记-8
        if (oneTimestamp)
            db->execute("UPDATE local_vouchers SET created_at = '2024-04-01T10:00:00.000'");
        VoucherTrash::moveToTrash(*db, "会计", taskVoucher(6));
        EXPECT_EQ(restore(taskVoucher(2)), refusal("记-7、记-8")); // another group, of the later import
        EXPECT_EQ(restore(taskVoucher(1)), refusal("记-7、记-8"));
        for (int number : {7, 8})
            VoucherTrash::moveToTrash(*db, "会计", taskVoucher(number));
        for (int number : {1, 2, 3})
            EXPECT_EQ(restore(taskVoucher(number)), "") << number;
        EXPECT_EQ(restore(taskVoucher(6)), refusal("记-1、记-2、记-3")); // of the earlier import
    }
}

TEST_F(PostingImportTest, TwoImportsOfOneTaskStartedTogetherMakeOneSet)
{
    LocalLedger ledger(dir.filePath("support"));
    await(ledger.bindOwner(2));
    const PostingTaskDetail task = payrollTask("P-1", taxId);
    // The posting screen and the bridge, both before either has finished.
    QCoro::Task<std::optional<ImportPostingResult>> fromBridge = ledger.syncPostingTask(task, QStringLiteral("某某公司"), "2024-03");
    QCoro::Task<ImportPostingResult> fromScreen = ledger.materializeVoucherFromPosting(task, "2024-03");
    const std::optional<ImportPostingResult> first = await(std::move(fromBridge));
    const ImportPostingResult second = await(std::move(fromScreen));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->created);
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.voucherId, first->voucherId);
    await(ledger.closeDatabase());
    db = openLedgerDatabase(ledger.databaseFilePath());
    EXPECT_EQ(counts(), "2/6/2/1/1");
    EXPECT_EQ(count("local_companies", "company_name = '某某公司'"), 1); // a company new to this desktop is added
}

TEST_F(PostingImportTest, GroupsBecomeVouchersNumberedPastTheBin)
{
    LedgerFixture books(*db, taxId);
    for (int i = 1; i <= 5; ++i)
        books.voucher("2024-03", "旧凭证", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")},
                      i == 5 ? LedgerFixture::State::trashed : LedgerFixture::State::live);
    PostingTaskDetail task = doneTask("P-G", taxId,
                                      {line("6001", "主营业务收入", 1, "100.00", "销售", "2024-03-10", "A"),
                                       line("1122", "应收账款", 0, "100.00", "", "", " A "),
                                       line("5602", "管理费用", 0, "50", "办公费", "", ""),
                                       line("1001", "库存现金", 1, "50", "", "", "  "),
                                       line("1002001", "银行存款-工商银行", 0, "1,000.00", "收款", "2024-03-20", "B"),
                                       line("1122", "应收账款", 1, "1,000.00", "收款", "", "B")});
    task.summary = "三月账单";
    const ImportPostingResult result = materialize(task);
    EXPECT_EQ(result, (ImportPostingResult{true, result.voucherId, "P-G", "已入库：共 3 张", 3}));
    EXPECT_EQ(vouchers().mid(5), (QStringList{
        "记-6 2024-03-10 P-G#A 销售 | 1122 0 100.00 销售; 6001 1 100.00 销售",
        "记-7 2024-03-10 P-G 办公费 | 5602 0 50 办公费; 1001 1 50 办公费",
        "记-8 2024-03-20 P-G#B 收款 | 1002001 0 1,000.00 收款; 1122 1 1,000.00 收款"}));
    EXPECT_EQ(db->scalar("SELECT voucher_no FROM local_vouchers WHERE id = ?", {result.voucherId}).toLongLong(), 6);

    // One voucher: its label; the amount text stays as the task gave it.
    const ImportPostingResult single =
        materialize(doneTask("P-S", taxId, {line("5602", "管理费用", 0, "1,000.00"), line("1001", "库存现金", 1, "1000")}));
    EXPECT_EQ(single.message, "已入库：记-9");
    EXPECT_EQ(single.count, 1);
    // A voucher without a summary of its own takes the task's first line, else "智能分录".
    EXPECT_EQ(vouchers().last(), "记-9 2024-03-31 P-S 智能分录 | 5602 0 1,000.00 智能分录; 1001 1 1000 智能分录");
}

TEST_F(PostingImportTest, BookPeriodAndDates)
{
    const QString now = LocalLedger::defaultPeriod();
    struct Case {
        QString requested;
        std::vector<PostingEntry> entries;
        QString period;
        QString date;
    };
    const Case cases[] = {
        {"2024/3", {line("5602", "", 0, "1", "", "2024-05-31"), line("1001", "", 1, "1")}, "2024-03", "2024-03-31"},
        {"三月", {line("5602", "", 0, "1", "", "2024-05-31"), line("1001", "", 1, "1")}, now,
         LocalLedger::dateForAccountingPeriod("2024-05-31", now)},
        {"", {line("5602", "", 0, "1", "", " 2024-05-31 "), line("1001", "", 1, "1")}, "2024-05", "2024-05-31"},
        {"2024-02", {line("5602", "", 0, "1", "", "2024-03-31"), line("1001", "", 1, "1")}, "2024-02", "2024-02-29"},
        {"2024-05", {line("5602", "", 0, "1", "", "2024-05", "G"), line("1001", "", 1, "1", "", "", "G")}, "2024-05",
         "2024-05-01"},
        {"2024-05", {line("5602", "", 0, "1"), line("1001", "", 1, "1")}, "2024-05", "2024-05-31"},
        {"", {line("5602", "", 0, "1", "", "2024-06"), line("1001", "", 1, "1")}, "2024-06", "2024-06-30"},
    };
    for (const Case &c : cases) {
        clearBooks();
        materialize(doneTask("P-D", taxId, c.entries), c.requested);
        const SqlRow voucher = *db->queryOne("SELECT period, date_record FROM local_vouchers");
        EXPECT_EQ(voucher.text("period"), c.period) << qPrintable(c.requested);
        EXPECT_EQ(voucher.text("date_record"), c.date) << qPrintable(c.requested);
    }
}

TEST_F(PostingImportTest, OutcomesThatImportNothing)
{
    PostingTaskDetail noTax = payrollTask("P-1", " ");
    EXPECT_EQ(sync(noTax), (ImportPostingResult{false, 0, "P-1", "缺少税号，无法入库", 1}));
    EXPECT_EQ(count("local_posting_tasks"), 0);
    // Imported directly, the same: nothing under a blank company, the trial balance neither.
    EXPECT_EQ(materialize(noTax), (ImportPostingResult{false, 0, "P-1", "缺少税号，无法入库", 1}));
    PostingTaskDetail noTaxBalances = doneTask("P-OB", "", {line("1001", "库存现金", 0, "100"), line("2202", "应付账款", 1, "100")});
    noTaxBalances.bizType = "期初余额";
    EXPECT_EQ(materialize(noTaxBalances), (ImportPostingResult{false, 0, "P-OB", "缺少税号，无法入库", 1}));
    EXPECT_EQ(counts(), "0/0/0/0/0");
    EXPECT_EQ(count("local_opening_balances") + count("local_posting_tasks") + count("local_company_subjects"), 0);

    PostingTaskDetail noId = doneTask("", taxId, {});
    EXPECT_EQ(PostingImport::syncPostingTask(*db, noId, std::nullopt, "2024-03"), std::nullopt);
    noId.id = 42; // known by its number
    EXPECT_EQ(sync(noId), (ImportPostingResult{false, 0, "42", "成功但无分录/待核销流水", 1}));

    PostingTaskDetail failed = payrollTask("P-F", taxId);
    failed.status = 3;
    EXPECT_EQ(sync(failed), (ImportPostingResult{false, 0, "P-F", "任务未成功，仅缓存状态", 1}));
    EXPECT_EQ(count("local_posting_tasks", "posting_id = 'P-F' AND status = 3"), 1);
    EXPECT_EQ(materialize(failed), (ImportPostingResult{false, 0, "P-F", "仅成功且含分录/待核销流水的任务可入库", 1}));

    const PostingTaskDetail empty = doneTask("P-E", taxId, {});
    EXPECT_EQ(sync(empty), (ImportPostingResult{false, 0, "P-E", "成功但无分录/待核销流水", 1}));
    EXPECT_EQ(count("local_posting_tasks", "posting_id = 'P-E'"), 0);

    // A trial balance becomes opening balances, also when it carries bank flows.
    PostingTaskDetail balances = doneTask("P-O", taxId, {line("1001", "库存现金", 0, "100"), line("2202", "应付账款", 1, "40")},
                                          {flowHint("2024-03-20", 10, "x")});
    balances.bizType = "期初余额";
    EXPECT_EQ(sync(balances), (ImportPostingResult{false, 0, "P-O", "已写入 2 条期初余额（未生成凭证）", 1}));
    EXPECT_EQ(count("local_opening_balances", "as_of_period = '2024-03'"), 2);
    EXPECT_EQ(count("local_vouchers") + count("local_bank_flows"), 0);
}

TEST_F(PostingImportTest, FlowsOnlyAreWrittenOffAfterTheCommit)
{
    // Wages accrued before, paid by a flow of this task.
    db->execute("INSERT INTO local_open_items (tax_id, item_type, class_id, class_name, amount, remaining, period,"
                " expect_pay_period, created_at, updated_at) VALUES (?, 'payroll_net', '2211001', '应付职工薪酬-工资',"
                " 3000, 3000, '2024-02', '2024-03', 'x', 'x')",
                {taxId});
    const ImportPostingResult result = sync(doneTask("P-W", taxId, {}, {flowHint("", 3000, "代发工资", true, "payroll_net")}));
    EXPECT_EQ(result, (ImportPostingResult{true, 0, "P-W", "已入库：无直接入账分录，待核销流水 1 笔，已自动核销 1 笔", 0}));
    EXPECT_EQ(vouchers(), QStringList{"记-1 2024-03-31  核销实发工资：代发工资 | 2211001 0 3000.00 核销实发工资：代发工资; "
                                      "1002 1 3000.00 核销实发工资：代发工资"});
    EXPECT_EQ(db->scalar("SELECT trade_date FROM local_bank_flows").toString(), "2024-03-31"); // the task date
}

TEST_F(PostingImportTest, AssetsAreRegisteredWithTheVouchersOnce)
{
    const ImportPostingResult first = sync(payrollTask("P-1", taxId));
    EXPECT_EQ(first.message, "已入库：共 2 张，并生成 1 条待核销开放项，待核销流水 1 笔，已登记固定资产 1 项");
    const SqlRow asset = *db->queryOne("SELECT * FROM local_fixed_assets");
    EXPECT_EQ(QStringList({asset.text("asset_no"), asset.text("name"), asset.text("category_id"), asset.text("useful_years"),
                           asset.text("original_value"), asset.text("start_use_date"), asset.text("expense_class_id"),
                           asset.text("remark")})
                  .join(' '),
              QStringLiteral("DZ-0001 购入笔记本电脑 electronics 3 5000.0 2024-03-31 5602 智能分录:P-1 凭证#%1 购入笔记本电脑")
                  .arg(first.voucherId));

    // Killed after the commit, before the assets: the next import of the task finds its vouchers
    // and registers what is missing.
    db->execute("DELETE FROM local_fixed_assets");
    db->execute("DELETE FROM local_company_subjects");
    EXPECT_EQ(sync(payrollTask("P-1", taxId)).message, "已入库（凭证已存在）");
    EXPECT_EQ(counts(), "2/6/2/1/1");
    EXPECT_EQ(count("local_company_subjects", "class_id = '1002001'"), 1);

    // A refusal of the register is told, and the vouchers stay.
    PostingTaskDetail refused = doneTask("P-Z", taxId, {line("5602", "", 0, "1"), line("1001", "", 1, "1")});
    refused.fixedAssets = {{"赠送设备", "machine", 0, 0, "1601", "固定资产", ""}};
    EXPECT_EQ(sync(refused).message, "已入库：记-3，固定资产登记失败：原值必须大于 0");
    EXPECT_EQ(count("local_vouchers", "posting_id = 'P-Z'"), 1);

    // The asset of a task whose id begins with this one's ("P-10" of "P-1") does not stand for its own.
    db->execute("DELETE FROM local_fixed_assets");
    PostingTaskDetail server = doneTask("P-10", taxId, {line("1601", "固定资产", 0, "20000"), line("1002", "银行存款", 1, "20000")});
    server.fixedAssets = {{"服务器", "electronics", 20000, 3, "1601", "固定资产", "购入服务器"}};
    sync(server);
    EXPECT_EQ(sync(payrollTask("P-1", taxId)).message, "已入库（凭证已存在）");
    EXPECT_EQ(count("local_fixed_assets", "remark LIKE '智能分录:P-1 %' AND name = '购入笔记本电脑'"), 1);
}

TEST_F(PostingImportTest, TheResultAndTheCacheNameVouchersByRowId)
{
    LedgerFixture books(*db, taxId);
    books.voucher("2023-12", "别的月份", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    PostingTaskCache::savePostingSourceFile(*db, "单据.pdf", "/att/单据.pdf", "P-R", taxId);
    const ImportPostingResult result =
        materialize(doneTask("P-R", taxId, {line("5602", "管理费用", 0, "10"), line("1001", "库存现金", 1, "10")}));
    EXPECT_EQ(result.voucherId, db->scalar("SELECT id FROM local_vouchers WHERE posting_id = 'P-R'").toLongLong());
    EXPECT_NE(result.voucherId, 1); // its number is 1, its row id is not
    EXPECT_EQ(PostingTaskCache::localVoucherIdOf(*db, "P-R"), result.voucherId);
    // The archived source file is the voucher's attachment.
    const SqlRow voucher = *db->queryOne("SELECT attachment_path, attachment_name FROM local_vouchers WHERE id = ?",
                                         {result.voucherId});
    EXPECT_EQ(voucher.text("attachment_path"), "/att/单据.pdf");
    EXPECT_EQ(voucher.text("attachment_name"), "单据.pdf");
}

} // namespace
