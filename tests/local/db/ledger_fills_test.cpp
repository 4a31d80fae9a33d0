#include "local/bank_flows/bank_flow_records.h"
#include "local/bank_flows/bank_flow_write_off.h"
#include "local/db/ledger_schema.h"
#include "local/db/sql_error.h"
#include "local/posting/posting_import.h"
#include "local/trash/voucher_trash.h"
#include "util/user_error.h"

#include "local/posting/posting_fixture.h"
#include "support/previous_format_books.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

// Books the build before the flow bookings left (file format step 20), each with one history that
// build allowed, opened by this build, straight or after the first build of step 21 filled them (and
// took steps of its own): right after the upgrade and after each later step, every statement line is
// booked once by live vouchers, linked exactly when they book all of it, and each open item owes what
// live write-offs leave; what the bin, the restore, the purge and a write-off by hand do next is what
// they do on books this build wrote.
namespace {

// Books of this build's layout taken back to step 21, as that step left them: what the later steps
// added goes with the number.
void takeBackToStep21(SqliteDatabase &db)
{
    db.exec("DROP TABLE local_open_item_payments");
    db.setUserVersion(21);
}

using Names = QMap<QString, qint64>;

// A payment booked by its task's own voucher.
const PreviousFormatBooks::Line previousPaymentLine{QStringLiteral("支付货款"), 500, QStringLiteral("BF1")};
const QString previousPaymentTask = QStringLiteral("P-1");

// The books after the upgrade, driven as the screens drive them.
class UpgradedBooks {
public:
    UpgradedBooks(std::unique_ptr<SqliteDatabase> db, QString taxId, Names names)
        : _db(std::move(db)), _taxId(std::move(taxId)), _names(std::move(names))
    {
        _db->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    SqliteDatabase &db() { return *_db; }
    const QString &taxId() const { return _taxId; }
    const Names &names() const { return _names; }

    QString bin(const QString &voucher)
    {
        return outcome([&] { VoucherTrash::moveToTrash(*_db, "会计", _names.value(voucher)); });
    }
    QString restore(const QString &voucher)
    {
        return outcome([&] { VoucherTrash::restore(*_db, "会计", _names.value(voucher)); });
    }
    QString purge(const QString &voucher)
    {
        return outcome([&] { VoucherTrash::purge(*_db, "会计", _names.value(voucher)); });
    }
    QString byHand(const QString &flowResume, const QString &itemType, std::optional<double> amount = std::nullopt)
    {
        const qint64 flowId = _db->scalar("SELECT id FROM local_bank_flows WHERE resume = ?", {flowResume}).toLongLong();
        const qint64 itemId = _db->scalar("SELECT id FROM local_open_items WHERE item_type = ?", {itemType}).toLongLong();
        return outcome([&] { BankFlows::writeOffBankFlow(*_db, *BankFlows::getBankFlow(*_db, flowId), *BankFlows::getOpenItem(*_db, itemId), amount); });
    }

    // The payment's task once more, as the server sends it, by this build's import.
    QString importPaymentTask()
    {
        const PostingTaskDetail task = doneTask(
            previousPaymentTask, _taxId,
            {line("2241", "其他应付款", 0, "500.00", "支付货款", "2024-03-10", "BF1"),
             line("1002001", "银行存款-工行", 1, "500.00", "支付货款", "2024-03-10", "BF1")},
            {flowHint("2024-03-10", 500, "支付货款", false, {}, "BF1")});
        const std::optional<ImportPostingResult> result = PostingImport::syncPostingTask(*_db, task, std::nullopt, "2024-03");
        return result && result->created ? QStringLiteral("ok") : result ? result->message : QStringLiteral("(none)");
    }

    // Each flow as the bank flow screen lists it, then what each item owes.
    QString picture()
    {
        QStringList parts;
        for (const BankFlowItem &flow : BankFlows::listBankFlows(*_db, _taxId, {}))
            parts << flow.resume + (flow.isLinked() ? QStringLiteral(" 已核销") : QStringLiteral(" 待核销 ") + QString::number(flow.unbooked.value_or(-1), 'f', 2));
        for (const SqlRow &item : _db->query("SELECT item_type, remaining FROM local_open_items ORDER BY id"))
            parts << item.text("item_type") + QStringLiteral(" 欠 ") + QString::number(item.real("remaining"), 'f', 2);
        return parts.join(" | ");
    }

private:
    static QString outcome(const std::function<void()> &act)
    {
        try {
            act();
            return "ok";
        } catch (const UserError &error) {
            return error.message();
        }
    }

    std::unique_ptr<SqliteDatabase> _db;
    QString _taxId;
    Names _names;
};

struct LaterStep {
    std::function<QString(UpgradedBooks &)> act;
    QString outcome; // "ok", or how the refusal begins
    QString picture;
};

struct UpgradeCase {
    const char *name;
    std::function<void(PreviousFormatBooks &, Names &)> history;
    QString pictureAfterUpgrade;
    std::vector<LaterStep> later;
    // Steps the first build of step 21 took on the books its fill left, before this build opens them
    // (each with what it said and showed). A case with them is one of the books that build left; one
    // without is checked both ways: the same books, brought to step 21 by that build, come out of the
    // completion of its fill as this build's own fill leaves them.
    std::vector<LaterStep> firstBuildSteps;
};

// An import, the same task imported again over its binned set (V1 the first set's voucher, V2 the new one).
void importedAgainOverTheBin(PreviousFormatBooks &books, Names &names)
{
    books.addItem("cit", "2221005", 500);
    names["V1"] = books.importTask(previousPaymentTask, {previousPaymentLine}).at(0);
    books.bin(names["V1"]);
    names["V2"] = books.importTask(previousPaymentTask, {previousPaymentLine}).at(0);
}

// A tax payment waiting for its write-off, and the taxes it pays.
void taxPaymentWaiting(PreviousFormatBooks &books, double amount)
{
    books.addItem("iit", "2221011", 300);
    books.addItem("vat", "2221002", 600);
    books.addItem("surcharge", "2221012", 100);
    books.importTask("P-2", {{QStringLiteral("缴纳税费"), amount, {}}});
}

qint64 previousItemOf(PreviousFormatBooks &books, const char *type)
{
    return books.db().scalar("SELECT id FROM local_open_items WHERE item_type = ?", {QString::fromLatin1(type)}).toLongLong();
}

// A tax payment of 1000.00 split by the automatic run (the rest R booked for 300.00), whose vat
// write-off was then purged.
void restBookedAfterAPurgedWriteOff(PreviousFormatBooks &books, Names &names)
{
    taxPaymentWaiting(books, 1000);
    const qint64 flow = books.flowOf("缴纳税费");
    names["W-vat"] = books.writeOff(flow, previousItemOf(books, "vat"), 600, false);
    names["W-surcharge"] = books.writeOff(flow, previousItemOf(books, "surcharge"), 100, false);
    names["R"] = books.bookRest(flow, 300);
    books.bin(names["W-vat"]);
    books.purge(names["W-vat"]);
}

// The first build of step 21 deleted a flow's row alone, recording nothing of its line.
QString deleteFlowRowAlone(UpgradedBooks &books, const QString &resume)
{
    books.db().execute("DELETE FROM local_bank_flows WHERE resume = ?", {resume});
    return QStringLiteral("ok");
}

const std::vector<UpgradeCase> &upgradeCases()
{
    static const std::vector<UpgradeCase> cases = {
        {"imported again over the bin, then the first set restored",
         importedAgainOverTheBin,
         "支付货款 已核销 | cit 欠 500.00",
         {
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "该凭证所属的智能分录已重新入库为", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.bin("V2"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "ok", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit"); }, "该流水已关联凭证", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit", 500); }, "该流水已关联凭证", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.restore("V2"); }, "该凭证所属的智能分录已重新入库为", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.purge("V2"); }, "ok", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.bin("V1"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
         }},
        {"the first set restored by the older build after the new one went to the bin",
         [](PreviousFormatBooks &books, Names &names) {
             importedAgainOverTheBin(books, names);
             books.bin(names["V2"]);
             ASSERT_TRUE(books.restore(names["V1"]));
         },
         "支付货款 已核销 | cit 欠 500.00",
         {
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit", 500); }, "该流水已关联凭证", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.bin("V1"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.restore("V2"); }, "ok", "支付货款 已核销 | cit 欠 500.00"},
         }},
        {"both sets in the bin, the task imported again by this build",
         [](PreviousFormatBooks &books, Names &names) {
             importedAgainOverTheBin(books, names);
             books.bin(names["V2"]);
         },
         "支付货款 待核销 500.00 | cit 欠 500.00",
         {
             {[](UpgradedBooks &b) { return b.importPaymentTask(); }, "ok", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "该凭证所属的智能分录已重新入库为", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit", 500); }, "该流水已关联凭证", "支付货款 已核销 | cit 欠 500.00"},
         }},
        {"a flow linked to its group's voucher in the bin",
         [](PreviousFormatBooks &books, Names &names) {
             books.addItem("cit", "2221005", 500);
             names["V1"] = books.importTask(previousPaymentTask, {previousPaymentLine}).at(0);
             books.bin(names["V1"]);
         },
         "支付货款 待核销 500.00 | cit 欠 500.00",
         {
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "ok", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.bin("V1"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit"); }, "ok", "支付货款 已核销 | cit 欠 0.00"},
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "银行流水「支付货款 500.00」已由", "支付货款 已核销 | cit 欠 0.00"},
         }},
        {"a flow linked to the rest of an automatic write-off in the bin",
         [](PreviousFormatBooks &books, Names &names) {
             taxPaymentWaiting(books, 1000);
             const qint64 flow = books.flowOf("缴纳税费");
             names["W-vat"] = books.writeOff(flow, previousItemOf(books, "vat"), 600, false);
             names["W-surcharge"] = books.writeOff(flow, previousItemOf(books, "surcharge"), 100, false);
             names["R"] = books.bookRest(flow, 300);
             books.bin(names["R"]);
         },
         "缴纳税费 待核销 300.00 | iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 0.00",
         {
             {[](UpgradedBooks &b) { return b.bin("W-vat"); }, "ok", "缴纳税费 待核销 900.00 | iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 0.00"},
             {[](UpgradedBooks &b) { return b.restore("R"); }, "ok", "缴纳税费 待核销 600.00 | iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 0.00"},
             {[](UpgradedBooks &b) { return b.restore("W-vat"); }, "ok", "缴纳税费 已核销 | iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 0.00"},
             {[](UpgradedBooks &b) { return b.byHand("缴纳税费", "iit", 300); }, "该流水已关联凭证", "缴纳税费 已核销 | iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 0.00"},
         }},
        {"the rest of an automatic write-off, one of whose write-offs the older build purged",
         restBookedAfterAPurgedWriteOff,
         "缴纳税费 待核销 600.00 | iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 0.00",
         {
             {[](UpgradedBooks &b) { return b.byHand("缴纳税费", "vat"); }, "ok", "缴纳税费 已核销 | iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 0.00"},
             {[](UpgradedBooks &b) { return b.bin("R"); }, "ok", "缴纳税费 待核销 300.00 | iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 0.00"},
         }},
        {"a write-off in the bin, which the older build kept paid",
         [](PreviousFormatBooks &books, Names &names) {
             taxPaymentWaiting(books, 600);
             names["W"] = books.writeOff(books.flowOf("缴纳税费"), previousItemOf(books, "vat"), 600);
             books.bin(names["W"]);
         },
         "缴纳税费 待核销 600.00 | iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00",
         {
             {[](UpgradedBooks &b) { return b.restore("W"); }, "ok", "缴纳税费 已核销 | iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.bin("W"); }, "ok", "缴纳税费 待核销 600.00 | iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.purge("W"); }, "ok", "缴纳税费 待核销 600.00 | iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00"},
         }},
        {"a flow linked after a write-off of part of it",
         [](PreviousFormatBooks &books, Names &names) {
             taxPaymentWaiting(books, 1000);
             names["W-iit"] = books.writeOff(books.flowOf("缴纳税费"), previousItemOf(books, "iit"), 300);
         },
         "缴纳税费 待核销 700.00 | iit 欠 0.00 | vat 欠 600.00 | surcharge 欠 100.00",
         {
             {[](UpgradedBooks &b) { return b.byHand("缴纳税费", "vat"); }, "核销金额 700.00 超过待核销余额 600.00", "缴纳税费 待核销 700.00 | iit 欠 0.00 | vat 欠 600.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.byHand("缴纳税费", "vat", 600); }, "ok", "缴纳税费 待核销 100.00 | iit 欠 0.00 | vat 欠 0.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.byHand("缴纳税费", "surcharge"); }, "ok", "缴纳税费 已核销 | iit 欠 0.00 | vat 欠 0.00 | surcharge 欠 0.00"},
             {[](UpgradedBooks &b) { return b.bin("W-iit"); }, "ok", "缴纳税费 待核销 300.00 | iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 0.00"},
         }},
        {"a write-off of a flow deleted since, binned then purged",
         [](PreviousFormatBooks &books, Names &names) {
             taxPaymentWaiting(books, 600);
             names["W"] = books.writeOff(books.flowOf("缴纳税费"), previousItemOf(books, "vat"), 600);
             books.deleteFlow(books.flowOf("缴纳税费"));
         },
         "iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 100.00",
         {
             {[](UpgradedBooks &b) { return b.bin("W"); }, "ok", "iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.restore("W"); }, "ok", "iit 欠 300.00 | vat 欠 0.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.bin("W"); }, "ok", "iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.purge("W"); }, "ok", "iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00"},
         }},
        {"a write-off of a flow deleted since, binned by the older build, then purged",
         [](PreviousFormatBooks &books, Names &names) {
             taxPaymentWaiting(books, 600);
             names["W"] = books.writeOff(books.flowOf("缴纳税费"), previousItemOf(books, "vat"), 600);
             books.deleteFlow(books.flowOf("缴纳税费"));
             books.bin(names["W"]);
         },
         "iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00",
         {
             {[](UpgradedBooks &b) { return b.purge("W"); }, "ok", "iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00"},
         }},
        {"imported again over the bin; the first build of step 21 binned the new set and restored the first",
         importedAgainOverTheBin,
         "支付货款 已核销 | cit 欠 500.00",
         {
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit", 300); }, "该流水已关联凭证", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.bin("V1"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.restore("V2"); }, "ok", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "该凭证所属的智能分录已重新入库为", "支付货款 已核销 | cit 欠 500.00"},
         },
         // Its fill gave the first set's voucher no booking: brought back, it books the line unseen.
         {
             {[](UpgradedBooks &b) { return b.bin("V2"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
         }},
        {"the rest of an automatic write-off booked whole by the first build of step 21, which then binned a write-off of the run",
         restBookedAfterAPurgedWriteOff,
         "缴纳税费 待核销 600.00 | iit 欠 200.00 | vat 欠 600.00 | surcharge 欠 100.00",
         {
             {[](UpgradedBooks &b) { return b.byHand("缴纳税费", "vat"); }, "ok", "缴纳税费 已核销 | iit 欠 200.00 | vat 欠 0.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.restore("W-surcharge"); }, "银行流水「缴纳税费 1000.00」已由", "缴纳税费 已核销 | iit 欠 200.00 | vat 欠 0.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.bin("R"); }, "ok", "缴纳税费 待核销 300.00 | iit 欠 200.00 | vat 欠 0.00 | surcharge 欠 100.00"},
         },
         // Its fill booked the rest voucher for 900.00 where it credits 300.00: the line looked booked
         // in full, then (the surcharge's write-off binned) waiting for 100.00 alone.
         {
             {[](UpgradedBooks &b) { return b.bin("W-surcharge"); }, "ok", "缴纳税费 待核销 100.00 | iit 欠 300.00 | vat 欠 600.00 | surcharge 欠 100.00"},
             {[](UpgradedBooks &b) { return b.byHand("缴纳税费", "iit"); }, "ok", "缴纳税费 已核销 | iit 欠 200.00 | vat 欠 600.00 | surcharge 欠 100.00"},
         }},
        {"a flow the first build of step 21 deleted, written off by hand while its task's voucher was in the bin",
         [](PreviousFormatBooks &books, Names &names) {
             books.addItem("cit", "2221005", 500);
             names["V1"] = books.importTask(previousPaymentTask, {previousPaymentLine}).at(0);
             books.bin(names["V1"]);
         },
         "cit 欠 0.00",
         {
             // Nothing records the line's amount: with another voucher booking it, it may be all of it.
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "银行流水", "cit 欠 0.00"},
         },
         {
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "ok", "支付货款 已核销 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.bin("V1"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit"); }, "ok", "支付货款 已核销 | cit 欠 0.00"},
             {[](UpgradedBooks &b) { return deleteFlowRowAlone(b, "支付货款"); }, "ok", "cit 欠 0.00"},
         }},
        {"imported again over the bin; the first build of step 21 binned the new set and wrote the line off by hand",
         importedAgainOverTheBin,
         "支付货款 已核销 | cit 欠 0.00",
         {
             // The flow's first row names the group, its link and later row the write-off alone.
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "银行流水「支付货款 500.00」已由", "支付货款 已核销 | cit 欠 0.00"},
             {[](UpgradedBooks &b) { return b.restore("V2"); }, "银行流水「支付货款 500.00」已由", "支付货款 已核销 | cit 欠 0.00"},
         },
         {
             {[](UpgradedBooks &b) { return b.bin("V2"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit"); }, "ok", "支付货款 已核销 | cit 欠 0.00"},
         }},
        {"imported again over the bin; the first build of step 21 binned the new set, wrote the line off by hand and deleted its flow",
         importedAgainOverTheBin,
         "cit 欠 0.00",
         {
             {[](UpgradedBooks &b) { return b.restore("V1"); }, "银行流水", "cit 欠 0.00"},
             {[](UpgradedBooks &b) { return b.restore("V2"); }, "银行流水", "cit 欠 0.00"},
         },
         {
             {[](UpgradedBooks &b) { return b.bin("V2"); }, "ok", "支付货款 待核销 500.00 | cit 欠 500.00"},
             {[](UpgradedBooks &b) { return b.byHand("支付货款", "cit"); }, "ok", "支付货款 已核销 | cit 欠 0.00"},
             {[](UpgradedBooks &b) { return deleteFlowRowAlone(b, "支付货款"); }, "ok", "cit 欠 0.00"},
         }},
    };
    return cases;
}

