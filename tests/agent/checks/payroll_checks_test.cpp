/*
 * Tests four payroll checks: unpaid wages, social insurance still to pay, the roster against wage
 * vouchers, and whether wages were accrued. Each test writes open items, vouchers or roster people
 * for the current company and compares the message and the summary for a month. Switching the
 * company starts on empty books within the same test, so the cases do not mix. A recurring theme
 * is which source counts: open items come before account balances, and a month with nothing to
 * judge gives a no-data or nothing-found answer.
 */
#include "check_records.h"

namespace {

class PayrollChecksTest : public LedgerChecksTest {
protected:
    // Changes the company that later writes and checks use. It must therefore be called before the
    // write it is meant for, and what was written earlier stays with the former company.
    void useCompany(const char *id) { taxId = QString::fromLatin1(id); }
    // The class code is fixed at 2211 whatever the item is, even for tax or insurance. The checks
    // can therefore not tell these items apart by code; the type and the texts have to do it.
    static FixtureOpenItem item(const char *type, double remaining, const char *className, const char *counterpart = "",
                                const char *resume = "", const char *period = "2024-03")
    {
        return {.period = period, .remaining = remaining, .classId = "2211", .className = className, .counterpart = counterpart,
                .resume = resume, .itemType = type};
    }
};

TEST_F(PayrollChecksTest, UnpaidWages)
{
    write([](LedgerFixture &books, CheckRecords &) {
        // Dated January and still counted in March, since an open item stays due until it is
        // settled.
        books.openItem(item("payroll_net", 8000, "应付职工薪酬-工资", "", "", "2024-01"));
        // Written out in full because the helper takes no status. With status 2 it must not be
        // counted: otherwise the amount would be 8500 and the number of items 2.
        books.openItem({.period = "2024-02", .remaining = 500, .className = "应付职工薪酬", .itemType = "payroll_net", .status = 2});
        books.openItem(item("vat", 700, "应交税费"));
        books.voucher("2024-03", "计提工资", {dr("5602", "管理费用-工资", "9000"), cr("2211", "应付职工薪酬", "9000")});
    });
    // The open items decide the amount, 8000, although the account balance is 9000. Both figures
    // are in the summary, so the difference stays visible.
    expectRows({{R"({"check":"unpaid_salary"})", "2024-03", "2024年3月估算未发放工资约 8000.00 元（开放项 1 笔）。",
                 R"({"check":"unpaid_salary","amount":8000.0,"subject_balance":9000.0,"open_remaining":8000.0,"open_count":1})"}});
    useCompany("91330100PAYABLE01");
    write([](LedgerFixture &books, CheckRecords &) {
        // Without open items the balance is used, summed over the child accounts: 5000 + 1000 =
        // 6000. February lies before this voucher, so the second row finds nothing.
        books.voucher("2024-03", "计提工资", {dr("5602", "管理费用", "6000"), cr("2211001", "应付职工薪酬-工资", "5000"), cr("2211002", "应付职工薪酬-奖金", "1000")});
    });
    expectRows({
        {R"({"check":"unpaid_salary"})", "2024-03", "2024年3月估算未发放工资约 6000.00 元（按应付职工薪酬科目余额）。",
         R"({"check":"unpaid_salary","amount":6000.0,"subject_balance":6000.0,"open_remaining":0.0,"open_count":0})"},
        {R"({"check":"unpaid_salary"})", "2024-02", "还没有相关数据。2024年2月账上暂无未发放工资余额", R"({"check":"unpaid_salary","hit_count":0})"},
    });
}

TEST_F(PayrollChecksTest, SocialInsuranceToPay)
{
    write([](LedgerFixture &books, CheckRecords &) {
        books.openItem(item("si_company", 1200, "其他应付款-社保"));
        // Its type says nothing about insurance; the words for the housing fund in its texts bring
        // it in. It is counted as housing fund, but the answer still shows its raw type, "other".
        books.openItem(item("other", 800, "其他应付款", "公积金中心", "住房公积金"));
        books.openItem(item("si_personal", 300, "其他应付款", "张三"));
        books.openItem(item("payroll_net", 5000, "应付职工薪酬"));
    });
    // The total is 300 + 1200 + 800 = 2300, and the 5000 of wages stays out. An item is named by
    // its counterpart, or by its class name where it has none, as the company part shows.
    expectRows({{R"({"check":"si_unpaid"})", "2024-03",
                 "2024年3月社保/公积金待缴约 2300.00 元（个人社保 300.00，企业社保 1200.00，公积金 800.00）：\n"
                 "· 个人社保 张三 待缴 300.00 元（属期 2024-03）\n· other 公积金中心 待缴 800.00 元（属期 2024-03）\n"
                 "· 企业社保 其他应付款-社保 待缴 1200.00 元（属期 2024-03）",
                 R"({"check":"si_unpaid","hit_count":3,"total":2300.0,"si_personal":300.0,"si_company":1200.0,"housing_fund":800.0,"hits":[)"
                 R"({"type":"个人社保","name":"张三","remaining":300.0,"period":"2024-03","item_type":"si_personal"},)"
                 R"({"type":"other","name":"公积金中心","remaining":800.0,"period":"2024-03","item_type":"other"},)"
                 R"({"type":"企业社保","name":"其他应付款-社保","remaining":1200.0,"period":"2024-03","item_type":"si_company"}]})"}});
    useCompany("91330100SIBALANC1");
    write([](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "计提社保", {dr("5602", "管理费用", "3000"), cr("2241001", "应付社保", "3000")});
        // Money paid in advance sits on an asset account whose name also mentions insurance. It is
        // neither listed nor set off, so the amount to pay is 3000 and not 2900.
        books.voucher("2024-03", "预缴社保", {dr("1221001", "其他应收款-社保", "100"), cr("1002", "银行存款", "100")});
    });
    // A balance cannot be split into the personal, company and housing parts, so these stay 0 and
    // the message adds an extra part for the rest. The summary has no such field; there only the
    // total shows the 3000.
    expectRows({
        {R"({"check":"si_unpaid"})", "2024-03",
         "2024年3月社保/公积金待缴约 3000.00 元（个人社保 0.00，企业社保 0.00，公积金 0.00，其他 3000.00）：\n· 科目余额 应付社保 待缴 3000.00 元（属期 2024-03）",
         R"({"check":"si_unpaid","hit_count":1,"total":3000.0,"si_personal":0.0,"si_company":0.0,"housing_fund":0.0,"hits":[)"
         R"({"type":"科目余额","name":"应付社保","remaining":3000.0,"period":"2024-03","item_type":"balance"}]})"},
        {R"({"check":"si_unpaid"})", "2024-02", "2024年2月未发现待缴社保/公积金开放项（或对应应付余额）。", R"({"check":"si_unpaid","hit_count":0})"},
    });
    useCompany("91330100SITWENTY1");
    write([](LedgerFixture &books, CheckRecords &) {
        // Twenty items of 10.5 make 210. Count and total cover them all, while the message and the
        // summary list stop at 15.
        for (int i = 0; i < 20; ++i)
            books.openItem(item("si_personal", 10.5, "其他应付款"));
    });
    const AgentStepLocalResult twenty = check("si_unpaid");
    EXPECT_EQ(twenty.summary.value("hit_count").toInteger(), 20);
    EXPECT_EQ(twenty.summary.value("total").toDouble(), 210.0);
    EXPECT_EQ(twenty.summary.value("hits").toList().size(), 15u);
    EXPECT_EQ(twenty.message.count("\n· "), 15);
}

