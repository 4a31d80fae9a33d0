/*
 * Pins three checks that compare invoices with the books: input_cert, unbilled_revenue and
 * cost_no_invoice. The larger tests seed several companies first and then let expectCases walk
 * through them, switching taxId for each row, so one company's records must not leak into
 * another's answer. Messages and JSON summaries are compared in full, which fixes wording, key
 * order and number format. Separate tests flood one company with records to pin the limits on
 * samples and hits, which differ from check to check.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// One expected answer: company is the tax id the records were seeded under, id names the check.
// The message is a QString so that a test can append a shared ending to it.
struct CoverageCase {
    const char *company;
    const char *id;
    QString message;
    const char *summary;
};

// Each situation is a company of its own.
class InvoiceCoverageChecksTest : public AgentLedgerTest {
protected:
    // Sets taxId before seeding, since the records are meant to belong to that company. It stays
    // set afterwards, so code that follows must choose its own company.
    void seedCompany(const char *id, std::function<void(LedgerFixture &books)> write)
    {
        taxId = QString::fromLatin1(id);
        seed(std::move(write));
    }

    void expectCases(const std::vector<CoverageCase> &cases)
    {
        for (const CoverageCase &c : cases) {
            taxId = QString::fromLatin1(c.company);
            // No period is given here; the expected answers all speak of March 2024, so the seeded
            // records have to be dated around that month.
            const AgentStepLocalResult result = check(c.id);
            EXPECT_TRUE(result.ok) << c.company;
            EXPECT_EQ(result.message, c.message) << c.company;
            // Compares the serialized text, so a reordered key or 219 in place of 219.0 fails the
            // test.
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary)) << c.company;
        }
    }
};

TEST_F(InvoiceCoverageChecksTest, InputInvoicesUncertifiedOrWithoutVoucher)
{
    // An invoice with no direction counts as an output invoice, so this company has nothing for
    // the input check to read.
    seedCompany("CERT-OUT", [](LedgerFixture &books) {
        books.invoice({.invoiceDate = "2024-03-10", .amount = 1000, .taxAmount = 130, .invoiceNo = "O1"});
    });
    seedCompany("CERT-MIX", [](LedgerFixture &books) {
        // Writes an input invoice, direction 2, of 1000. The dates fall from I1 to I5, which is
        // the order the samples are expected in.
        const auto input = [&books](const char *date, const char *no, const char *party, double tax, const char *status,
                                    std::optional<qint64> voucher, const char *pdf = "") {
            books.invoice({.invoiceDate = date, .direction = 2, .amount = 1000, .counterpart = party, .taxAmount = tax,
                           .issueStatus = status, .voucherId = voucher, .pdfPath = pdf, .invoiceNo = no});
        };
        // The status matches despite its blanks and capitals, but the summary repeats it exactly
        // as stored.
        input("2024-03-25", "I1", "甲", 130, " UNCERTIFIED ", 5);
        input("2024-03-24", "I2", "乙", 13, "uncertified_later", 6); // English words must be the whole status
        // Both uncertified and without a voucher, so I3 is listed twice. That is how 3 + 2 gives a
        // hit_count of 5 from four different invoices.
        input("2024-03-23", "I3", "丙", 60, "待认证", std::nullopt, "/invoices/i3.pdf");
        // Voucher id 0 means no voucher, just like a missing one, and a path of blanks counts as
        // no PDF. Together with I3 the unposted tax is 60 + 10 = 70.
        input("2024-03-22", "I4", "丁", 10, "已认证", 0, "  ");
        // The Chinese mark is found although other words stand before it, unlike the English one
        // on I2.
        input("2024-03-21", "I5", "戊", 6, "发票未抵扣", 7);
        // An output invoice of the same month must stay out of the totals: the input tax is 130 +
        // 13 + 60 + 10 + 6 = 219 without its 650.
        books.invoice({.invoiceDate = "2024-03-26", .amount = 5000, .taxAmount = 650, .invoiceNo = "O1"});
        // Input VAT booked on a parent and its child: only the child counts; a reversal never does.
        books.voucher("2024-03", "进项", {dr("2221001", "进项税额", "100"), dr("2221001001", "进项税额-材料", "200"),
                                          cr("1002", "银行存款", "300")});
        // The account name starts with the same words as the input VAT accounts, yet the booked
        // input tax stays at 200.
        books.voucher("2024-03", "转出", {dr("5602", "管理费用", "50"), cr("2221002001", "进项税额转出", "50")});
    });
    // Two companies share these invoices, so the booked VAT is the only difference between them.
    // The message mentions the book balance when it is 19.00 and leaves it out when it is zero.
    const auto covered = [](LedgerFixture &books) {
        books.invoice({.invoiceDate = "2024-03-12", .direction = 2, .amount = 100, .taxAmount = 13, .issueStatus = "已认证",
                       .voucherId = 3, .invoiceNo = "C1"});
        // Direction 0 is read as an input invoice too: it brings the count to 2 and the tax to 13
        // + 6 = 19. Its missing status is not taken as uncertified.
        books.invoice({.invoiceDate = "2024-03-11", .direction = 0, .amount = 100, .taxAmount = 6, .voucherId = 4, .invoiceNo = "C2"});
    };
    seedCompany("CERT-CLEAN", covered);
    seedCompany("CERT-CLEAN-BOOK", [covered](LedgerFixture &books) {
        covered(books);
        books.voucher("2024-03", "进项", {dr("222100101", "进项税额", "19"), cr("1002", "银行存款", "19")});
    });

    expectCases({
        {"CERT-OUT", "input_cert", "还没有相关数据。2024年3月暂无进项发票可排查认证/入账线索", R"({"check":"input_cert","hit_count":0})"},
        {"CERT-MIX", "input_cert",
         "2024年3月进项认证/入账线索：进项共 5 张，税额 219.00 元。\n"
         "· 台账标记未认证/待认证 3 张\n· 未生成凭证（可能尚未入账/认证流程未完成） 2 张，税额合计 70.00 元\n样例：\n"
         "· 未认证 I1 甲 税 130.00\n· 未认证 I3 丙 税 60.00\n· 未认证 I5 戊 税 6.00\n· 未入账 I3 丙 税 60.00\n· 未入账 I4 丁 税 10.00\n"
         "本地不直连税局认证结果，正式认证状态以电子税务局为准。",
         R"({"check":"input_cert","hit_count":5,"input_count":5,"input_tax":219.0,"unposted_count":2,"uncert_count":3,)"
         R"("unposted_tax":70.0,"book_input":200.0,"hits":[)"
         R"({"invoice_no":"I1","counterpart":"甲","amount":1000.0,"tax_amount":130.0,"status":" UNCERTIFIED "},)"
         R"({"invoice_no":"I3","counterpart":"丙","amount":1000.0,"tax_amount":60.0,"status":"待认证"},)"
         R"({"invoice_no":"I5","counterpart":"戊","amount":1000.0,"tax_amount":6.0,"status":"发票未抵扣"},)"
         R"({"invoice_no":"I3","counterpart":"丙","amount":1000.0,"tax_amount":60.0,"has_pdf":true},)"
         R"({"invoice_no":"I4","counterpart":"丁","amount":1000.0,"tax_amount":10.0,"has_pdf":false}]})"},
        {"CERT-CLEAN", "input_cert",
         "2024年3月进项发票 2 张均已关联凭证，台账未见「未认证/待认证」标记；进项税额合计 19.00 元。说明：本地无税局认证状态接口时，以台账标记与是否入账为线索。",
         R"({"check":"input_cert","hit_count":0,"input_count":2,"input_tax":19.0,"book_input":0.0})"},
        {"CERT-CLEAN-BOOK", "input_cert",
         "2024年3月进项发票 2 张均已关联凭证，台账未见「未认证/待认证」标记；进项税额合计 19.00 元，账上进项相关余额约 19.00 元。"
         "说明：本地无税局认证状态接口时，以台账标记与是否入账为线索。",
         R"({"check":"input_cert","hit_count":0,"input_count":2,"input_tax":19.0,"book_input":19.0})"},
    });
}

TEST_F(InvoiceCoverageChecksTest, InputSamplesAndHitsAreCapped)
{
    seed([](LedgerFixture &books) {
        for (int i = 0; i < 10; ++i) {
            // These ten have a voucher and so are uncertified only; the ten below have no status
            // and so are unposted only. Keeping the groups apart lets each limit be seen on its
            // own.
            books.invoice({.invoiceDate = "2024-03-20", .direction = 2, .amount = 100, .taxAmount = 1, .issueStatus = "pending_cert",
                           .voucherId = 9, .invoiceNo = QStringLiteral("U%1").arg(i)});
            books.invoice({.invoiceDate = "2024-03-10", .direction = 2, .amount = 100, .taxAmount = 2, .invoiceNo = QStringLiteral("P%1").arg(i)});
        }
    });
    const AgentStepLocalResult result = check("input_cert");
    EXPECT_EQ(result.summary.value("hit_count").toInteger(), 20);
    // Cuts out the part between the sample heading and the closing remark, so that the counts
    // below cover sample lines alone.
    const QString samples = result.message.section(QStringLiteral("样例：\n"), 1).section(QStringLiteral("\n本地"), 0, 0);
    EXPECT_EQ(samples.count(QStringLiteral("· 未认证 ")), 6);
    EXPECT_EQ(samples.count(QStringLiteral("· 未入账 ")), 6);
    const OrderedJsonList hits = result.summary.value("hits").toList();
    // Eight hits are kept per group, against six samples in the message. The size is asserted
    // because the lines below index into the list.
    ASSERT_EQ(hits.size(), 16u);
    // Uncertified hits carry status and unposted ones has_pdf, so positions 7 and 8 show where the
    // first group ends and the second begins.
    EXPECT_TRUE(hits[7].toMap().contains("status"));
    EXPECT_TRUE(hits[8].toMap().contains("has_pdf"));
}

TEST_F(InvoiceCoverageChecksTest, RevenueAgainstInvoicesAndUnmatchedPayments)
{
    // Posts revenue of the given amount on 5001, the figure that the output invoices are compared
    // with.
    const auto revenueOf = [](LedgerFixture &books, const char *amount) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", amount), cr("5001", "主营业务收入", amount)});
    };
    seedCompany("UNB-CLOSE", [revenueOf](LedgerFixture &books) {
        revenueOf(books, "10000");
        // A gap of 10000 - 9999.20 = 0.80 still counts as close. The next company has a gap of
        // 1.01 on the same revenue and is reported, so the limit lies between the two.
        books.invoice({.invoiceDate = "2024-03-10", .amount = 9999.2, .taxAmount = 1299.9, .invoiceNo = "O1"});
        books.invoice({.invoiceDate = "2024-03-10", .direction = 2, .amount = 50000, .invoiceNo = "I1"});
    });
    seedCompany("UNB-ABOVE", [revenueOf](LedgerFixture &books) {
        // The amount has a thousands separator and must still read as 10000.
        revenueOf(books, "10,000.00");
        books.invoice({.invoiceDate = "2024-03-10", .amount = 9000, .issueStatus = "issued", .invoiceNo = "O1"});
        // This status counts as pending despite the capital and the trailing blank, while the
        // plain "issued" on O1 does not. The two invoices add up to 9998.99.
        books.invoice({.invoiceDate = "2024-03-11", .amount = 998.99, .issueStatus = "Unissued ", .invoiceNo = "O2"});
        // Of the five payments two are unmatched receipts of the month, 500 + 100 = 600: voucher
        // id 0 means unmatched. The others drop out for having a voucher, for being outgoing and
        // for falling in April. The hit_count of 4 is these two plus one for the gap and one for
        // the pending invoice.
        books.flow({.tradeDate = "2024-03-20", .direction = 1, .amount = 500, .counterpart = " 张三 ", .resume = " 货款 ", .voucherId = 0});
        books.flow({.tradeDate = "2024-03-19", .direction = 1, .amount = 300, .counterpart = "李四", .voucherId = 7});
        books.flow({.tradeDate = "2024-03-18", .direction = 2, .amount = 200, .counterpart = "王五"});
        books.flow({.tradeDate = "2024-03-05", .direction = 1, .amount = 100});
        books.flow({.tradeDate = "2024-04-01", .direction = 1, .amount = 900});
    });
    seedCompany("UNB-BELOW", [revenueOf](LedgerFixture &books) {
        revenueOf(books, "1000");
        // Invoices above revenue give a negative gap, 1000 - 1005 = -5. The comparison uses the
        // amount without tax, so the 130.65 plays no part in it.
        books.invoice({.invoiceDate = "2024-03-10", .amount = 1005, .taxAmount = 130.65, .issueStatus = "待开具", .invoiceNo = "O1"});
    });
    // The company has a voucher and a payment, but no revenue, no output invoice and no receipt,
    // which is answered as no data.
    seedCompany("UNB-EMPTY", [](LedgerFixture &books) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
        books.flow({.tradeDate = "2024-03-05", .direction = 2, .amount = 10});
    });
    // Closes the answers that have data; the no-data answer goes without it.
    const QString tail = QStringLiteral("\n说明：本地粗比对，正式以税局口径与开票时点为准。");
    expectCases({
        {"UNB-CLOSE", "unbilled_revenue",
         "2024年3月未开票收入线索：\n· 账面收入与销项发票不含税金额大体接近（收入 10000.00 / 开票 9999.20）" + tail,
         R"({"check":"unbilled_revenue","revenue":10000.0,"output_amount":9999.2,"output_tax":1299.9,"gap":0.8,"pending_issue_count":0,)"
         R"("unmatched_in_count":0,"unmatched_in_sum":0.0,"hit_count":0,"hits":[]})"},
        {"UNB-ABOVE", "unbilled_revenue",
         "2024年3月未开票收入线索：\n"
         "· 账面收入 10000.00 元，销项发票不含税合计 9998.99 元，收入高于开票约 1.01 元（可能含未开票收入，也可能是确认时点差异）\n"
         "· 销项台账中有 1 张状态偏「待开/未开」\n· 未匹配凭证的收款流水 2 笔、合计 600.00 元，可能对应未开票收款\n"
         "未匹配收款样例：\n· 2024-03-20 收款 500.00 元（张三）\n· 2024-03-05 收款 100.00 元" + tail,
         R"({"check":"unbilled_revenue","revenue":10000.0,"output_amount":9998.99,"output_tax":0.0,"gap":1.01,"pending_issue_count":1,)"
         R"("unmatched_in_count":2,"unmatched_in_sum":600.0,"hit_count":4,"hits":[)"
         R"({"date":"2024-03-20","amount":500.0,"counterpart":"张三","resume":"货款"},{"date":"2024-03-05","amount":100.0,"counterpart":"","resume":""}]})"},
        {"UNB-BELOW", "unbilled_revenue",
         "2024年3月未开票收入线索：\n· 销项发票不含税 1005.00 元高于账面收入 1000.00 元，差额 5.00 元（可能跨期开票或收入未入账）\n"
         "· 销项台账中有 1 张状态偏「待开/未开」" + tail,
         R"({"check":"unbilled_revenue","revenue":1000.0,"output_amount":1005.0,"output_tax":130.65,"gap":-5.0,"pending_issue_count":1,)"
         R"("unmatched_in_count":0,"unmatched_in_sum":0.0,"hit_count":2,"hits":[]})"},
        {"UNB-EMPTY", "unbilled_revenue", "还没有相关数据。2024年3月暂无收入/销项发票/未匹配收款可排查未开票线索",
         R"({"check":"unbilled_revenue","hit_count":0})"},
    });
}

TEST_F(InvoiceCoverageChecksTest, UnmatchedPaymentsShowEightKeepTwelveCountAll)
{
    seed([](LedgerFixture &books) {
        // The day is padded to two digits, so 5 becomes 2024-03-05. With no revenue and no
        // invoices, the hits come from the receipts alone.
        for (int day = 1; day <= 15; ++day)
            books.flow({.tradeDate = QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0')), .direction = 1, .amount = 10});
    });
    const AgentStepLocalResult result = check("unbilled_revenue");
    EXPECT_EQ(result.summary.value("unmatched_in_count").toInteger(), 15);
    EXPECT_EQ(result.summary.value("hit_count").toInteger(), 15);
    EXPECT_EQ(result.summary.value("hits").toList().size(), 12u);
    EXPECT_TRUE(result.message.contains(QStringLiteral("· 未匹配凭证的收款流水 15 笔、合计 150.00 元")));
    // The blank before the word keeps the total line out of the count, leaving the sample lines.
    EXPECT_EQ(result.message.count(QStringLiteral(" 收款 10.00 元")), 8);
    // The latest receipt is among the eight shown, so the samples start from the newest and not
    // from March 1. The line ends right after the amount because there is no counterpart to put in
    // brackets.
    EXPECT_TRUE(result.message.contains(QStringLiteral("· 2024-03-15 收款 10.00 元\n")));
}

TEST_F(InvoiceCoverageChecksTest, CostVouchersProvisionalOrWithoutSourceFile)
{
    seedCompany("COST-MIX", [](LedgerFixture &books) {
        books.voucher("2024-03", "办公费", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "300")});
        // Provisional by its text, but it touches stock and payables only. Without a cost or
        // expense line it is not a hit, even with an empty attachment path.
        const qint64 stock = books.voucher("2024-03", "暂估入库", {dr("1405", "库存商品", "1000"), cr("2202", "应付账款", "1000")});
        books.attach(stock, "");
        // The provisional mark stands on the debit line alone, not in the voucher text or an
        // account name. The voucher has an attachment, so this is its one reason.
        const qint64 cost = books.voucher("2024-03", "材料成本", {dr("5401", "主营业务成本", "500", "暂估成本"), cr("1405", "库存商品", "500")});
        books.attach(cost);
        // Has no attachment either, but the expense is credited, and a voucher that merely reduces
        // an expense is not listed.
        books.voucher("2024-03", "费用冲回", {dr("1002", "银行存款", "100"), cr("5602", "管理费用", "100")});
        // An expense of 0.004 is zero in cents and is not listed, though nothing is attached.
        books.voucher("2024-03", "零额", {dr("5602", "管理费用", "0.004"), cr("1001", "库存现金", "0.004")});
        const qint64 rent = books.voucher("2024-03", "房租", {dr("5602", "管理费用", "1,000.00"), cr("1002", "银行存款", "1000")});
        books.attach(rent);
        // Both expense lines count, 200 + 100 = 300. The provisional mark comes from an account
        // name, and the attachment path of blanks counts as none, so both reasons apply.
        const qint64 freight = books.voucher("2024-03", "运费", {dr("5601", "销售费用", "200"), dr("5602001", "管理费用-暂估", "100"),
                                                                 cr("1002", "银行存款", "300")});
        books.attach(freight, "  ");
    });
    // An expense with its file attached gives no hit. What follows then depends on the invoices:
    // with none the answer is no data, with two, one output and one input, it is a finding-free
    // month.
    const auto attachedExpense = [](LedgerFixture &books) {
        books.attach(books.voucher("2024-03", "房租", {dr("5602", "管理费用", "1000"), cr("1002", "银行存款", "1000")}));
    };
    seedCompany("COST-CLEAN", attachedExpense);
    seedCompany("COST-CLEAN-INVOICES", [attachedExpense](LedgerFixture &books) {
        attachedExpense(books);
        books.invoice({.invoiceDate = "2024-03-10", .amount = 100, .invoiceNo = "O1"});
        books.invoice({.invoiceDate = "2024-03-10", .direction = 2, .amount = 100, .invoiceNo = "I1"});
    });
    expectCases({
        {"COST-MIX", "cost_no_invoice",
         "2024年3月可能缺票/暂估相关凭证 3 笔：\n· 记-7 运费 300.00 元（暂估、无附件）\n· 记-3 材料成本 500.00 元（暂估）\n· 记-1 办公费 300.00 元（无附件）",
         R"({"check":"cost_no_invoice","hit_count":3,"hits":[)"
         R"({"voucher":"记-7","date":"2024-03-15","resume":"运费","amount":300.0,"provisional":true,"no_attachment":true},)"
         R"({"voucher":"记-3","date":"2024-03-15","resume":"材料成本","amount":500.0,"provisional":true,"no_attachment":false},)"
         R"({"voucher":"记-1","date":"2024-03-15","resume":"办公费","amount":300.0,"provisional":false,"no_attachment":true}]})"},
        {"COST-CLEAN", "cost_no_invoice", "还没有相关数据。2024年3月暂无成本费用缺票或暂估线索（本地发票台账 0 张）",
         R"({"check":"cost_no_invoice","hit_count":0,"invoice_count":0})"},
        {"COST-CLEAN-INVOICES", "cost_no_invoice", "2024年3月未发现明显的成本费用缺票/暂估未票凭证（本地发票台账 2 张）。",
         R"({"check":"cost_no_invoice","hit_count":0,"invoice_count":2})"},
    });
}

TEST_F(InvoiceCoverageChecksTest, CostVouchersStopAtTwentyAndShowTwelve)
{
    seed([](LedgerFixture &books) {
        for (int i = 1; i <= 30; ++i)
            books.voucher("2024-03", QStringLiteral("费用%1").arg(i), {dr("5602", "管理费用", "10"), cr("1002", "银行存款", "10")});
    });
    const AgentStepLocalResult result = check("cost_no_invoice");
    // Here the count itself stops at 20, although 30 vouchers qualify; the receipts test above
    // counts all of its 15.
    EXPECT_EQ(result.summary.value("hit_count").toInteger(), 20);
    const OrderedJsonList hits = result.summary.value("hits").toList();
    ASSERT_EQ(hits.size(), 12u);
    EXPECT_EQ(hits.front().toMap().value("voucher").toText(), "记-30");
    // Vouchers are listed from the highest number down, so twelve hits run from 30 to 19.
    EXPECT_EQ(hits.back().toMap().value("voucher").toText(), "记-19");
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("2024年3月可能缺票/暂估相关凭证 20 笔：\n")));
    EXPECT_EQ(result.message.count(QStringLiteral("\n· ")), 12);
}

} // namespace