// Runs the case's history on books of the previous format; with earlierFill, the first build of step
// 21 opens them first and takes its steps; then this build opens them.
UpgradedBooks booksAfterHistory(const UpgradeCase &upgrade, const QString &path, bool earlierFill)
{
    Names names;
    QString taxId;
    {
        PreviousFormatBooks books(path);
        upgrade.history(books, names);
        taxId = books.taxId();
    }
    if (earlierFill) {
        upgradeAsTheFirstBuildOfStep21Did(path);
        UpgradedBooks atStep21(openAsTheFirstBuildOfStep21(path), taxId, names);
        for (size_t i = 0; i < upgrade.firstBuildSteps.size(); ++i) {
            const LaterStep &step = upgrade.firstBuildSteps[i];
            const QString outcome = step.act(atStep21);
            EXPECT_TRUE(outcome.startsWith(step.outcome)) << "step " << i << " of the first build of step 21: " << qPrintable(outcome);
            EXPECT_EQ(atStep21.picture(), step.picture) << "after step " << i << " of the first build of step 21";
        }
    }
    return UpgradedBooks(openLedgerDatabase(path), taxId, names);
}

void checkUpgradeCase(const UpgradeCase &upgrade, bool earlierFill)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UpgradedBooks books = booksAfterHistory(upgrade, dir.filePath("ledger.db"), earlierFill);
    EXPECT_EQ(books.db().userVersion(), LedgerSchema::currentVersion);
    EXPECT_EQ(statementLineBreach(books.db(), books.taxId()), QString()) << "right after the upgrade";
    EXPECT_EQ(books.picture(), upgrade.pictureAfterUpgrade) << "right after the upgrade";
    for (size_t i = 0; i < upgrade.later.size(); ++i) {
        const LaterStep &step = upgrade.later[i];
        const QString outcome = step.act(books);
        EXPECT_TRUE(outcome.startsWith(step.outcome)) << "step " << i << ": " << qPrintable(outcome);
        EXPECT_EQ(statementLineBreach(books.db(), books.taxId()), QString()) << "after step " << i;
        EXPECT_EQ(books.picture(), step.picture) << "after step " << i;
    }
}