TEST_F(PayrollChecksTest, RosterAgainstPayrollVouchers)
{
    const QStringList names{"赵一", "钱二", "孙三", "李四", "周五", "吴六", "郑七", "王八", "冯九", "陈十"};
    write([&names](LedgerFixture &books, CheckRecords &) {
        // Puts all ten names on the month's roster but gives an income only to the first few, so
        // the gap between people and earners can be set for each month.
        const auto roster = [&](const char *period, int withPay) {
            for (int i = 0; i < names.size(); ++i)
                books.rosterPerson(period, {.name = names[i], .income = i < withPay ? 8000.0 : 0.0});
        };
        // Writes the first few names into the voucher text, which is where the check looks for
        // them. With 0 the text names nobody.
        const auto payroll = [&](const char *period, int named) {
            books.voucher(period, "发放工资 " + names.mid(0, named).join(' '), {dr("2211", "应付职工薪酬", "80000"), cr("1002", "银行存款", "80000")});
        };
        roster("2024-03", 10);
        payroll("2024-03", 3);
        roster("2024-04", 10);
        payroll("2024-04", 8);
        roster("2024-05", 10);
        payroll("2024-05", 0);
        roster("2024-06", 9);
        roster("2024-07", 8);
        books.rosterPerson("2024-08", {.name = "王", .income = 100});
        books.voucher("2024-08", "王总报销", {dr("5602", "管理费用-薪资", "100"), cr("1001", "库存现金", "100")});
        // Written once for March and not settled, so it appears as one open item in each month
        // asked about from March to September.
        books.openItem(item("payroll_net", 5000, "应付职工薪酬"));
        books.voucher("2024-09", "计提工资", {dr("5602", "管理费用-工资", "1000"), cr("2211", "应付职工薪酬", "1000")});
    });
    // Returns a QString: "text + ..." alone would be a string builder that outlives text.
    const auto facts = [](int r, int p, int v, const char *debit, int k, bool open = true) -> QString {
        QString text = QString("花名册 vs 工资人数：\n· 花名册 %1 人，其中有应税收入(sre) %2 人\n· 本期工资/薪酬相关凭证 %3 张，借方合计约 %4 元")
                           .arg(r).arg(p).arg(v).arg(debit);
        if (open)
            text += "\n· 待发工资开放项 1 笔";
        if (k > 0)
            text += QString("\n· 凭证摘要中能对上花名册姓名的约 %1 人").arg(k);
        return text + "\n";
    };
    const QString neutral = "花名册与工资侧未见明显人数断裂，仅供交叉核对参考。";
    // In March 3 of 10 names are found and the check remarks on it; 8 are enough, and 0 is taken
    // to mean that the texts carry no names, so no remark is made. One person without income in
    // June is tolerated, two in July are not. June and July have no wage voucher, and that alone
    // is no hit here. In September a wage voucher meets an empty roster, which is a hit, and only
    // its debit side of 1000 is counted.
    expectRows({
        {R"({"check":"roster_payroll"})", "2024-03", "2024年3月" + facts(10, 10, 1, "80000.00", 3) + "摘要能对上的姓名明显少于花名册，可能存在代发或姓名未写入摘要。",
         R"({"check":"roster_payroll","roster_count":10,"with_income_count":10,"payroll_voucher_count":1,"payroll_debit":80000.0,)"
         R"("name_hit_count":3,"payroll_open_count":1,"hit_count":1})"},
        {R"({"check":"roster_payroll"})", "2024-04", "2024年4月" + facts(10, 10, 1, "80000.00", 8) + neutral,
         R"({"check":"roster_payroll","roster_count":10,"with_income_count":10,"payroll_voucher_count":1,"payroll_debit":80000.0,)"
         R"("name_hit_count":8,"payroll_open_count":1,"hit_count":0})"},
        {R"({"check":"roster_payroll"})", "2024-05", "2024年5月" + facts(10, 10, 1, "80000.00", 0) + neutral,
         R"({"check":"roster_payroll","roster_count":10,"with_income_count":10,"payroll_voucher_count":1,"payroll_debit":80000.0,)"
         R"("name_hit_count":0,"payroll_open_count":1,"hit_count":0})"},
        {R"({"check":"roster_payroll"})", "2024-06", "2024年6月" + facts(10, 9, 0, "0.00", 0) + neutral,
         R"({"check":"roster_payroll","roster_count":10,"with_income_count":9,"payroll_voucher_count":0,"payroll_debit":0.0,)"
         R"("name_hit_count":0,"payroll_open_count":1,"hit_count":0})"},
        {R"({"check":"roster_payroll"})", "2024-07", "2024年7月" + facts(10, 8, 0, "0.00", 0) + "花名册人数与有收入人数相差 2，建议核对是否有人未发薪或名册冗余。",
         R"({"check":"roster_payroll","roster_count":10,"with_income_count":8,"payroll_voucher_count":0,"payroll_debit":0.0,)"
         R"("name_hit_count":0,"payroll_open_count":1,"hit_count":1})"},
        // A one-character name is never matched.
        {R"({"check":"roster_payroll"})", "2024-08", "2024年8月" + facts(1, 1, 1, "100.00", 0) + neutral,
         R"({"check":"roster_payroll","roster_count":1,"with_income_count":1,"payroll_voucher_count":1,"payroll_debit":100.0,)"
         R"("name_hit_count":0,"payroll_open_count":1,"hit_count":0})"},
        {R"({"check":"roster_payroll"})", "2024-09", "2024年9月" + facts(0, 0, 1, "1000.00", 0) + "有工资凭证但花名册为空，建议先维护个税花名册。",
         R"({"check":"roster_payroll","roster_count":0,"with_income_count":0,"payroll_voucher_count":1,"payroll_debit":1000.0,)"
         R"("name_hit_count":0,"payroll_open_count":1,"hit_count":1})"},
    });
    // A company with no books at all gets the no-data answer instead of a set of zero figures.
    useCompany("91330100NOROSTER1");
    expectRows({{R"({"check":"roster_payroll"})", "2024-03", "还没有相关数据。2024年3月暂无花名册与工资相关数据可核对",
                 R"({"check":"roster_payroll","hit_count":0})"}});
}

