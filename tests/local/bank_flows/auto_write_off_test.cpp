/*
 * Drives the automatic write-off of June 2024 over a real ledger file and compares what it leaves
 * behind as text: vouchers, open items and the voucher each flow is linked to. Each test seeds
 * flows and items, calls the run, then reads the tables back, so expected strings depend on
 * insertion order and on voucher numbers that start at 1. A second fixture makes single writes
 * fail through SQLite triggers, to show that one flow is settled as a whole or not at all. The
 * last test sends the same books through LocalLedger and its asynchronous calls.
 */
#include "local/bank_flows/auto_write_off.h"
#include "local/bank_flows/flow_bookings.h"
#include "local/local_ledger.h"
#include "local/trash/voucher_trash.h"

#include "bank_flow_fixture.h"
#include "support/async.h"

#include <QRegularExpression>

#include <functional>

namespace {

// The helpers fill ItemRow by position: type, remaining, period, expected payment month (left
// blank by the {}), subject code, subject name. A new ItemRow field in the middle would shift
// these values.
const ItemRow siCompanyItem(double remaining, QString period = "2024-06")
{
    return {"si_company", remaining, period, {}, "2211003", "应付职工薪酬-社会保险费"};
}

const ItemRow siPersonalItem(double remaining, QString period = "2024-06")
{
    return {"si_personal", remaining, period, {}, "2241001", "其他应付款-个人社保"};
}

const ItemRow vatItem(double remaining, QString period = "2024-05")
{
    return {"vat", remaining, period, {}, "2221001", "应交税费-未交增值税"};
}

const ItemRow citItem(double remaining)
{
    return {"cit", remaining, "2024-05", {}, "2221006", "应交税费-应交所得税"};
}

// Gives no subject, so the item takes ItemRow's default 2211001, the wages subject the expected
// vouchers debit.
const ItemRow wagesItem(double remaining)
{
    return {"payroll_net", remaining, "2024-05"};
}

class AutoWriteOffTest : public BankFlowTest {
protected:
    // The month is fixed: a flow dated outside June 2024 is one the run must leave alone.
    AutoWriteOffResult run() { return AutoWriteOff::run(*db, "2024-06", taxId); }

    // "<type> <remaining> <status>" of every item, oldest first.
    QStringList items()
    {
        QStringList texts;
        // The remaining amount is printed as a bare double, so half a yuan left on a partly paid
        // item reads "cit 0.5 1" and a settled one "cit 0 2".
        for (const SqlRow &row : db->query("SELECT item_type, remaining, status FROM local_open_items ORDER BY id"))
            texts << QStringLiteral("%1 %2 %3").arg(row.text("item_type")).arg(row.real("remaining")).arg(row.integer("status"));
        return texts;
    }