// Every row of the flows' bookings, the flows, the items and the vouchers.
QStringList flowBookingRows(SqliteDatabase &db)
{
    QStringList rows;
    for (const char *table : {"local_flow_bookings", "local_bank_flows", "local_open_items", "local_vouchers"})
        for (const SqlRow &row : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
            QStringList values;
            const QVariantMap columns = row.toMap();
            for (auto column = columns.begin(); column != columns.end(); ++column)
                values << column.key() + QLatin1Char('=') + column.value().toString();
            rows << QLatin1String(table) + QStringLiteral(": ") + values.join(QLatin1Char(' '));
        }
    return rows;
}

} // namespace

TEST(LedgerFillsTest, BooksOfThePreviousFormatKeepEveryLineBookedOnceFromTheUpgradeOn)
{
    for (const UpgradeCase &upgrade : upgradeCases()) {
        if (!upgrade.firstBuildSteps.empty())
            continue;
        SCOPED_TRACE(upgrade.name);
        checkUpgradeCase(upgrade, false);
    }
}

// The first build of step 21 filled the bookings of the same books with gaps: a write-off in the bin
// counted still, a write-off of a deleted flow without its booking, the first set of a task imported
// again over the bin without any, the rest of an automatic write-off booked beyond what its voucher
// credits, links left as the older build kept them. This build completes them once, to what its own
// fill makes of the books, also after that build's own steps on them.
TEST(LedgerFillsTest, BooksTheFirstBuildOfStep21UpgradedAreCompleted)
{
    for (const UpgradeCase &upgrade : upgradeCases()) {
        SCOPED_TRACE(upgrade.name);
        checkUpgradeCase(upgrade, true);
    }
}