TEST_F(PayrollChecksTest, AccrualComplete)
{
    write([](LedgerFixture &books, CheckRecords &) {
        // March gets a roster and no voucher, April a roster and an accrual, so the two months
        // differ only in whether the wages were booked.
        for (const char *period : {"2024-03", "2024-04"}) {
            books.rosterPerson(period, {.name = "赵一", .income = 3000});
            books.rosterPerson(period, {.name = "钱二", .income = 2000});
        }
        books.voucher("2024-04", "计提4月工资", {dr("5602", "管理费用-工资", "5000"), cr("2211", "应付职工薪酬", "5000")});
        // Debits a wage expense and pays it in cash, without touching the wages payable account,
        // so it is no accrual.
        books.voucher("2024-05", "支付临时工", {dr("5602", "管理费用-工资", "800"), cr("1001", "库存现金", "800")});
    });
    // March gives two issues from one gap: people on the roster without an accrual, and people
    // with pay while the account's credit is 0. In April the credit of 5000 settles both. May has
    // no roster of its own, and the 5000 still owed from April is not enough for a judgement
    // either, so the answer is that there is no data.
    expectRows({
        {R"({"check":"payroll_complete"})", "2024-03",
         "2024年3月薪酬计提完整性关注 2 项：\n· 花名册有 2 人，但本期未见应付职工薪酬贷方计提\n· 花名册有应发工资人数 2，但科目本期贷方发生额为 0\n"
         "（花名册 2 人 / 本期贷方 0.00 / 计提凭证 0 张）\n未发金额明细可用「还有多少工资未发」另行查询。",
         R"({"check":"payroll_complete","hit_count":2,"roster_count":2,"with_pay_count":2,"period_credit":0.0,"ending_payable":0.0,)"
         R"("accrue_vouchers":0,"issues":["花名册有 2 人，但本期未见应付职工薪酬贷方计提","花名册有应发工资人数 2，但科目本期贷方发生额为 0"]})"},
        {R"({"check":"payroll_complete"})", "2024-04",
         "2024年4月薪酬计提完整性：花名册 2 人（有应发 2），本期应付职工薪酬贷方发生 5000.00 元，相关计提凭证约 1 张，期末欠付约 5000.00 元。未见明显漏提。",
         R"({"check":"payroll_complete","hit_count":0,"roster_count":2,"with_pay_count":2,"period_credit":5000.0,"ending_payable":5000.0,"accrue_vouchers":1})"},
        // Wage lines alone, without a roster or an accrual, are nothing to judge.
        {R"({"check":"payroll_complete"})", "2024-05", "还没有相关数据。2024年5月暂无花名册与薪酬计提数据可核对完整性",
         R"({"check":"payroll_complete","hit_count":0})"},
    });
}

} // namespace
