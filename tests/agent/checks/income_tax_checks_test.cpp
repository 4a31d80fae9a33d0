/*
 * Asserts rough tax figures drawn from vouchers: an income tax estimate, the yearly entertainment
 * adjustment, and whether taxes were accrued for the month's revenue. Companies are seeded one per
 * situation, then a table of cases picks the company, taxpayer type and period for each run.
 * Because taxId and taxType are shared fixture state, both are set again for every row. Many
 * amounts sit exactly on a limit or just beside it, so a changed comparison or rounding step shows
 * up as a different rate or issue.
 */
#include "support/agent_ledger_fixture.h"

namespace {

// Unlike a plain message table, a row also carries the period and the taxpayer type, since both
// change the result for the same books.
struct IncomeTaxCase {
    const char *company;
    const char *id;
    const char *period;
    QString taxType;
    QString message;
    const char *summary;
};

// Each situation is a company of its own.
class IncomeTaxChecksTest : public AgentLedgerTest {
protected:
    void seedCompany(const char *id, std::function<void(LedgerFixture &books)> write)
    {
        // Selects the books before seed() writes to them; the other order would mix the situations
        // of two companies.
        taxId = QString::fromLatin1(id);
        seed(std::move(write));
    }

    void expectCases(const std::vector<IncomeTaxCase> &cases)
    {
        for (const IncomeTaxCase &c : cases) {
            taxId = QString::fromLatin1(c.company);
            // Assigned even when the row leaves it empty, so a type from the row before cannot
            // leak into a case about an unregistered taxpayer.
            taxType = c.taxType;
            const AgentStepLocalResult result = check(c.id, QString::fromLatin1(c.period));
            EXPECT_TRUE(result.ok) << c.company << ' ' << result.message.toStdString();
            EXPECT_EQ(result.message, c.message) << c.company;
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary)) << c.company;
        }
    }

    // Revenue without any cost, so in these books the amount is also the profit. The text goes to
    // the ledger unchanged and may hold thousands separators.
    static void sale(LedgerFixture &books, const char *period, const char *amount)
    {
        books.voucher(period, "销售", {dr("1122", "应收账款", amount), cr("5001", "主营业务收入", amount)});
    }
};

const QString citTail = QStringLiteral("。不含纳税调增调减、优惠资格核验，仅作沟通参考。");