// Books this build wrote at step 21, filled from the previous format (or completed once already) or
// written by its own steps since: the completion leaves them row for row as they are.
TEST(LedgerFillsTest, BooksThisBuildWroteAtStep21OpenUnchanged)
{
    for (const UpgradeCase &upgrade : upgradeCases()) {
        for (const bool earlierFill : {false, true}) {
            if (!earlierFill && !upgrade.firstBuildSteps.empty())
                continue;
            SCOPED_TRACE(upgrade.name);
            SCOPED_TRACE(earlierFill ? "completed" : "filled");
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath("ledger.db");
            std::optional<UpgradedBooks> books(booksAfterHistory(upgrade, path, earlierFill));
            const auto reopenAt21 = [&](const char *when) {
                const QStringList rows = flowBookingRows(books->db());
                const QString taxId = books->taxId();
                const Names names = books->names();
                takeBackToStep21(books->db());
                books.reset();
                books.emplace(openLedgerDatabase(path), taxId, names);
                EXPECT_EQ(books->db().userVersion(), LedgerSchema::currentVersion) << when;
                EXPECT_EQ(flowBookingRows(books->db()), rows) << when;
            };
            reopenAt21("opened");
            for (const LaterStep &step : upgrade.later)
                step.act(*books);
            reopenAt21("after this build's steps");
        }
    }
}