    // The number of the voucher each flow is linked to ("记-N"), or "-", oldest flow first.
    QStringList links()
    {
        QStringList texts;
        // The LEFT JOIN keeps a flow whose voucher_id is empty and also one that points at a
        // voucher that does not exist; both read "-".
        for (const SqlRow &row : db->query("SELECT v.voucher_no FROM local_bank_flows f"
                                           " LEFT JOIN local_vouchers v ON v.id = f.voucher_id ORDER BY f.id"))
            texts << (row.isNull("voucher_no") ? QStringLiteral("-") : "记-" + row.text("voucher_no"));
        return texts;
    }
};

TEST_F(AutoWriteOffTest, EachKindOfFlowIsSettledItsOwnWay)
{
    // One row of the table: what to seed, how many flows the run should report, and the three text
    // views of the books afterwards.
    struct Case {
        const char *name;
        std::function<void()> seed;
        // Counts flows, not vouchers: the combined payment of 1000 makes three vouchers and still
        // counts 1.
        qint64 settled;
        QStringList vouchers;
        QStringList items;
        QStringList links;
    };
    // The start of each payment voucher's bank line; a case adds the amount, which equals that
    // voucher's debit.
    const QString bank = QStringLiteral(" / 1002 银行存款 ");
    const Case cases[] = {
        {"stamp duty without an accrual is accrued first",
         [&] { addFlow({"2024-06-18", 50, "缴纳印花税"}); },
         1,
         {"记-1 2024-06-18 计提印花税：缴纳印花税 | 6403 税金及附加-印花税 50.00 / 2221016 应交税费-印花税 50.00",
          "记-2 2024-06-18 核销印花税：缴纳印花税 | 2221016 应交税费-印花税 50.00" + bank + "50.00"},
         {"stamp 0 2"},
         {"记-2"}},
        {"a combined tax payment over social insurance and VAT, the rest to non-operating expense",
         [&] {
             // The VAT item is the older one, yet social insurance is paid first: the order
             // follows the kind of item, not its age. 1000 - 600 - 300 leaves 100, which goes to
             // 6711, and the flow is linked to that last voucher, 记-3.
             addItem(vatItem(300));
             addItem(siCompanyItem(600));
             addFlow({"2024-06-15", 1000, "缴税"});
         },
         1,
         {"记-1 2024-06-15 核销企业社保：缴税 | 2211003 应付职工薪酬-社会保险费 600.00" + bank + "600.00",
          "记-2 2024-06-15 核销增值税：缴税 | 2221001 应交税费-未交增值税 300.00" + bank + "300.00",
          "记-3 2024-06-15 税费未明归属：缴税 | 6711 营业外支出 100.00" + bank + "100.00"},
         {"vat 0 2", "si_company 0 2"},
         {"记-3"}},
        {"a combined payment pays the company's social insurance before the employees'",
         [&] {
             // The employees' item is seeded first to show that age does not decide. 500 pays the
             // company's 400 in full and 100 of the employees' 300, leaving 200 with status 1. The
             // flow has no summary, so the voucher texts end in the item's month instead.
             addItem(siPersonalItem(300));
             addItem(siCompanyItem(400));
             addFlow({"2024-06-15", 500, "", "tax_fee"});
         },
         1,
         {"记-1 2024-06-15 核销企业社保 2024-06 | 2211003 应付职工薪酬-社会保险费 400.00" + bank + "400.00",
          "记-2 2024-06-15 核销个人社保 2024-06 | 2241001 其他应付款-个人社保 100.00" + bank + "100.00"},
         {"si_personal 200 1", "si_company 0 2"},
         {"记-2"}},
        {"wages paid beyond the accrual",
         [&] {
             // 10000 - 8000 = 2000 is booked on the wages subject again, not on non-operating
             // expense as an overpaid tax would be.
             addItem(wagesItem(8000));
             addFlow({"2024-06-10", 10000, "代发工资"});
         },
         1,
         {"记-1 2024-06-10 核销实发工资：代发工资 | 2211001 应付职工薪酬-工资 8000.00" + bank + "8000.00",
          "记-2 2024-06-10 工资多付（未计提）：代发工资 | 2211001 应付职工薪酬-工资 2000.00" + bank + "2000.00"},
         {"payroll_net 0 2"},
         {"记-2"}},
        {"a late fee without an item",
         [&] { addFlow({"2024-06-20", 35.5, "税收滞纳金"}); },
         1,
         {"记-1 2024-06-20 税费未明归属：税收滞纳金 | 6711010 营业外支出-税收滞纳金 35.50" + bank + "35.50"},
         {},
         {"记-1"}},
        {"a fine without a summary",
         [&] { addFlow({"2024-06-20", 200, "", "tax_fine"}); },
         1,
         {"记-1 2024-06-20 税费未明归属营业外支出 | 6711011 营业外支出-罚款支出 200.00" + bank + "200.00"},
         {},
         {"记-1"}},
        {"VAT without any candidate stays open",
         [&] {
             // The open item differs from the flow in both kind and amount (120 against 700), so
             // it must not be taken. A VAT flow without an item is neither accrued, as stamp duty
             // is, nor expensed, as a late fee is; it waits, and that is not reported as an error.
             addItem({"iit", 120, "2024-05", {}, "2221011", "应交税费-应交个人所得税"});
             addFlow({"2024-06-20", 700, "缴纳增值税"});
         },
         0,
         {},
         {"iit 120 0"},
         {"-"}},
        {"corporate tax paid beyond the item",
         [&] {
             // 1000 - 800 = 200 is more than the item can take, so a second voucher books it to
             // 6711 and becomes the one the flow is linked to.
             addItem(citItem(800));
             addFlow({"2024-06-20", 1000, "企业所得税"});
         },
         1,
         {"记-1 2024-06-20 核销企业所得税：企业所得税 | 2221006 应交税费-应交所得税 800.00" + bank + "800.00",
          "记-2 2024-06-20 税费未明归属：企业所得税 | 6711 营业外支出 200.00" + bank + "200.00"},
         {"cit 0 2"},
         {"记-2"}},
        {"corporate tax paid 0.50 beyond the item",
         [&] {
             // The rest of 0.50 is small but is not swallowed by the item: it gets its own
             // voucher, otherwise the bank subject would be 0.50 short of the statement.
             addItem(citItem(800));
             addFlow({"2024-06-20", 800.5, "企业所得税"});
         },
         1,
         {"记-1 2024-06-20 核销企业所得税：企业所得税 | 2221006 应交税费-应交所得税 800.00" + bank + "800.00",
          "记-2 2024-06-20 税费未明归属：企业所得税 | 6711 营业外支出 0.50" + bank + "0.50"},
         {"cit 0 2"},
         {"记-2"}},
        {"corporate tax paid 50.00 beyond the item",
         [&] {
             // This case and the next, with 99.99, hold the rule for rests below 100: they are
             // expensed just like the 200 above, with no threshold under which a rest is dropped
             // or left waiting.
             addItem(citItem(800));
             addFlow({"2024-06-20", 850, "企业所得税"});
         },
         1,
         {"记-1 2024-06-20 核销企业所得税：企业所得税 | 2221006 应交税费-应交所得税 800.00" + bank + "800.00",
          "记-2 2024-06-20 税费未明归属：企业所得税 | 6711 营业外支出 50.00" + bank + "50.00"},
         {"cit 0 2"},
         {"记-2"}},
        {"corporate tax paid 99.99 beyond the item",
         [&] {
             addItem(citItem(800));
             addFlow({"2024-06-20", 899.99, "企业所得税"});
         },
         1,
         {"记-1 2024-06-20 核销企业所得税：企业所得税 | 2221006 应交税费-应交所得税 800.00" + bank + "800.00",
          "记-2 2024-06-20 税费未明归属：企业所得税 | 6711 营业外支出 99.99" + bank + "99.99"},
         {"cit 0 2"},
         {"记-2"}},
        {"corporate tax paid short of the item",
         [&] {
             // Paying too little makes one voucher for what was paid. The item keeps 800 - 799.50
             // = 0.50 and status 1, so a later flow can still finish it, while this flow is fully
             // booked and linked.
             addItem(citItem(800));
             addFlow({"2024-06-20", 799.5, "企业所得税"});
         },
         1,
         {"记-1 2024-06-20 核销企业所得税：企业所得税 | 2221006 应交税费-应交所得税 799.50" + bank + "799.50"},
         {"cit 0.5 1"},
         {"记-1"}},
        {"the item of the flow's amount wins over an older one",
         [&] {
             // Taken by age, the 120 item would be paid first and 180 of the flow would be left
             // over. The item that owes exactly 300 is chosen instead and the older one stays
             // untouched with status 0.
             addItem(vatItem(120));
             addItem(vatItem(300));
             addFlow({"2024-06-20", 300, "缴纳增值税"});
         },
         1,
         {"记-1 2024-06-20 核销增值税：缴纳增值税 | 2221001 应交税费-未交增值税 300.00" + bank + "300.00"},
         {"vat 120 0", "vat 0 2"},
         {"记-1"}},
        {"a flow without a kind is settled by its amount",
         [&] {
             // The summary names no tax and the flow carries no match type, so the equal amount of
             // 250 is what ties it to the item.
             addItem({"iit", 250, "2024-05", {}, "2221011", "应交税费-应交个人所得税"});
             addFlow({"2024-06-20", 250, "转账"});
         },
         1,
         {"记-1 2024-06-20 核销个人所得税：转账 | 2221011 应交税费-应交个人所得税 250.00" + bank + "250.00"},
         {"iit 0 2"},
         {"记-1"}},
        {"incoming, linked and other months' flows are left alone",
         [&] {
             // An item of exactly 100 is open, so each of the four flows would find a match by
             // amount if its own reason for being skipped were ignored.
             addItem(vatItem(100));
             // Type and amount both fit; direction 1, money coming in, is all that keeps this flow
             // out.
             addFlow({"2024-06-20", 100, "增值税退税", "vat", 1});
             const qint64 linked = addFlow({"2024-06-21", 100, "缴纳增值税"});
             // No voucher 999 exists. The link alone must stop the run, and links() shows "-" for
             // it because there is no number to print.
             db->execute("UPDATE local_bank_flows SET voucher_id = 999 WHERE id = ?", {linked});
             // This date and the one below are the days directly after and before June, the two
             // edges of the month.
             addFlow({"2024-07-01", 100, "缴纳增值税"});
             addFlow({"2024-05-31", 100, "缴纳增值税"});
         },
         0,
         {},
         {"vat 100 0"},
         {"-", "-", "-", "-"}},
    };
    for (const Case &c : cases) {
        // The cases share one ledger file. Emptying these tables gives each case its own books,
        // which the expected numbers from 记-1 on and the full item lists rely on.
        for (const char *table : {"local_bank_flows", "local_open_items", "local_voucher_entries", "local_vouchers",
                                  "local_audit_logs"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
        c.seed();
        const AutoWriteOffResult result = run();
        EXPECT_EQ(result.count, c.settled) << c.name;
        EXPECT_EQ(result.errors, QStringList{}) << c.name;
        EXPECT_EQ(allVouchers(), c.vouchers) << c.name;
        EXPECT_EQ(items(), c.items) << c.name;
        EXPECT_EQ(links(), c.links) << c.name;
        // Every cent of each flow the run settled left the bank, to the cent, and nothing more.
        const QVariant paid = db->scalar("SELECT ROUND(SUM(f.amount) * 100) FROM local_bank_flows f"
                                         " JOIN local_vouchers v ON v.id = f.voucher_id");
        // Entry amounts are text, and a CAST stops at the first character that is no part of a
        // number: '8,000.00' would count as 8, hence the commas go first. Both sums are rounded to
        // whole cents, so the comparison does not depend on how doubles add up. For wages, 8000.00
        // + 2000.00 gives 1000000 on both sides.
        const QVariant moved = db->scalar("SELECT ROUND(SUM(CAST(REPLACE(e.amount, ',', '') AS REAL)) * 100)"
                                          " FROM local_voucher_entries e WHERE e.class_id LIKE '1002%' AND e.class_side = 1");
        // Where nothing was booked both sums run over no rows and are NULL, which toLongLong turns
        // into 0, so these cases compare equal too.
        EXPECT_EQ(moved.toLongLong(), paid.toLongLong()) << c.name;
        // A second run finds nothing more to do.
        EXPECT_EQ(run().count, 0) << c.name;
        EXPECT_EQ(allVouchers(), c.vouchers) << c.name;
    }
}

TEST_F(AutoWriteOffTest, AnAccrualIsAnOpenItemOfItsOwnVoucher)
{
    // Without a summary the match type "urban" decides the kind, and the texts below use the
    // kind's name, 城建税, where a summary would stand. The half cent in the amount shows which
    // values are rounded.
    addFlow({"2024-06-18", 12.345, "", "urban"});
    ASSERT_EQ(run().count, 1);
    const SqlRow accrued = *db->queryOne("SELECT * FROM local_open_items");
    // The accrual is booked before its payment, so it is the voucher with the lowest id; the
    // write-off of the same flow comes after it.
    const SqlRow voucher = *db->queryOne("SELECT * FROM local_vouchers ORDER BY id LIMIT 1");
    EXPECT_EQ(accrued.text("item_type"), "urban");
    EXPECT_EQ(accrued.text("class_id"), "2221007");
    EXPECT_EQ(accrued.text("class_name"), "应交税费-应交城市维护建设税");
    EXPECT_EQ(accrued.real("amount"), 12.345); // as paid, not rounded
    EXPECT_EQ(accrued.text("period"), "2024-06");
    EXPECT_EQ(accrued.text("expect_pay_period"), "2024-06");
    // The item points back at its accrual twice: by the voucher's row id and by this text made
    // from the same id.
    EXPECT_EQ(accrued.text("source_posting_id"), QString("accrue_" + voucher.text("id")));
    EXPECT_EQ(accrued.integer("source_voucher_id"), voucher.integer("id"));
    EXPECT_EQ(accrued.text("resume"), "计提城建税：城建税");
    EXPECT_EQ(accrued.text("created_at"), voucher.text("created_at"));
    // The item keeps 12.345 while both voucher lines carry 12.35, the half cent rounded up.
    EXPECT_EQ(voucherText(voucher.integer("id")),
              "记-1 2024-06-18 计提城建税：城建税 | 6403 税金及附加-城建税 12.35 / 2221007 应交税费-应交城市维护建设税 12.35");
    // An urban-tax item already open: no second accrual.
    addItem({"urban", 40, "2024-05", {}, "2221007", "应交税费-应交城市维护建设税"});
    // The flow from the first part is linked by now, so only this one is left for the second run,
    // which is why the count below is 1.
    addFlow({"2024-06-19", 40, "城建税"});
    ASSERT_EQ(run().count, 1);
    // The first flow's accrual and the item added by hand. A second accrual would make it 3.
    EXPECT_EQ(count("local_open_items"), 2);
}

TEST_F(AutoWriteOffTest, SeveralFlowsInOneRunSeeEachOthersPayments)
{
    // 5000 is owed against 6000 paid. The later flow takes 3000, the earlier one finds 2000 left
    // and books its other 1000 as overpaid. Reading the item once for the whole run would let both
    // flows take 3000 from it.
    addItem(wagesItem(5000));
    addFlow({"2024-06-10", 3000, "代发工资"});
    addFlow({"2024-06-12", 3000, "代发工资"}); // handled first: newest trade date first
    EXPECT_EQ(run().count, 2);
    EXPECT_EQ(allVouchers(), (QStringList{
        "记-1 2024-06-12 核销实发工资：代发工资 | 2211001 应付职工薪酬-工资 3000.00 / 1002 银行存款 3000.00",
        "记-2 2024-06-10 核销实发工资：代发工资 | 2211001 应付职工薪酬-工资 2000.00 / 1002 银行存款 2000.00",
        "记-3 2024-06-10 工资多付（未计提）：代发工资 | 2211001 应付职工薪酬-工资 1000.00 / 1002 银行存款 1000.00"}));
    // Listed in the order the flows were added, not settled: the flow of 10 June was added first
    // and ends at 记-3.
    EXPECT_EQ(links(), (QStringList{"记-3", "记-1"}));
    EXPECT_EQ(items(), QStringList{"payroll_net 0 2"});
}

// A flow settled by several vouchers (a tax payment split over two items, the rest to expense) waits
// for what is left of it as soon as one of them goes: each purge gives its own item back, and the next
// run books what the vouchers still in the books do not.
TEST_F(AutoWriteOffTest, APurgeGivesBackWhatItsVoucherSettled)
{
    addItem(vatItem(300));
    addItem(siCompanyItem(600));
    const qint64 taxes = addFlow({"2024-06-15", 1000, "缴税"});
    ASSERT_EQ(run().count, 1);
    ASSERT_EQ(allVouchers().size(), 3); // 记-1 social insurance, 记-2 VAT, 记-3 the rest
    EXPECT_EQ(links(), QStringList{"记-3"});
    // The steps build on each other, so every figure is the state after all purges up to that one.
    struct Step {
        int purged;
        double unbooked;
        QStringList items;
    };
    // Purging the remainder voucher frees 100, the social insurance one 600 more (700), the VAT
    // one the last 300 (1000). The remainder voucher settled no item, so the first step leaves
    // both items at 0.
    const Step steps[] = {
        {3, 100, {"vat 0 2", "si_company 0 2"}},
        {1, 700, {"vat 0 2", "si_company 600 0"}},
        {2, 1000, {"vat 300 0", "si_company 600 0"}},
    };
    for (const Step &step : steps) {
        const qint64 id = db->scalar("SELECT id FROM local_vouchers WHERE voucher_no = ?", {step.purged}).toLongLong();
        VoucherTrash::moveToTrash(*db, "会计", id);
        VoucherTrash::purge(*db, "会计", id);
        // The flow is already unlinked after the first purge, although vouchers 1 and 2 still book
        // 900 of it: a link means booked in full.
        EXPECT_EQ(links(), QStringList{"-"}) << step.purged;
        EXPECT_EQ(BankFlows::unbookedAmount(*db, taxes), step.unbooked) << step.purged;
        EXPECT_EQ(items(), step.items) << step.purged;
    }
    // With nothing booked any more, the run splits the payment again just as the first time: one
    // flow, three vouchers.
    ASSERT_EQ(run().count, 1);
    EXPECT_EQ(allVouchers().size(), 3);
    EXPECT_EQ(items(), (QStringList{"vat 0 2", "si_company 0 2"}));
    // Only the new vouchers' bank lines may count, 600 + 300 + 100. Lines left behind by a purged
    // voucher would raise the sum.
    EXPECT_EQ(db->scalar("SELECT SUM(CAST(e.amount AS REAL)) FROM local_voucher_entries e WHERE e.class_id = '1002'").toDouble(), 1000);
}

// Three flows whose settling takes seven vouchers and four audit rows: a stamp duty accrued and
// paid, a combined tax payment split over two items with a rest, and wages paid beyond the accrual.
class AutoWriteOffFailureTest : public AutoWriteOffTest {
protected:
    // The dates fall from stamp duty to wages and the run takes the newest first, so the flows are
    // settled in the order they are added here. They need 2, 3 and 2 vouchers; 1, 2 and 1 of these
    // pay an open item.
    void seed()
    {
        stamp = addFlow({"2024-06-20", 50, "缴纳印花税"});
        addItem(vatItem(300));
        addItem(siCompanyItem(600));
        taxes = addFlow({"2024-06-15", 1000, "缴税"});
        addItem(wagesItem(8000));
        wages = addFlow({"2024-06-10", 10000, "代发工资"});
    }

    // The books without voucher numbers, which depend on the order flows were settled in.
    QStringList books()
    {
        // A voucher's text starts with "记-N", so cutting at the first space removes just the
        // number. Sorting then makes books comparable when a failed flow was settled last instead
        // of first.
        QStringList texts;
        for (const QString &voucher : allVouchers())
            texts << voucher.section(' ', 1);
        texts.sort();
        texts << items() << QString::number(count("local_audit_logs")) + " audit rows";
        // The query returns a single row with the count, so this adds one line to the text.
        for (const SqlRow &row : db->query("SELECT COUNT(*) AS n FROM local_bank_flows WHERE voucher_id IS NULL"))
            texts << row.text("n") + " unlinked";
        return texts;
    }

public:
    // The three flows' ids, for the cases to name the one that fails.
    qint64 stamp = 0;
    qint64 taxes = 0;
    qint64 wages = 0;
};

TEST_F(AutoWriteOffFailureTest, AFailedFlowKeepsNothingAndIsSettledOnceByTheNextRun)
{
    // The books of a run without failures.
    seed();
    // This run without any trigger gives the books that every case must reach after its failure
    // and retry.
    ASSERT_EQ(run().count, 3);
    const QStringList settled = books();
    ASSERT_EQ(count("local_vouchers"), 7);

    struct Case {
        const char *name;
        QString trigger; // aborts one insert of one flow
        // A pointer to member, because the ids are known only after each case has seeded its own
        // flows. The ids are public since a test body lives in a derived class, which may not form
        // a pointer to a protected member under the base's name.
        qint64 AutoWriteOffFailureTest::*failing;
    };
    // Each trigger picks its write by the text in the row, so only one flow is hit. Several strike
    // late: '核销增值税：缴税' fails after the 600 of social insurance has been booked for the same flow,
    // and that voucher must go as well.
    const Case cases[] = {
        {"the accrual voucher",
         "BEFORE INSERT ON local_vouchers WHEN NEW.resume LIKE '计提%'", &AutoWriteOffFailureTest::stamp},
        {"the write-off after the accrual",
         "BEFORE INSERT ON local_vouchers WHEN NEW.resume = '核销印花税：缴纳印花税'", &AutoWriteOffFailureTest::stamp},
        {"the second write-off of a split",
         "BEFORE INSERT ON local_vouchers WHEN NEW.resume = '核销增值税：缴税'", &AutoWriteOffFailureTest::taxes},
        {"the audit row of the second write-off",
         "BEFORE INSERT ON local_audit_logs WHEN NEW.summary LIKE '% 核销 增值税 %'", &AutoWriteOffFailureTest::taxes},
        {"the remainder voucher after two write-offs",
         "BEFORE INSERT ON local_vouchers WHEN NEW.resume LIKE '税费未明归属%'", &AutoWriteOffFailureTest::taxes},
        {"the line of the overpayment",
         "BEFORE INSERT ON local_voucher_entries WHEN NEW.resume LIKE '工资多付%' AND NEW.line_no = 2",
         &AutoWriteOffFailureTest::wages},
        {"the link of the flow",
         "BEFORE UPDATE OF voucher_id ON local_bank_flows WHEN NEW.resume = '缴纳印花税'", &AutoWriteOffFailureTest::stamp},
        {"the write-off's item change",
         "BEFORE UPDATE ON local_open_items WHEN NEW.item_type = 'payroll_net'", &AutoWriteOffFailureTest::wages},
    };
    for (const Case &c : cases) {
        for (const char *table : {"local_bank_flows", "local_open_items", "local_voucher_entries", "local_vouchers",
                                  "local_audit_logs"})
            db->execute(QStringLiteral("DELETE FROM ") + table);
        seed();
        // Read after seed(), which has just given the member its new id.
        const qint64 failingFlow = this->*c.failing;
        // ABORT by itself undoes only the statement that fired the trigger. Taking back the flow's
        // earlier vouchers, lines and item changes is up to the write-off, and that is what the
        // checks below look at.
        db->exec("CREATE TRIGGER injected_failure " + c.trigger + " BEGIN SELECT RAISE(ABORT, '写入失败'); END");

        const AutoWriteOffResult failed = run();
        // The failure ends one flow, not the run: the other two are settled, including those that
        // come after the failing one.
        EXPECT_EQ(failed.count, 2) << c.name;
        // The trigger's abort reaches the user as SQLite's refusal, worded in Chinese.
        EXPECT_EQ(failed.errors, QStringList{QStringLiteral("流水#%1: 数据与已有记录冲突，未能保存（写入失败）").arg(failingFlow)})
            << c.name;
        EXPECT_FALSE(flow(failingFlow).isLinked()) << c.name;
        for (const qint64 other : {stamp, taxes, wages}) {
            if (other != failingFlow) {
                EXPECT_TRUE(flow(other).isLinked()) << c.name;
            }
        }
        // Nothing of the failed flow stays: no voucher names it, its items are as they were.
        const QString summaryOfFailed = flow(failingFlow).resume;
        // The voucher texts of a flow with a summary end in that summary, so a leading % finds
        // accrual, write-offs and remainder alike. "缴税" does not end "缴纳印花税", so the flows are not
        // mixed up.
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM local_vouchers WHERE resume LIKE ?", {QString("%" + summaryOfFailed)}).toLongLong(), 0)
            << c.name;
        // Catches lines whose voucher was taken back without them, as could happen when the second
        // line of a voucher is the write that fails.
        EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM local_voucher_entries WHERE voucher_id NOT IN (SELECT id FROM local_vouchers)")
                      .toLongLong(), 0) << c.name;

        // Must go before the retry, which would fail again, and before the next case creates a
        // trigger of the same name.
        db->exec("DROP TRIGGER injected_failure");
        const AutoWriteOffResult again = run();
        EXPECT_EQ(again.count, 1) << c.name;
        EXPECT_EQ(again.errors, QStringList{}) << c.name;
        // Also compares the number of audit rows and unlinked flows, so a row left over from the
        // failed attempt would show up here.
        EXPECT_EQ(books(), settled) << c.name;
    }
}

TEST_F(AutoWriteOffFailureTest, TheLedgerRunsOnItsWorkerAndRefusesWithoutBooks)
{
    LocalLedger ledger(dir.filePath("support"));
    // No owner is bound yet, so there are no books to work on; the refusal arrives through the
    // awaited result as an exception.
    EXPECT_THROW(await(ledger.autoWriteOffBankFlows("2024-06", taxId)), LedgerStateError);
    await(ledger.bindOwner(4));
    await(ledger.closeDatabase());
    // Points the fixture's db at the ledger's own file, so that seed() writes the books
    // LocalLedger will work on.
    db = openLedgerDatabase(ledger.databaseFilePath());
    seed();
    // The test's connection is closed before the ledger opens the file again.
    db.reset();
    await(ledger.reopenDatabase());
    // The month is given with blanks, a slash and one digit. It must be brought to "2024-06" on
    // the way, or no flow would be found and the count would be 0.
    const AutoWriteOffResult result = await(ledger.autoWriteOffBankFlows(" 2024/6 ", taxId));
    EXPECT_EQ(result, (AutoWriteOffResult{3, {}}));
    // Nothing active is left, the stamp duty item the run accrued itself included.
    EXPECT_EQ(await(ledger.listOpenItems(taxId, true)).size(), 0u);
}

} // namespace