// Covers which profit becomes the base and which rate applies. The rate covers the whole base and
// not just the part above the limit, so one cent more than 3000000 lifts the estimate from 150000
// to 750000.
TEST_F(IncomeTaxChecksTest, CitEstimateBaseAndRate)
{
    // The limit itself still gets 5 %. A general taxpayer above it gets 25 %: 3000000.01 * 0.25 is
    // 750000.0025, shown as 750000.00.
    seedCompany("CIT-AT-LIMIT", [](LedgerFixture &books) { sale(books, "2024-03", "3,000,000.00"); });
    seedCompany("CIT-OVER", [](LedgerFixture &books) { sale(books, "2024-03", "3000000.01"); });
    // Above the limit as summed, though its two-decimal text is the limit.
    seedCompany("CIT-JUST-OVER", [](LedgerFixture &books) { sale(books, "2024-03", "3000000.004"); });
    // Booked in February and checked in March, so the quarter and the year both have to reach back
    // beyond the checked month. A small-scale taxpayer stays at 5 % even at 10000000, and the type
    // is trimmed before it is compared and shown.
    seedCompany("CIT-SMALL", [](LedgerFixture &books) { sale(books, "2024-02", "10000000"); });
    // A loss gives rate 0 and tax 0, never a negative tax, and the negative base remains visible
    // in the result.
    seedCompany("CIT-LOSS", [](LedgerFixture &books) {
        books.voucher("2024-03", "房租", {dr("5602", "管理费用", "5000"), cr("1002", "银行存款", "5000")});
    });
    // A profit in the first quarter and a loss as large in the second: the year shows none, so the
    // quarter stands.
    seedCompany("CIT-QUARTER", [](LedgerFixture &books) {
        sale(books, "2024-01", "1000");
        books.voucher("2024-05", "房租", {dr("5602", "管理费用", "1000"), cr("1002", "银行存款", "1000")});
    });
    // The opposite of the company above: the quarter of May is zero and the year has 1000, so the
    // year is the base. The message then leaves out the quarter's profit, although the summary
    // still carries it as 0.0.
    seedCompany("CIT-YEAR", [](LedgerFixture &books) { sale(books, "2024-01", "1000"); });
    // Cash drawn from the bank touches neither revenue nor expense. A month with vouchers but no
    // profit data therefore gives the answer for missing data, not an estimate of zero.
    seedCompany("CIT-EMPTY", [](LedgerFixture &books) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    const QString general = QStringLiteral("一般纳税人");
    expectCases({
        {"CIT-AT-LIMIT", "cit_estimate", "2024-03", general,
         "2024年3月企税预估（本地粗算）：本年累计利润约 3000000.00 元，本季利润约 3000000.00 元；计税基数取 3000000.00 元。"
         "纳税人类型「一般纳税人」，示意税率 5%，预估所得税约 150000.00 元" + citTail,
         R"({"check":"cit_estimate","quarter_profit":3000000.0,"ytd_profit":3000000.0,"profit_base":3000000.0,"tax_type":"一般纳税人",)"
         R"("rate":0.05,"tax_estimate":150000.0})"},
        {"CIT-OVER", "cit_estimate", "2024-03", general,
         "2024年3月企税预估（本地粗算）：本年累计利润约 3000000.01 元，本季利润约 3000000.01 元；计税基数取 3000000.01 元。"
         "纳税人类型「一般纳税人」，示意税率 25%，预估所得税约 750000.00 元" + citTail,
         R"({"check":"cit_estimate","quarter_profit":3000000.01,"ytd_profit":3000000.01,"profit_base":3000000.01,"tax_type":"一般纳税人",)"
         R"("rate":0.25,"tax_estimate":750000.0})"},
        {"CIT-JUST-OVER", "cit_estimate", "2024-03", general,
         "2024年3月企税预估（本地粗算）：本年累计利润约 3000000.00 元，本季利润约 3000000.00 元；计税基数取 3000000.00 元。"
         "纳税人类型「一般纳税人」，示意税率 25%，预估所得税约 750000.00 元" + citTail,
         R"({"check":"cit_estimate","quarter_profit":3000000.0,"ytd_profit":3000000.0,"profit_base":3000000.0,"tax_type":"一般纳税人",)"
         R"("rate":0.25,"tax_estimate":750000.0})"},
        {"CIT-SMALL", "cit_estimate", "2024-03", QStringLiteral(" 小规模纳税人 "),
         "2024年3月企税预估（本地粗算）：本年累计利润约 10000000.00 元，本季利润约 10000000.00 元；计税基数取 10000000.00 元。"
         "纳税人类型「小规模纳税人」，示意税率 5%，预估所得税约 500000.00 元" + citTail,
         R"({"check":"cit_estimate","quarter_profit":10000000.0,"ytd_profit":10000000.0,"profit_base":10000000.0,"tax_type":"小规模纳税人",)"
         R"("rate":0.05,"tax_estimate":500000.0})"},
        {"CIT-LOSS", "cit_estimate", "2024-03", {},
         "2024年3月企税预估（本地粗算）：本年累计利润约 -5000.00 元，本季利润约 -5000.00 元；计税基数取 -5000.00 元。"
         "未登记纳税人类型，示意税率 0%，预估所得税约 0.00 元（亏损，预估为 0）" + citTail,
         R"({"check":"cit_estimate","quarter_profit":-5000.0,"ytd_profit":-5000.0,"profit_base":-5000.0,"tax_type":"","rate":0.0,"tax_estimate":0.0})"},
        {"CIT-QUARTER", "cit_estimate", "2024-05", general,
         "2024年5月企税预估（本地粗算）：本年累计利润约 0.00 元，本季利润约 -1000.00 元；计税基数取 -1000.00 元。"
         "纳税人类型「一般纳税人」，示意税率 0%，预估所得税约 0.00 元（亏损，预估为 0）" + citTail,
         R"({"check":"cit_estimate","quarter_profit":-1000.0,"ytd_profit":0.0,"profit_base":-1000.0,"tax_type":"一般纳税人","rate":0.0,"tax_estimate":0.0})"},
        {"CIT-YEAR", "cit_estimate", "2024-05", general,
         "2024年5月企税预估（本地粗算）：本年累计利润约 1000.00 元；计税基数取 1000.00 元。"
         "纳税人类型「一般纳税人」，示意税率 5%，预估所得税约 50.00 元" + citTail,
         R"({"check":"cit_estimate","quarter_profit":0.0,"ytd_profit":1000.0,"profit_base":1000.0,"tax_type":"一般纳税人","rate":0.05,"tax_estimate":50.0})"},
        {"CIT-EMPTY", "cit_estimate", "2024-03", general, "还没有相关数据。2024年3月暂无利润数据可预估企业所得税",
         R"({"check":"cit_estimate","hit_count":0})"},
    });
}

// The deductible part is the lower of 60 % of the spending and 0.5 % of the year's revenue; the
// rest is the adjustment. The companies make each side of that comparison win once, then remove
// the revenue or the spending.
TEST_F(IncomeTaxChecksTest, EntertainmentOfTheYearAgainstRevenue)
{
    seedCompany("ENT-MAIN", [](LedgerFixture &books) {
        sale(books, "2024-02", "1000000");
        // March counts 1000 + 500 + 300 = 1800. The 500 has 招待 only in its line text, and the 300
        // counts although its debit is a receivable. The 200 must stay out: 招待所 contains the same
        // two characters but is lodging, so a plain search for them would be too wide.
        books.voucher("2024-03", "支付招待费", {dr("5602", "管理费用-业务招待费", "1,000.00"), cr("1002", "银行存款", "1000")});
        books.voucher("2024-03", "请客户吃饭", {dr("5602001", "管理费用-其他", "500", "招待客户"), cr("1001", "库存现金", "500")});
        books.voucher("2024-03", "客户招待费", {dr("1221", "其他应收款", "300"), cr("1001", "库存现金", "300")});
        books.voucher("2024-03", "员工招待所住宿", {dr("5401", "主营业务成本", "200"), cr("1001", "库存现金", "200")});
        // Later in the same year: the year's total, not the month's.
        books.voucher("2024-11", "业务招待费", {dr("5601", "销售费用", "2000"), cr("1002", "银行存款", "2000")});
        // Two exclusions: a voucher of another year and a voided one. If either were counted, the
        // total of 3800 would change.
        books.voucher("2023-12", "业务招待费", {dr("5602", "管理费用", "800"), cr("1002", "银行存款", "800")});
        books.voucher("2024-03", "业务招待费", {dr("5602", "管理费用", "999"), cr("1002", "银行存款", "999")}, LedgerFixture::State::voided);
    });
    // 60 % of 10000 is 6000, above the revenue limit of 5000, so 5000 is deductible and 5000 is
    // added back. In ENT-MAIN the other side wins: 2280 is below 5000, which leaves 1520.
    seedCompany("ENT-LIMIT", [](LedgerFixture &books) {
        sale(books, "2024-01", "1000000");
        books.voucher("2024-03", "业务招待费", {dr("5602", "管理费用", "10000"), cr("1002", "银行存款", "10000")});
    });
    // Revenue of the year before plays no part.
    seedCompany("ENT-NOREVENUE", [](LedgerFixture &books) {
        sale(books, "2023-06", "1000000");
        books.voucher("2024-03", "业务招待费", {dr("5602", "管理费用", "1000"), cr("1002", "银行存款", "1000")});
    });
    // Entertainment exists only in the year before, so 2024 has revenue but nothing to adjust.
    seedCompany("ENT-NONE", [](LedgerFixture &books) {
        sale(books, "2024-03", "1000");
        books.voucher("2023-03", "业务招待费", {dr("5602", "管理费用", "1000"), cr("1002", "银行存款", "1000")});
    });
    expectCases({
        {"ENT-MAIN", "entertainment_adjust", "2024-03", {},
         "2024年业务招待费累计约 3800.00 元（本月 1800.00 元）。本年收入约 1000000.00 元，收入 5‰ 限额约 5000.00 元；"
         "发生额 60% 为 2280.00 元，可扣取低后约 2280.00 元。汇算清缴可能纳税调增约 1520.0 元（示意粗算，不含其他调整）。",
         R"({"check":"entertainment_adjust","ytd":3800.0,"period_amount":1800.0,"ytd_revenue":1000000.0,"deductible_estimate":2280.0,)"
         R"("adjust_estimate":1520.0})"},
        {"ENT-LIMIT", "entertainment_adjust", "2024-03", {},
         "2024年业务招待费累计约 10000.00 元（本月 10000.00 元）。本年收入约 1000000.00 元，收入 5‰ 限额约 5000.00 元；"
         "发生额 60% 为 6000.00 元，可扣取低后约 5000.00 元。汇算清缴可能纳税调增约 5000.0 元（示意粗算，不含其他调整）。",
         R"({"check":"entertainment_adjust","ytd":10000.0,"period_amount":10000.0,"ytd_revenue":1000000.0,"deductible_estimate":5000.0,)"
         R"("adjust_estimate":5000.0})"},
        {"ENT-NOREVENUE", "entertainment_adjust", "2024-05", {},
         "2024年业务招待费累计约 1000.00 元（本月 0.00 元）。本年收入暂缺，仅按发生额 40% 不得扣除粗算调增。"
         "汇算清缴可能纳税调增约 400.0 元（示意粗算，不含其他调整）。",
         R"({"check":"entertainment_adjust","ytd":1000.0,"period_amount":0.0,"ytd_revenue":0.0,"deductible_estimate":600.0,"adjust_estimate":400.0})"},
        {"ENT-NONE", "entertainment_adjust", "2024-03", {}, "还没有相关数据。2024年暂无业务招待费相关记账",
         R"({"check":"entertainment_adjust","hit_count":0})"},
        // Without amounts the statement is never built, so a month that is none still answers.
        {"ENT-NONE", "entertainment_adjust", "2024-13", {}, "还没有相关数据。2024年暂无业务招待费相关记账",
         R"({"check":"entertainment_adjust","hit_count":0})"},
    });
    // Shared by the two calls below. Both find entertainment amounts first and so go on to the
    // statement, which refuses a period that is not a real month.
    const AgentStepLocalResult noMonth = AgentStepLocalResult::failure(QStringLiteral("账本核对失败：请选择有效的会计期间"));
    taxId = QStringLiteral("ENT-MAIN");
    EXPECT_EQ(check("entertainment_adjust", QStringLiteral("2024-13")), noMonth);
    // A period too short for a year reads every year, here 2023's entertainment, then needs a month.
    taxId = QStringLiteral("ENT-NONE");
    EXPECT_EQ(check("entertainment_adjust", QStringLiteral("202")), noMonth);
}

// Looks for gaps between revenue and booked taxes. Issues and clues are separate: hit_count is the
// number of issues, while hits lists the vouchers that show an accrual, so either can be empty
// without the other.
TEST_F(IncomeTaxChecksTest, TaxAccrualAgainstRevenue)
{
    // One cent above 1000 is enough to miss the surcharge. The credit of 130 on tax payable
    // prevents the second issue, but output tax booked along with a sale is not counted as an
    // accrual clue.
    seedCompany("ACC-JUST-ABOVE", [](LedgerFixture &books) {
        books.voucher("2024-03", "销售", {dr("1122", "应收账款", "1130.01"), cr("5001", "主营业务收入", "1000.01"),
                                          cr("222100102", "应交税费-应交增值税-销项税额", "130")});
    });
    // Exactly 1000 raises no issue although no tax is booked at all, so the limit is exclusive.
    seedCompany("ACC-EXACT", [](LedgerFixture &books) { sale(books, "2024-03", "1000"); });
    // Nothing is accrued on clearly larger revenue, so both issues appear, the surcharge first.
    seedCompany("ACC-BOTH", [](LedgerFixture &books) { sale(books, "2024-03", "5000"); });
    // Taxes on leaf subjects under 2221: the parent row is never added beside them.
    seedCompany("ACC-CLUES", [](LedgerFixture &books) {
        // The three tax vouchers give one clue of each kind. Their credits are 70 + 30 + 250 + 400
        // = 750; adding a parent row would count them twice. The transfer voucher has a neutral
        // summary and is recognised through its subject names, and the spaces around the surcharge
        // summary are trimmed in the result.
        sale(books, "2024-03", "10000");
        books.voucher("2024-03", " 计提城建税及教育费附加 ", {dr("5403", "税金及附加", "100"), cr("2221008", "应交城市维护建设税", "70"),
                                                        cr("2221013", "应交教育费附加", "30")});
        books.voucher("2024-03", "计提企业所得税", {dr("5801", "所得税费用", "250"), cr("2221006", "应交企业所得税", "250")});
        books.voucher("2024-03", "结转", {dr("222100105", "转出未交增值税", "400"), cr("2221002", "未交增值税", "400")});
    });
    seedCompany("ACC-EMPTY", [](LedgerFixture &books) {
        books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
    });
    // The two endings exclude each other in these cases: the note on false alarms follows a list
    // of issues, the pointer to balances follows a result without any.
    const QString note = QStringLiteral("\n说明：小规模免税、无附加税情形可能误报，请结合纳税人身份判断。");
    const QString balancesHint = QStringLiteral("\n余额明细可用「应交税费还有多少」另行查询。");
    expectCases({
        {"ACC-JUST-ABOVE", "tax_accrual", "2024-03", {},
         "2024年3月税费计提完整性：收入约 1000.01，税金及附加 0.00，应交税费本期贷方 130.00（期末约 130.00）；线索凭证 增值税0 / 附加0 / 企税0。"
         "\n关注：\n· 有收入约 1000.01 元，但税金及附加未见发生/计提线索" + note,
         R"({"check":"tax_accrual","hit_count":1,"revenue":1000.01,"tax_surcharge":0.0,"tax_payable_credit":130.0,)"
         R"("issues":["有收入约 1000.01 元，但税金及附加未见发生/计提线索"],"hits":[]})"},
        {"ACC-EXACT", "tax_accrual", "2024-03", {},
         "2024年3月税费计提完整性：收入约 1000.00，税金及附加 0.00，应交税费本期贷方 0.00（期末约 0.00）；线索凭证 增值税0 / 附加0 / 企税0。"
         "未见明显漏提。" + balancesHint,
         R"({"check":"tax_accrual","hit_count":0,"revenue":1000.0,"tax_surcharge":0.0,"tax_payable_credit":0.0,"hits":[]})"},
        {"ACC-BOTH", "tax_accrual", "2024-03", {},
         "2024年3月税费计提完整性：收入约 5000.00，税金及附加 0.00，应交税费本期贷方 0.00（期末约 0.00）；线索凭证 增值税0 / 附加0 / 企税0。"
         "\n关注：\n· 有收入约 5000.00 元，但税金及附加未见发生/计提线索\n· 本期应交税费贷方发生额为 0，且未见税费计提凭证" + note,
         R"({"check":"tax_accrual","hit_count":2,"revenue":5000.0,"tax_surcharge":0.0,"tax_payable_credit":0.0,)"
         R"("issues":["有收入约 5000.00 元，但税金及附加未见发生/计提线索","本期应交税费贷方发生额为 0，且未见税费计提凭证"],"hits":[]})"},
        {"ACC-CLUES", "tax_accrual", "2024-03", {},
         "2024年3月税费计提完整性：收入约 10000.00，税金及附加 100.00，应交税费本期贷方 750.00（期末约 750.00）；线索凭证 增值税1 / 附加1 / 企税1。"
         "未见明显漏提。\n· 记-4（2024-03-15）增值税相关 400.00 元\n· 记-3（2024-03-15）企业所得税 250.00 元\n· 记-2（2024-03-15）税金及附加 100.00 元"
             + balancesHint,
         R"({"check":"tax_accrual","hit_count":0,"revenue":10000.0,"tax_surcharge":100.0,"tax_payable_credit":750.0,"hits":[)"
         R"({"voucher":"记-4","date":"2024-03-15","kind":"增值税相关","amount":400.0,"resume":"结转"},)"
         R"({"voucher":"记-3","date":"2024-03-15","kind":"企业所得税","amount":250.0,"resume":"计提企业所得税"},)"
         R"({"voucher":"记-2","date":"2024-03-15","kind":"税金及附加","amount":100.0,"resume":"计提城建税及教育费附加"}]})"},
        {"ACC-EMPTY", "tax_accrual", "2024-03", {}, "还没有相关数据。2024年3月暂无收入/税费计提数据可核对完整性",
         R"({"check":"tax_accrual","hit_count":0})"},
    });
}

// The cap applies to the list and not to the counters: 5 + 5 + 4 clues are counted, ten are shown.
// This test uses the fixture's own company, as one situation is enough.
TEST_F(IncomeTaxChecksTest, TaxAccrualKeepsTenCluesAndCountsAll)
{
    seed([](LedgerFixture &books) {
        for (int i = 0; i < 5; ++i)
            books.voucher("2024-03", "计提本月增值税", {dr("5602", "管理费用", "1"), cr("1002", "银行存款", "1")});
        for (int i = 0; i < 5; ++i)
            books.voucher("2024-03", "地方教育附加", {dr("5403", "税金及附加", "1"), cr("1002", "银行存款", "1")});
        for (int i = 0; i < 4; ++i)
            books.voucher("2024-03", "应交企业所得税", {dr("5801", "所得税费用", "1"), cr("1002", "银行存款", "1")});
    });
    const AgentStepLocalResult result = check("tax_accrual");
    EXPECT_TRUE(result.message.contains(QStringLiteral("；线索凭证 增值税5 / 附加5 / 企税4。"))) << result.message.toStdString();
    EXPECT_EQ(result.summary.value("hits").toList().size(), 10u);
    // The 记- prefix limits the count to voucher lines, since issues are printed with the same
    // bullet.
    EXPECT_EQ(result.message.count(QStringLiteral("\n· 记-")), 10);
    // Vouchers are numbered as they are booked, so 14 at the front shows that the newest clues are
    // kept and the oldest are cut.
    EXPECT_EQ(result.summary.value("hits").toList().front().toMap().value("voucher").toText(), "记-14");
}

} // namespace