// A flow paid in full by three write-offs and linked to the first of them (written directly: the
// older build's own steps leave the link on the last): that link names a live voucher that books the
// line, so the upgrade keeps it, through this build's fill and through the completion of the first
// build of step 21's fill alike.
TEST(LedgerFillsTest, TheUpgradeKeepsALinkThatStillBooksTheLine)
{
    for (const bool earlierFill : {false, true}) {
        SCOPED_TRACE(earlierFill ? "completed" : "filled");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("ledger.db");
        Names names;
        QString taxId;
        {
            PreviousFormatBooks books(path);
            taxId = books.taxId();
            taxPaymentWaiting(books, 1000);
            const qint64 flow = books.flowOf("缴纳税费");
            names["W-vat"] = books.writeOff(flow, previousItemOf(books, "vat"), 600);
            books.writeOff(flow, previousItemOf(books, "iit"), 300, false);
            books.writeOff(flow, previousItemOf(books, "surcharge"), 100, false);
        }
        if (earlierFill)
            upgradeAsTheFirstBuildOfStep21Did(path);
        auto db = openLedgerDatabase(path);
        EXPECT_EQ(statementLineBreach(*db, taxId), QString());
        EXPECT_EQ(db->scalar("SELECT voucher_id FROM local_bank_flows WHERE resume = '缴纳税费'").toLongLong(), names["W-vat"]);
    }
}

