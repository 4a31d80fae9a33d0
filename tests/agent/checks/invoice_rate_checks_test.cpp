/*
 * Pins two checks on invoice rates: tax_rate_anomaly, which looks at each invoice by itself, and
 * tax_identity_rate, which holds output rates against the taxpayer type. A test seeds invoices for
 * several months once, and expectCases then asks for one month after another, setting taxType
 * before each check. Both checks take a stated rate as a percentage or a fraction and fall back on
 * tax divided by amount when it is zero. Message and summary are compared word for word.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// One question and its answer. An empty taxType stands for a company with no registered type; the
// anomaly cases leave it empty because their answers do not mention it.
struct RateCase {
    const char *period;
    QString taxType;
    QString message;
    const char *summary;
};

class InvoiceRateChecksTest : public AgentLedgerTest {
protected:
    void expectCases(const char *id, const std::vector<RateCase> &cases)
    {
        for (const RateCase &c : cases) {
            // Has to be set before the check runs. The same month is asked under several types, so
            // a value left over from the row before would change the answer.
            taxType = c.taxType;
            const AgentStepLocalResult result = check(id, c.period);
            EXPECT_TRUE(result.ok) << id << c.period;
            EXPECT_EQ(result.message, c.message) << id << c.period;
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary)) << id << c.period;
        }
    }
};

// One month per situation; the register lists the latest invoice date first.
TEST_F(InvoiceRateChecksTest, RateAnomaliesAndTheRateSpread)
{
    seed([](LedgerFixture &books) {
        // A percentage and a fraction mean the same rate; buckets keep the order first met.
        books.invoice({.invoiceDate = "2024-01-20", .amount = 1000, .taxAmount = 130, .taxRate = 13, .invoiceNo = "A1"});
        // Input invoices are scanned along with output ones, so January counts three invoices and
        // has a bucket for 3.0.
        books.invoice({.invoiceDate = "2024-01-15", .direction = 2, .amount = 100, .taxAmount = 3, .taxRate = 0.03, .invoiceNo = "A2"});
        books.invoice({.invoiceDate = "2024-01-10", .amount = 1000, .taxAmount = 130, .taxRate = 0.13, .invoiceNo = "A3"});
        // A stored 1 is 100 %, not 1 %.
        books.invoice({.invoiceDate = "2024-02-10", .direction = 2, .amount = 1000, .counterpart = "乙公司", .taxAmount = 10, .taxRate = 1, .invoiceNo = "B1"});
        // 13.1% is accepted as near enough to 13%, while the 13.5% on the next invoice is not.
        // Both still get buckets of their own.
        books.invoice({.invoiceDate = "2024-03-28", .amount = 1000, .counterpart = "甲", .taxAmount = 131, .taxRate = 0.131, .invoiceNo = "C1"});
        books.invoice({.invoiceDate = "2024-03-27", .amount = 1000, .counterpart = "甲", .taxAmount = 135, .taxRate = 0.135, .invoiceNo = "C2"});
        // 13% is a usual rate, but 60 / 1000 implies 6%, so the mismatch is the one reason.
        books.invoice({.invoiceDate = "2024-03-26", .amount = 1000, .counterpart = "丙", .taxAmount = 60, .taxRate = 0.13, .invoiceNo = "C3"});
        // With a stated rate of 0 the implied 6% is used. That is a usual rate, so C4 is no hit,
        // but it shares the bucket 6.0 with C5.
        books.invoice({.invoiceDate = "2024-03-25", .amount = 1000, .counterpart = "丙", .taxAmount = 60, .taxRate = 0, .invoiceNo = "C4"});
        // One invoice can have two reasons: 6% differs from the implied 0%, and a rate is stated
        // while the tax is 0. They are joined in one text and count as one hit.
        books.invoice({.invoiceDate = "2024-03-24", .direction = 2, .amount = 1000, .counterpart = "丁", .taxAmount = 0, .taxRate = 0.06, .invoiceNo = "C5"});
        // With an amount of 0 there is no ratio to compare and no tax to expect, so the unusual 7%
        // is the only reason given.
        books.invoice({.invoiceDate = "2024-03-23", .amount = 0, .counterpart = "戊", .taxAmount = 0, .taxRate = 0.07, .invoiceNo = "C6"});
    });
    expectCases("tax_rate_anomaly", {
        {"2024-01", {}, "2024年1月扫描 3 张发票，未见明显税率异常。税率分布：13.0%×2，3.0%×1。",
         R"({"check":"tax_rate_anomaly","hit_count":0,"invoice_count":3,"rate_buckets":{"13.0":2,"3.0":1}})"},
        {"2024-02", {},
         "2024年2月税率异常线索 1 张（共扫描 1 张）：\n"
         "· 进项 B1 乙公司 金额 1000.00 / 税额 10.00，税率 100.00% 不在常见档；票面税率 100.00% 与税额/金额隐含 1.00% 不一致\n"
         "常见档参考：0/1%/3%/6%/9%/13% 等，具体以票面与税局口径为准。",
         R"({"check":"tax_rate_anomaly","hit_count":1,"invoice_count":1,"hits":[{"direction":"进项","invoice_no":"B1","counterpart":"乙公司",)"
         R"("amount":1000.0,"tax_amount":10.0,"tax_rate":100.0,"reason":"税率 100.00% 不在常见档；票面税率 100.00% 与税额/金额隐含 1.00% 不一致"}],)"
         R"("rate_buckets":{"100.0":1}})"},
        {"2024-03", {},
         "2024年3月税率异常线索 4 张（共扫描 6 张）：\n"
         "· 销项 C2 甲 金额 1000.00 / 税额 135.00，税率 13.50% 不在常见档\n"
         "· 销项 C3 丙 金额 1000.00 / 税额 60.00，票面税率 13.00% 与税额/金额隐含 6.00% 不一致\n"
         "· 进项 C5 丁 金额 1000.00 / 税额 0.00，票面税率 6.00% 与税额/金额隐含 0.00% 不一致；有税率但税额为 0\n"
         "· 销项 C6 戊 金额 0.00 / 税额 0.00，税率 7.00% 不在常见档\n"
         "常见档参考：0/1%/3%/6%/9%/13% 等，具体以票面与税局口径为准。",
         R"({"check":"tax_rate_anomaly","hit_count":4,"invoice_count":6,"hits":[)"
         R"({"direction":"销项","invoice_no":"C2","counterpart":"甲","amount":1000.0,"tax_amount":135.0,"tax_rate":13.5,"reason":"税率 13.50% 不在常见档"},)"
         R"({"direction":"销项","invoice_no":"C3","counterpart":"丙","amount":1000.0,"tax_amount":60.0,"tax_rate":13.0,)"
         R"("reason":"票面税率 13.00% 与税额/金额隐含 6.00% 不一致"},)"
         R"({"direction":"进项","invoice_no":"C5","counterpart":"丁","amount":1000.0,"tax_amount":0.0,"tax_rate":6.0,)"
         R"("reason":"票面税率 6.00% 与税额/金额隐含 0.00% 不一致；有税率但税额为 0"},)"
         R"({"direction":"销项","invoice_no":"C6","counterpart":"戊","amount":0.0,"tax_amount":0.0,"tax_rate":7.0,"reason":"税率 7.00% 不在常见档"}],)"
         R"("rate_buckets":{"13.1":1,"13.5":1,"13.0":1,"6.0":2,"7.0":1}})"},
        {"2024-04", {}, "还没有相关数据。2024年4月暂无发票可扫描税率", R"({"check":"tax_rate_anomaly","hit_count":0})"},
    });
}

TEST_F(InvoiceRateChecksTest, ManyAnomaliesShowFifteenAndCountAll)
{
    // The tax of 7 on 100 agrees with the rate, so each invoice has just the unusual rate as its
    // reason. The invoices are placed by period instead of by date.
    seed([](LedgerFixture &books) {
        for (int i = 0; i < 20; ++i)
            books.invoice({.amount = 100, .period = "2024-03", .taxAmount = 7, .taxRate = 0.07, .invoiceNo = QStringLiteral("N%1").arg(i)});
    });
    const AgentStepLocalResult result = check("tax_rate_anomaly");
    EXPECT_EQ(result.summary.value("hit_count").toInteger(), 20);
    // The message and the hits list share the limit of 15, while hit_count keeps the full 20.
    EXPECT_EQ(result.summary.value("hits").toList().size(), 15u);
    EXPECT_EQ(result.message.count(QStringLiteral("\n· ")), 15);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("2024年3月税率异常线索 20 张（共扫描 20 张）：\n")));
}

// What the risk overview reads: hit_count above 0 means findings, the first line is the headline,
// and the no-data answer carries the phrase it counts as clean.
TEST_F(InvoiceRateChecksTest, TheRiskOverviewContract)
{
    // Three months give the three kinds of answer: 7% in March is a finding, 13% in February is
    // clean, and January has no invoices.
    seed([](LedgerFixture &books) {
        books.invoice({.amount = 100, .period = "2024-03", .taxAmount = 7, .taxRate = 0.07, .invoiceNo = "X1"});
        books.invoice({.amount = 100, .period = "2024-02", .taxAmount = 13, .taxRate = 0.13, .invoiceNo = "X2"});
    });
    const AgentStepLocalResult found = check("tax_rate_anomaly", "2024-03");
    EXPECT_EQ(found.summary.value("hit_count").toInteger(), 1);
    // Cuts at the first line break, so the heading with the count must stay on a line of its own.
    EXPECT_EQ(found.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("2024年3月税率异常线索 1 张（共扫描 1 张）："));
    const AgentStepLocalResult clean = check("tax_rate_anomaly", "2024-02");
    EXPECT_EQ(clean.summary.value("hit_count").toInteger(), 0);
    // A clean month and an empty one both have a hit_count of 0, so this phrase is what tells them
    // apart.
    EXPECT_FALSE(clean.message.contains(QStringLiteral("还没有相关数据")));
    const AgentStepLocalResult none = check("tax_rate_anomaly", "2024-01");
    EXPECT_EQ(none.summary.value("hit_count").toInteger(), 0);
    EXPECT_TRUE(none.message.contains(QStringLiteral("还没有相关数据")));
}

TEST_F(InvoiceRateChecksTest, OutputRatesAgainstTheTaxpayerType)
{
    seed([](LedgerFixture &books) {
        // Writes an output invoice of 1000 whose day is the last two characters of its number:
        // S-11 is dated 2024-03-11. The higher number is therefore the later date and comes first
        // in the answer.
        const auto out = [&books](const char *period, const char *no, double rate, double tax = 0) {
            books.invoice({.invoiceDate = QString::fromLatin1(period) + "-" + QString::fromLatin1(no).right(2), .amount = 1000,
                           .counterpart = "客户", .taxAmount = tax, .taxRate = rate, .invoiceNo = QString::fromLatin1(no)});
        };
        out("2024-03", "S-11", 0.01, 10);
        // Stored as 3 where the one above is stored as 0.01; they read as 3% and 1%, both usual
        // for a small-scale taxpayer.
        out("2024-03", "S-12", 3, 30);
        // Neither rate nor tax, so this stays at 0% and passes as exempt.
        out("2024-03", "S-13", 0);
        // 0.001 reads as 0.10%. It is close to zero but is not taken as exempt, and it is not near
        // enough to 1% to pass.
        out("2024-03", "S-14", 0.001, 1);
        out("2024-03", "S-15", 0.06, 60);
        out("2024-03", "S-16", 0, 60); // no stated rate: the ratio stands in
        // For a general taxpayer 1% gets a reason of its own, apart from the one for unusual rates
        // such as the 7% on G-13. 13% passes.
        out("2024-04", "G-11", 0.01, 10);
        out("2024-04", "G-12", 0.13, 130);
        out("2024-04", "G-13", 0.07, 70);
        // Input invoices are not read.
        books.invoice({.direction = 2, .amount = 1000, .period = "2024-05", .taxAmount = 70, .taxRate = 0.07, .invoiceNo = "I-1"});
    });
    const QString smallScale = QStringLiteral("小规模纳税人");
    const QString general = QStringLiteral("一般纳税人");
    // April is asked under three types to show that the type decides. The general taxpayer gives
    // two hits, with blanks around the type ignored. An empty type gives a hit_count of 1 with no
    // invoices listed, as a reminder to register it. Any type that is neither of the two, as here
    // 个体工商户, gives 0, although the same 7% invoice is scanned.
    expectCases("tax_identity_rate", {
        {"2024-03", smallScale,
         "2024年3月纳税人类型「小规模纳税人」，发现 3 张销项税率与身份可能不符：\n"
         "· S-16 客户 金额 1000.00，小规模身份下出现 6.00% 税率，常见应为 1%/3%（或免税）\n"
         "· S-15 客户 金额 1000.00，小规模身份下出现 6.00% 税率，常见应为 1%/3%（或免税）\n"
         "· S-14 客户 金额 1000.00，小规模身份下出现 0.10% 税率，常见应为 1%/3%（或免税）\n"
         "具体适用以税局政策与票面为准。",
         R"({"check":"tax_identity_rate","hit_count":3,"tax_type":"小规模纳税人","output_count":6,"hits":[)"
         R"({"invoice_no":"S-16","counterpart":"客户","amount":1000.0,"tax_rate_pct":6.0,"reason":"小规模身份下出现 6.00% 税率，常见应为 1%/3%（或免税）"},)"
         R"({"invoice_no":"S-15","counterpart":"客户","amount":1000.0,"tax_rate_pct":6.0,"reason":"小规模身份下出现 6.00% 税率，常见应为 1%/3%（或免税）"},)"
         R"({"invoice_no":"S-14","counterpart":"客户","amount":1000.0,"tax_rate_pct":0.1,"reason":"小规模身份下出现 0.10% 税率，常见应为 1%/3%（或免税）"}]})"},
        {"2024-04", " " + general + " ",
         "2024年4月纳税人类型「一般纳税人」，发现 2 张销项税率与身份可能不符：\n"
         "· G-13 客户 金额 1000.00，一般纳税人税率 7.00% 不在常见档\n"
         "· G-11 客户 金额 1000.00，一般纳税人开出 1% 征收率，需确认是否误用小规模口径或特定优惠\n"
         "具体适用以税局政策与票面为准。",
         R"({"check":"tax_identity_rate","hit_count":2,"tax_type":"一般纳税人","output_count":3,"hits":[)"
         R"({"invoice_no":"G-13","counterpart":"客户","amount":1000.0,"tax_rate_pct":7.0,"reason":"一般纳税人税率 7.00% 不在常见档"},)"
         R"({"invoice_no":"G-11","counterpart":"客户","amount":1000.0,"tax_rate_pct":1.0,"reason":"一般纳税人开出 1% 征收率，需确认是否误用小规模口径或特定优惠"}]})"},
        {"2024-04", {},
         "2024年4月企业未登记纳税人类型，已扫 3 张销项；请先在企业资料补全「小规模/一般纳税人」后再核对税率是否匹配身份。",
         R"({"check":"tax_identity_rate","hit_count":1,"tax_type":"","output_count":3})"},
        {"2024-04", QStringLiteral("个体工商户"), "2024年4月纳税人类型「个体工商户」，扫描销项 3 张，未见明显「税率与身份不符」。",
         R"({"check":"tax_identity_rate","hit_count":0,"tax_type":"个体工商户","output_count":3})"},
        {"2024-05", general, "还没有相关数据。2024年5月暂无销项发票可核对税率与身份（当前「一般纳税人」）",
         R"({"check":"tax_identity_rate","hit_count":0,"tax_type":"一般纳税人"})"},
        {"2024-05", {}, "还没有相关数据。2024年5月暂无销项发票，且纳税人类型未登记",
         R"({"check":"tax_identity_rate","hit_count":0,"tax_type":""})"},
    });
}

} // namespace