// The fill is part of the upgrade's one transaction: failing halfway, it leaves the file as the
// older build left it, not a step-21 file with half its bookings.
TEST(LedgerFillsTest, AFillThatFailsHalfwayLeavesTheFileWhollyAtThePreviousFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("ledger.db");
    qint64 flow = 0;
    {
        PreviousFormatBooks books(path);
        taxPaymentWaiting(books, 1000);
        flow = books.flowOf("缴纳税费");
        books.writeOff(flow, previousItemOf(books, "iit"), 300, false);
        books.bin(books.writeOff(flow, previousItemOf(books, "vat"), 600));
        // Another item of the same subject owing 600.00, and an index of the file's own that refuses two
        // items of one subject owing the same: giving back what the binned write-off paid fails.
        books.addItem("vat", "2221002", 600);
        books.db().exec("CREATE UNIQUE INDEX test_items_owing ON local_open_items(class_id, remaining)");
    }
    EXPECT_THROW(openLedgerDatabase(path), SqlError);

    auto reopened = SqliteDatabase::open(path);
    EXPECT_EQ(reopened->userVersion(), 20);
    EXPECT_FALSE(reopened->queryOne("SELECT 1 FROM sqlite_master WHERE name = 'local_flow_bookings'"));
    EXPECT_FALSE(reopened->queryOne("SELECT 1 FROM pragma_table_info('local_vouchers') WHERE name = 'import_id'"));
    EXPECT_EQ(reopened->scalar("SELECT group_concat(remaining, ' ') FROM (SELECT remaining FROM local_open_items ORDER BY id)").toString(), "0.0 0.0 100.0 600.0");
    EXPECT_GE(reopened->scalar("SELECT voucher_id FROM local_bank_flows WHERE id = ?", {flow}).toLongLong(), 1);
}

// The completion is part of the upgrade's one transaction too: failing halfway, after it gave back
// what one binned write-off paid, it leaves the file wholly as the first build of step 21 left it.
TEST(LedgerFillsTest, ACompletionThatFailsHalfwayLeavesTheFileWhollyAtStep21)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("ledger.db");
    {
        PreviousFormatBooks books(path);
        taxPaymentWaiting(books, 1000);
        books.bin(books.writeOff(books.flowOf("缴纳税费"), previousItemOf(books, "iit"), 300));
        books.importTask("P-3", {{QStringLiteral("缴纳附加"), 600, {}}});
        const qint64 deletedFlow = books.flowOf("缴纳附加");
        books.bin(books.writeOff(deletedFlow, previousItemOf(books, "vat"), 600));
        books.deleteFlow(deletedFlow);
        // Another item of the same subject owing 600.00: with the index below, giving back what the
        // deleted flow's write-off paid fails, after the binned one's payment was given back.
        books.addItem("vat", "2221002", 600);
    }
    upgradeAsTheFirstBuildOfStep21Did(path);
    QStringList at21;
    {
        auto db = SqliteDatabase::open(path);
        db->exec("CREATE UNIQUE INDEX test_items_owing ON local_open_items(class_id, remaining)");
        at21 = flowBookingRows(*db);
    }
    EXPECT_THROW(openLedgerDatabase(path), SqlError);

    auto reopened = SqliteDatabase::open(path);
    EXPECT_EQ(reopened->userVersion(), 21);
    EXPECT_EQ(flowBookingRows(*reopened), at21);
    EXPECT_EQ(reopened->scalar("SELECT group_concat(counted, ' ') FROM local_flow_bookings").toString(), "1");
}

namespace {

// What live vouchers' bank lines book of each flow, read from the lines as statementLineBreach reads
// them: whether some flow of the older books was booked beyond its amount already.
bool someLineBookedTwice(SqliteDatabase &db)
{
    for (const SqlRow &flow : db.query("SELECT f.amount, (SELECT COALESCE(SUM(CAST(e.amount AS REAL)), 0) FROM local_voucher_entries e"
                                       " JOIN local_vouchers v ON v.id = e.voucher_id WHERE v.voided = 0 AND e.class_id = '1002001'"
                                       " AND e.class_side = 1 AND substr(e.resume, -length(f.resume)) = f.resume) AS booked"
                                       " FROM local_bank_flows f"))
        if (flow.real("booked") > flow.real("amount") + 0.005)
            return true;
    return false;
}

qint64 randomFillRow(SqliteDatabase &db, std::mt19937 &random, const QString &sql)
{
    const std::vector<SqlRow> rows = db.query(sql);
    return rows.empty() ? 0 : rows[random() % rows.size()].integer("id");
}

// One step of the older build, picked at random. Returns false when the step purged the voucher of
// a task's group that a flow was linked to: that build then left the flow waiting, and nothing in the
// file ties the group's other vouchers to the line any more.
bool previousBuildStep(PreviousFormatBooks &books, std::mt19937 &random)
{
    SqliteDatabase &db = books.db();
    switch (random() % 7) {
    case 0:
        books.importTask("P-R", {{QStringLiteral("支付货款"), 500, QStringLiteral("BF1")},
                                 {QStringLiteral("缴纳税费"), 1000, {}},
                                 {QStringLiteral("支付咨询费"), 300, QStringLiteral("BF2")}});
        return true;
    case 1:
        if (const qint64 id = randomFillRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 0"))
            books.bin(id);
        return true;
    case 2:
        if (const qint64 id = randomFillRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 1"))
            books.restore(id);
        return true;
    case 3: {
        const qint64 id = randomFillRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 1");
        if (id == 0)
            return true;
        const bool linkedGroupVoucher =
            db.queryOne("SELECT 1 FROM local_bank_flows f JOIN local_vouchers v ON v.id = f.voucher_id WHERE v.id = ? AND v.posting_id != ''", {id})
                .has_value();
        books.purge(id);
        return !linkedGroupVoucher;
    }
    case 4:
        if (const qint64 flow = randomFillRow(db, random, "SELECT id FROM local_bank_flows"))
            books.deleteFlow(flow);
        return true;
    default: {
        // A write-off by hand (linking the flow whatever it paid), or the automatic one: items in turn,
        // the last linked, or the rest to non-operating expense.
        const qint64 flowId = randomFillRow(db, random, "SELECT id FROM local_bank_flows WHERE voucher_id IS NULL OR voucher_id < 1");
        if (flowId == 0)
            return true;
        double left = db.scalar("SELECT amount FROM local_bank_flows WHERE id = ?", {flowId}).toDouble();
        const std::vector<SqlRow> items = db.query("SELECT id, remaining FROM local_open_items WHERE remaining > 0 ORDER BY id");
        if (random() % 2 == 0) {
            if (!items.empty()) {
                const SqlRow &item = items[random() % items.size()];
                books.writeOff(flowId, item.integer("id"), std::min(left, random() % 2 == 0 ? 100.0 : item.real("remaining")));
            }
            return true;
        }
        for (const SqlRow &item : items) {
            const double pay = std::min(left, item.real("remaining"));
            left -= pay;
            books.writeOff(flowId, item.integer("id"), pay, left < 0.005);
            if (left < 0.005)
                return true;
        }
        books.bookRest(flowId, left);
        return true;
    }
    }
}

// One step of this build on the upgraded books, picked at random; refusals are part of it.
QString thisBuildStep(SqliteDatabase &db, const QString &taxId, std::mt19937 &random)
{
    try {
        switch (random() % 4) {
        case 0:
            if (const qint64 id = randomFillRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 0"))
                VoucherTrash::moveToTrash(db, "会计", id);
            return "bin";
        case 1:
            if (const qint64 id = randomFillRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 1"))
                VoucherTrash::restore(db, "会计", id);
            return "restore";
        case 2:
            if (const qint64 id = randomFillRow(db, random, "SELECT id FROM local_vouchers WHERE voided = 1"))
                VoucherTrash::purge(db, "会计", id);
            return "purge";
        default: {
            const std::vector<BankFlowItem> flows = BankFlows::listWaitingOutflows(db, taxId, "2024-03");
            const std::vector<OpenItem> items = BankFlows::listOpenItems(db, taxId, true);
            if (flows.empty() || items.empty())
                return "nothing to write off";
            BankFlows::writeOffBankFlow(db, flows[random() % flows.size()], items[random() % items.size()]);
            return "by hand";
        }
        }
    } catch (const UserError &error) {
        return "refused: " + error.message();
    }
}

} // namespace

// Random histories of the older build, upgraded, then random steps of this build: every voucher
// that books a line has its booking, and every line is booked once from the upgrade on, except where
// the older build itself had booked a line twice or lost what tied a group's vouchers to it; the
// completion of an earlier fill then changes nothing.
TEST(LedgerFillsTest, RandomHistoriesOfThePreviousBuildKeepEveryLineBookedOnceFromTheUpgradeOn)
{
    int checked = 0;
    int failures = 0;
    for (unsigned seed = 1; seed <= 150 && failures < 3; ++seed) {
        std::mt19937 random(seed);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("ledger.db");
        QString taxId;
        bool tied = true;
        bool bookedTwice = false;
        {
            PreviousFormatBooks books(path);
            taxId = books.taxId();
            books.addItem("iit", "2221011", 300);
            books.addItem("vat", "2221002", 600);
            books.addItem("surcharge", "2221012", 100);
            books.addItem("cit", "2221005", 500);
            books.importTask("P-R", {{QStringLiteral("支付货款"), 500, QStringLiteral("BF1")},
                                     {QStringLiteral("缴纳税费"), 1000, {}},
                                     {QStringLiteral("支付咨询费"), 300, QStringLiteral("BF2")}});
            const int length = int(random() % 10) + 1;
            for (int i = 0; i < length; ++i)
                tied = previousBuildStep(books, random) && tied;
            bookedTwice = someLineBookedTwice(books.db());
        }
        auto db = openLedgerDatabase(path);
        db->exec("PRAGMA synchronous = OFF");
        if (!tied || bookedTwice)
            continue;
        ++checked;
        // Every voucher that credits the bank for a line of the books, live or in the bin, books it
        // (a group's voucher whose flow was deleted names no line any more).
        const QString withoutBooking =
            db->scalar("SELECT group_concat(v.id, ' ') FROM local_vouchers v WHERE EXISTS (SELECT 1 FROM local_voucher_entries e"
                       " JOIN local_bank_flows f ON substr(e.resume, -length(f.resume)) = f.resume WHERE e.voucher_id = v.id"
                       " AND e.class_id = '1002001' AND e.class_side = 1) AND NOT EXISTS"
                       " (SELECT 1 FROM local_flow_bookings b WHERE b.voucher_id = v.id)")
                .toString();
        if (!withoutBooking.isEmpty()) {
            ADD_FAILURE() << "seed " << seed << ": vouchers " << qPrintable(withoutBooking) << " book a line without a booking";
            ++failures;
            continue;
        }
        QStringList done = {"upgrade"};
        bool breached = false;
        for (int i = 0; i <= 6 && !breached; ++i) {
            const QString breach = statementLineBreach(*db, taxId);
            breached = !breach.isEmpty();
            if (breached) {
                ADD_FAILURE() << "seed " << seed << ": " << qPrintable(breach) << " after " << qPrintable(done.join(", "));
                ++failures;
            } else {
                done << thisBuildStep(*db, taxId, random);
            }
        }
        if (breached)
            continue;
        // Opened as a file of step 21 again, what this build wrote stays row for row as it is.
        const QStringList rows = flowBookingRows(*db);
        takeBackToStep21(*db);
        db = openLedgerDatabase(path);
        if (flowBookingRows(*db) != rows) {
            ADD_FAILURE() << "seed " << seed << ": the completion changed what this build wrote after " << qPrintable(done.join(", "));
            ++failures;
        }
    }
    EXPECT_GT(checked, 75);
}
