/*
 * Tests how the agent spots suspicious patterns in vouchers: poor summaries, large or round
 * amounts, weekend dates, costs from another period and revenue close to the month end. The date
 * helpers are tested directly, with malformed texts among the inputs. The other tests write
 * vouchers into a ledger and give expectRows one row per request, with the JSON arguments, the
 * period, the message and the summary. Rows that end in true hold only the headline, so their hits
 * are pinned down by the summary. Voucher numbers follow the order of writing within a period, so
 * a voucher put in the middle shifts the expected texts.
 */
#include "check_records.h"

#include "agent/checks/voucher_pattern_checks.h"

namespace {

using VoucherPatternChecks::dayOfMonth;
using VoucherPatternChecks::lastDayOfPeriod;
using VoucherPatternChecks::weekdayOfDate;

TEST(VoucherPatternDates, WeekdayDayAndMonthEnd)
{
    // Weekdays run from 1 for Monday to 7 for Sunday. The two helpers can disagree on whether a
    // text is readable: 20240229 has no weekday, yet its last two digits give day 29, and month 00
    // rules out a weekday but not the day. With the year at the end, neither finds anything.
    const struct {
        const char *date;
        std::optional<int> weekday;
        std::optional<int> day;
    } dates[] = {
        {"2024-03-02", 6, 2},
        {"2024/3/3", 7, 3},
        {"2024年3月2日", 6, 2},
        {" 2024.3.9 ", 6, std::nullopt}, // dots read as a date only for the weekday
        {"2024-03-04", 1, 4},
        {"03/02/2024", std::nullopt, std::nullopt},
        {"2024-02-30", 5, 30}, // carries into March: 2024-03-01 is a Friday
        {"2024-13-01", 3, 1},  // month 13 is January 2025
        {"2024-00-05", std::nullopt, 5},
        {"20240229", std::nullopt, 29},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto &d : dates) {
        EXPECT_EQ(weekdayOfDate(QString::fromUtf8(d.date)), d.weekday) << d.date;
        EXPECT_EQ(dayOfMonth(QString::fromUtf8(d.date)), d.day) << d.date;
    }
    // Century years need the full leap rule: 1900 is divisible by 100 but not by 400 and gets 28
    // days, while 2000 gets 29. A month that is missing, unreadable or out of range falls back to
    // 31.
    const struct {
        const char *period;
        int lastDay;
    } months[] = {{"2024-02", 29}, {"2023-02", 28}, {"1900-02", 28}, {"2000-02", 29}, {"2024-04", 30},
                  {"2024-12", 31}, {"2024-13", 31}, {"2024-00", 31}, {"2024", 31},    {"abcd-ef", 31}};
    for (const auto &m : months)
        EXPECT_EQ(lastDayOfPeriod(QString::fromUtf8(m.period)), m.lastDay) << m.period;
}

class VoucherPatternChecksTest : public LedgerChecksTest {};

TEST_F(VoucherPatternChecksTest, SummaryRules)
{
    write([](LedgerFixture &books, CheckRecords &) {
        // lineSummaries decides whether the two lines carry text of their own, which the check
        // looks at besides the voucher summary.
        const auto v = [&books](const char *period, const char *resume, bool lineSummaries) {
            const QString line = lineSummaries ? QStringLiteral("明细") : QString();
            books.voucher(period, resume, {dr("5602", "管理费用", "10", line), cr("1001", "库存现金", "10", line)});
        };
        // The 13th finding in list order, so it counts in hit_count but drops off the 12 listed.
        // July repeats it alone to show its two reasons joined.
        v("2024-03", "", false);
        // Blanks alone count as an empty summary and are shown as （空）.
        v("2024-03", "  ", true);
        v("2024-03", "A", true);
        // Caught in this spelling and in the next, so capitals make no difference between the two.
        v("2024-03", "TEST", true);
        v("2024-03", "Test", true);
        v("2024-03", "2024/03", true);
        v("2024-03", "。。", true);
        // Passes although its lines have no text. The same lack is reported for 记-14, whose
        // summary is just OK.
        v("2024-03", "收到甲公司货款", false);
        // Five vouchers sharing a summary of six characters are enough to report each of them.
        for (int i = 0; i < 5; ++i)
            v("2024-03", "支付办公费用", true);
        v("2024-03", "OK", false);
        // Stays just inside the rule for shared summaries: four copies are too few, and the five
        // vouchers below share seven characters, which no longer counts as short. April must come
        // out clean with 4 + 5 = 9 vouchers.
        for (int i = 0; i < 4; ++i)
            v("2024-04", "支付办公费用", true);
        for (int i = 0; i < 5; ++i)
            v("2024-04", "支付办公用品款", true);
        // Enough to pass both limits: hit_count stops at 20 and the list at 12.
        for (int i = 0; i < 30; ++i)
            v("2024-05", "", true);
        v("2024-07", "", false);
    });
    // voucher_count appears only in the rows without findings, where it tells the clean April with
    // 9 vouchers from the empty June with 0. One voucher can have several reasons, but it gives
    // one hit with the reasons joined by 、.
    expectRows({
        {R"({"check":"summary_norm"})", "2024-03",
         "2024年3月摘要可能不规范的凭证 13 张：\n· 记-14「OK」— 分录行也无摘要\n· 记-13「支付办公费用」— 多张凭证共用过短摘要\n"
         "· 记-12「支付办公费用」— 多张凭证共用过短摘要\n· 记-11「支付办公费用」— 多张凭证共用过短摘要\n"
         "· 记-10「支付办公费用」— 多张凭证共用过短摘要\n· 记-9「支付办公费用」— 多张凭证共用过短摘要\n· 记-7「。。」— 摘要无效\n"
         "· 记-6「2024/03」— 摘要几乎只有数字/符号\n· 记-5「Test」— 摘要过于笼统\n· 记-4「TEST」— 摘要过于笼统\n· 记-3「A」— 摘要过短\n"
         "· 记-2「（空）」— 摘要为空\n建议写清「谁/什么业务/多少钱相关」，例如「收XX公司货款」「付张三差旅报销」。",
         R"({"check":"summary_norm","hit_count":13,"hits":[)"
         R"({"voucher":"记-14","date":"2024-03-15","resume":"OK","reason":"分录行也无摘要"},)"
         R"({"voucher":"记-13","date":"2024-03-15","resume":"支付办公费用","reason":"多张凭证共用过短摘要"},)"
         R"({"voucher":"记-12","date":"2024-03-15","resume":"支付办公费用","reason":"多张凭证共用过短摘要"},)"
         R"({"voucher":"记-11","date":"2024-03-15","resume":"支付办公费用","reason":"多张凭证共用过短摘要"},)"
         R"({"voucher":"记-10","date":"2024-03-15","resume":"支付办公费用","reason":"多张凭证共用过短摘要"},)"
         R"({"voucher":"记-9","date":"2024-03-15","resume":"支付办公费用","reason":"多张凭证共用过短摘要"},)"
         R"({"voucher":"记-7","date":"2024-03-15","resume":"。。","reason":"摘要无效"},)"
         R"({"voucher":"记-6","date":"2024-03-15","resume":"2024/03","reason":"摘要几乎只有数字/符号"},)"
         R"({"voucher":"记-5","date":"2024-03-15","resume":"Test","reason":"摘要过于笼统"},)"
         R"({"voucher":"记-4","date":"2024-03-15","resume":"TEST","reason":"摘要过于笼统"},)"
         R"({"voucher":"记-3","date":"2024-03-15","resume":"A","reason":"摘要过短"},)"
         R"({"voucher":"记-2","date":"2024-03-15","resume":"（空）","reason":"摘要为空"}]})"},
        {R"({"check":"summary_norm"})", "2024-04", "2024年4月抽查摘要信息，未发现明显不规范项。",
         R"({"check":"summary_norm","hit_count":0,"voucher_count":9})"},
        {R"({"check":"summary_norm"})", "2024-07",
         "2024年7月摘要可能不规范的凭证 1 张：\n· 记-1「（空）」— 摘要为空、分录行也无摘要\n建议写清「谁/什么业务/多少钱相关」，例如「收XX公司货款」「付张三差旅报销」。",
         R"({"check":"summary_norm","hit_count":1,"hits":[{"voucher":"记-1","date":"2024-07-15","resume":"（空）","reason":"摘要为空、分录行也无摘要"}]})"},
        {R"({"check":"summary_norm"})", "2024-06", "还没有相关数据。2024年6月暂无凭证可检查摘要",
         R"({"check":"summary_norm","hit_count":0,"voucher_count":0})"},
    });
    const AgentStepLocalResult thirty = check("summary_norm", "2024-05");
    EXPECT_EQ(thirty.summary.value("hit_count").toInteger(), 20);
    EXPECT_EQ(thirty.summary.value("hits").toList().size(), 12u);
    EXPECT_EQ(thirty.message.count("\n· "), 12);
}

TEST_F(VoucherPatternChecksTest, LargeAndRoundAmounts)
{
    write([](LedgerFixture &books, CheckRecords &) {
        // The amounts sit close to the limits. 49999.99 misses 50000 by a cent, 12000.04 is four
        // cents off a round figure, 12500 is a multiple of 500 but not of 1000, and 9000 is round
        // but below 10000. 20,000.00 and 20000 must read as the same amount.
        for (const auto &[resume, amount] : std::vector<std::pair<const char *, const char *>>{
                 {"采购设备", "50000.00"}, {"采购材料", "49999.99"}, {"支付房租", "12000"}, {"支付货款", "12000.04"},
                 {"支付押金", "12500.00"}, {"支付工资", "9000.00"}, {"预付货款", "20,000.00"}, {"预付运费", "20000"},
                 // A few yuan either side of a round unit is a real amount, not rounding noise.
                 {"支付服务费", "10004.00"}, {"支付咨询费", "10999"}, {"支付设计费", "11001.00"}, {"支付培训费", "11996.00"}})
            books.voucher("2024-03", resume, {dr("5602", "管理费用", amount), cr("1002", "银行存款", amount)});
    });
    // Belongs to the message only when there are hits; the rows with a zero unit and with an empty
    // month end without it.
    const QString roundTail = "\n提示：整数金额不一定错误，但异常高频凑整值得复核。";
    // Arguments may be numbers or text. An unreadable threshold falls back to 50000, and a
    // negative one loses its sign, so -20000 works as 20000. Thresholds are inclusive and hits are
    // sorted by amount, largest first. With threshold 12500 and unit -500 taken as 500, 12500 = 25
    // × 500 comes in and 12000 drops out. A unit of 0 gives no hits. The summary reports the
    // values in force, even for an empty month.
    expectRows({
        {R"({"check":"large_amount"})", "2024-03", "2024年3月大额凭证（阈值 50000 元）共 1 张：\n· 记-1（2024-03-15）采购设备 · 金额 50000.00 元",
         R"({"check":"large_amount","hit_count":1,"threshold":50000.0,"hits":[{"voucher":"记-1","date":"2024-03-15","resume":"采购设备","amount":50000.0}]})"},
        {R"({"check":"large_amount","threshold":"abc"})", "2024-03", "2024年3月大额凭证（阈值 50000 元）共 1 张：", 
         R"({"check":"large_amount","hit_count":1,"threshold":50000.0,"hits":[{"voucher":"记-1","date":"2024-03-15","resume":"采购设备","amount":50000.0}]})",
         true},
        // Equal amounts keep the list order (记-8 before 记-7).
        {R"({"check":"large_amount","threshold":-20000})", "2024-03",
         "2024年3月大额凭证（阈值 20000 元）共 4 张：\n· 记-1（2024-03-15）采购设备 · 金额 50000.00 元\n"
         "· 记-2（2024-03-15）采购材料 · 金额 49999.99 元\n· 记-8（2024-03-15）预付运费 · 金额 20000.00 元\n"
         "· 记-7（2024-03-15）预付货款 · 金额 20000.00 元",
         R"({"check":"large_amount","hit_count":4,"threshold":20000.0,"hits":[)"
         R"({"voucher":"记-1","date":"2024-03-15","resume":"采购设备","amount":50000.0},)"
         R"({"voucher":"记-2","date":"2024-03-15","resume":"采购材料","amount":49999.99},)"
         R"({"voucher":"记-8","date":"2024-03-15","resume":"预付运费","amount":20000.0},)"
         R"({"voucher":"记-7","date":"2024-03-15","resume":"预付货款","amount":20000.0}]})"},
        {R"({"check":"large_amount","threshold":"60000"})", "2024-03", "2024年3月未发现借方合计 ≥ 60000 元的大额凭证。",
         R"({"check":"large_amount","hit_count":0,"threshold":60000.0})"},
        {R"({"check":"large_amount"})", "2024-04", "还没有相关数据。2024年4月还没有记账凭证",
         R"({"check":"large_amount","hit_count":0,"threshold":50000.0})"},
        {R"({"check":"round_amount"})", "2024-03",
         "2024年3月大额整数分录 4 张（阈值 ≥10000，按 1000 整数）：\n· 记-1（2024-03-15）采购设备 · 金额 50000.00 元\n"
         "· 记-8（2024-03-15）预付运费 · 金额 20000.00 元\n· 记-7（2024-03-15）预付货款 · 金额 20000.00 元\n"
         "· 记-3（2024-03-15）支付房租 · 金额 12000.00 元" + roundTail,
         R"({"check":"round_amount","hit_count":4,"threshold":10000.0,"round_unit":1000.0,"hits":[)"
         R"({"voucher":"记-1","date":"2024-03-15","resume":"采购设备","amount":50000.0},)"
         R"({"voucher":"记-8","date":"2024-03-15","resume":"预付运费","amount":20000.0},)"
         R"({"voucher":"记-7","date":"2024-03-15","resume":"预付货款","amount":20000.0},)"
         R"({"voucher":"记-3","date":"2024-03-15","resume":"支付房租","amount":12000.0}]})"},
        {R"({"check":"round_amount","round_unit":"-500","threshold":12500})", "2024-03",
         "2024年3月大额整数分录 4 张（阈值 ≥12500，按 500 整数）：",
         R"({"check":"round_amount","hit_count":4,"threshold":12500.0,"round_unit":500.0,"hits":[)"
         R"({"voucher":"记-1","date":"2024-03-15","resume":"采购设备","amount":50000.0},)"
         R"({"voucher":"记-8","date":"2024-03-15","resume":"预付运费","amount":20000.0},)"
         R"({"voucher":"记-7","date":"2024-03-15","resume":"预付货款","amount":20000.0},)"
         R"({"voucher":"记-5","date":"2024-03-15","resume":"支付押金","amount":12500.0}]})",
         true},
        {R"({"check":"round_amount","round_unit":0})", "2024-03", "2024年3月未发现 ≥10000 元且按 0 凑整的凭证。",
         R"({"check":"round_amount","hit_count":0,"threshold":10000.0,"round_unit":0.0})"},
        {R"({"check":"round_amount"})", "2024-04", "还没有相关数据。2024年4月还没有记账凭证",
         R"({"check":"round_amount","hit_count":0,"threshold":10000.0,"round_unit":1000.0})"},
    });
}

TEST_F(VoucherPatternChecksTest, WeekendDates)
{
    write([](LedgerFixture &books, CheckRecords &) {
        // The Saturday comes in two spellings and the Sunday in a third. 2024-03-04 is a Monday
        // and 03/02/2024 cannot be read, so 记-4 and 记-5 are passed over without an error.
        for (const char *date : {"2024-03-02", "2024/3/3", "2024年3月2日", "2024-03-04", "03/02/2024"})
            books.voucher("2024-03", "报销", {dr("5602", "管理费用", "100"), cr("1001", "库存现金", "100")}, LedgerFixture::State::live, date);
        // 2024-04-01 is a Monday, so April has data but no finding and must not get the no-data
        // answer.
        books.voucher("2024-04", " ", {dr("5602", "管理费用", "100"), cr("1001", "库存现金", "100")}, LedgerFixture::State::live, "2024-04-01");
    });
    // Dates are printed as they were written, not in one common form; only the weekday next to
    // them is worked out.
    expectRows({
        {R"({"check":"weekend_voucher"})", "2024-03",
         "2024年3月周末入账凭证 3 张（仅按日历周六日判断，不含法定节假日调休）：\n· 记-3（2024年3月2日 周六）报销 · 金额 100.00 元\n"
         "· 记-2（2024/3/3 周日）报销 · 金额 100.00 元\n· 记-1（2024-03-02 周六）报销 · 金额 100.00 元",
         R"({"check":"weekend_voucher","hit_count":3,"hits":[)"
         R"({"voucher":"记-3","date":"2024年3月2日","weekday":"周六","resume":"报销","amount":100.0},)"
         R"({"voucher":"记-2","date":"2024/3/3","weekday":"周日","resume":"报销","amount":100.0},)"
         R"({"voucher":"记-1","date":"2024-03-02","weekday":"周六","resume":"报销","amount":100.0}]})"},
        {R"({"check":"weekend_voucher"})", "2024-04", "2024年4月未发现落在周六/周日的入账凭证。", R"({"check":"weekend_voucher","hit_count":0})"},
        {R"({"check":"weekend_voucher"})", "2024-05", "还没有相关数据。2024年5月还没有记账凭证", R"({"check":"weekend_voucher","hit_count":0})"},
    });
}

TEST_F(VoucherPatternChecksTest, CrossPeriodClues)
{
    write([](LedgerFixture &books, CheckRecords &) {
        using State = LedgerFixture::State;
        // Reported for its date alone: 2024-02-28 lies before period 2024-03, while the summary
        // says nothing about time.
        books.voucher("2024-03", "支付房租", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "300")}, State::live, "2024-02-28");
        // The date fits the period, so the earlier year in the summary is the clue. The account is
        // 6602 here and 5602 above, and both count as expenses.
        books.voucher("2024-03", "支付2023年12月电费", {dr("6602", "管理费用-电费", "80"), cr("1002", "银行存款", "80")}, State::live, "2024-03-05");
        // Debits a fixed asset and no expense account, so it is not expected among the hits.
        books.voucher("2024-03", "补提", {dr("1601", "固定资产", "500"), cr("1002", "银行存款", "500")});
        // Names the month before, but within the year of the period, and stays out, unlike the
        // 2023 bill above.
        books.voucher("2024-03", "支付2024年2月电费", {dr("5602", "管理费用", "90"), cr("1002", "银行存款", "90")});
        // The expense account stands on the credit side only, and the voucher stays out in spite
        // of 上月 in its summary.
        books.voucher("2024-03", "上月费用冲回", {dr("1002", "银行存款", "60"), cr("5602", "管理费用", "60")});
        // The clue 上年库存 is in the text of a line, so lines are searched too. The hit still shows
        // the voucher's own summary, 结转.
        books.voucher("2024-03", "结转", {dr("5401", "主营业务成本", "700", "上年库存"), cr("1405", "库存商品", "700")});
        for (int i = 0; i < 16; ++i)
            books.voucher("2024-04", "补记办公费", {dr("5602", "管理费用", "10"), cr("1001", "库存现金", "10")});
        books.voucher("2024-05", "支付水费", {dr("5602", "管理费用", "10"), cr("1001", "库存现金", "10")});
    });
    // Hits keep the list order, highest number first, and are not sorted by amount: 700, 80, 300.
    expectRows({
        {R"({"check":"cross_period"})", "2024-03",
         "2024年3月疑似跨期费用 3 张：\n· 记-6 2024-03-15 结转 约 700.00 元（摘要跨期线索）\n"
         "· 记-2 2024-03-05 支付2023年12月电费 约 80.00 元（摘要跨期线索）\n· 记-1 2024-02-28 支付房租 约 300.00 元（凭证日期早于属期）",
         R"({"check":"cross_period","hit_count":3,"hits":[)"
         R"({"voucher":"记-6","date":"2024-03-15","resume":"结转","amount":700.0,"reason":"摘要跨期线索"},)"
         R"({"voucher":"记-2","date":"2024-03-05","resume":"支付2023年12月电费","amount":80.0,"reason":"摘要跨期线索"},)"
         R"({"voucher":"记-1","date":"2024-02-28","resume":"支付房租","amount":300.0,"reason":"凭证日期早于属期"}]})"},
        {R"({"check":"cross_period"})", "2024-05", "2024年5月未发现明显的跨期费用凭证（摘要/日期线索）。", R"({"check":"cross_period","hit_count":0})"},
        {R"({"check":"cross_period"})", "2024-06", "还没有相关数据。2024年6月暂无凭证", R"({"check":"cross_period","hit_count":0})"},
    });
    // One voucher more than the check holds. hit_count stops at 15, and the list is not cut to 12
    // as in summary_norm, so summary and message both show 15.
    const AgentStepLocalResult sixteen = check("cross_period", "2024-04");
    EXPECT_EQ(sixteen.summary.value("hit_count").toInteger(), 15);
    EXPECT_EQ(sixteen.summary.value("hits").toList().size(), 15u);
    EXPECT_EQ(sixteen.message.count("\n· "), 15);
    EXPECT_FALSE(sixteen.message.contains("· 记-1 ")); // the 16th in list order is not held
}

TEST_F(VoucherPatternChecksTest, RevenueCutoff)
{
    write([](LedgerFixture &books, CheckRecords &) {
        using State = LedgerFixture::State;
        // The code can be changed so that one sale is booked to 6001 instead of 5001; both count
        // as revenue.
        const auto sale = [&books](const char *resume, const char *amount, const char *date, const char *code = "5001") {
            books.voucher("2024-02", resume, {dr("1122", "应收账款", amount), cr(code, "主营业务收入", amount)}, State::live, date);
        };
        // February 2024 ends on the 29th, so the last three days are the 27th to the 29th and this
        // date is just inside. The amount equals the default threshold, which is inclusive.
        sale("销售商品", "10000.00", "2024-02-27");
        // One cent below the default threshold, so it turns up only in the row that asks for
        // 9999.99.
        sale("销售商品", "9999.99", "2024-02-28");
        // Far below the threshold, but a date in March under period 2024-02 is enough for a hit at
        // this amount.
        sale("销售服务", "100", "2024-03-01", "6001");
        // Has no revenue account, so neither the month-end date nor 上月 in the summary brings it
        // in.
        books.voucher("2024-02", "上月收入", {dr("5602", "管理费用", "500"), cr("1002", "银行存款", "500")}, State::live, "2024-02-29");
        // Small and mid-month; the hit comes from 跨月确认 in the text of the revenue line.
        books.voucher("2024-02", "销售", {dr("1122", "应收账款", "300"), cr("5001", "主营业务收入", "300", "跨月确认")}, State::live, "2024-02-12");
        // A hit because its date is in March, its period is February and its amount reaches the
        // threshold. F002 has the other direction and F003 is only 500, and both are left out.
        books.invoice({.invoiceDate = "2024-03-01", .direction = 1, .amount = 20000, .counterpart = "客户乙", .period = "2024-02", .invoiceNo = "F001"});
        books.invoice({.invoiceDate = "2024-03-01", .direction = 2, .amount = 20000, .counterpart = "供应商丙", .period = "2024-02", .invoiceNo = "F002"});
        books.invoice({.invoiceDate = "2024-03-02", .direction = 1, .amount = 500, .counterpart = "客户丁", .period = "2024-02", .invoiceNo = "F003"});
        // An ordinary sale in mid-month, so June has data but no finding and its message names the
        // limits in force.
        books.voucher("2024-06", "销售", {dr("1122", "应收账款", "300"), cr("5001", "主营业务收入", "300")});
    });
    const QString tail = "\n提示：月末大额或跨期摘要不一定违规，请结合合同与履约时点判断。";
    const char *invoiceHit = R"({"voucher":"销项发票 F001","date":"2024-03-01","resume":"客户乙","amount":20000.0,"reason":"票面日期 2024-03 与属期 2024-02 不一致"})";
    // Starts with the comma before hits and closes the whole object, so it has to follow a summary
    // that lacks its closing brace. The first literal is wrapped in QString because two char
    // pointers cannot be joined with +.
    const QString hits3 = QString(R"(,"hits":[)") + invoiceHit
        + R"(,{"voucher":"记-1","date":"2024-02-27","resume":"销售商品","amount":10000.0,"reason":"月末3日内大额收入"},)"
          R"({"voucher":"记-5","date":"2024-02-12","resume":"销售","amount":300.0,"reason":"摘要含跨期/截止线索"},)"
          R"({"voucher":"记-3","date":"2024-03-01","resume":"销售服务","amount":100.0,"reason":"凭证日期属期与账期不一致"}]})";
    // Invoices and vouchers share one list, largest amount first: 20000, 10000, 300, 100.
    // month_end_days is kept between 1 and 7. A 0 becomes 1, which leaves only the 29th and drops
    // 记-1; a 10 becomes 7 and covers the 23rd to the 29th. Unreadable text gives the default of 3.
    // The reason and the summary show the adjusted number, not the one asked for.
    expectRows({
        {R"({"check":"revenue_cutoff"})", "2024-02",
         "2024年2月收入截止关注 4 项：\n· 销项发票 F001（2024-03-01）客户乙 20000.00 元 — 票面日期 2024-03 与属期 2024-02 不一致\n"
         "· 记-1（2024-02-27）销售商品 10000.00 元 — 月末3日内大额收入\n· 记-5（2024-02-12）销售 300.00 元 — 摘要含跨期/截止线索\n"
         "· 记-3（2024-03-01）销售服务 100.00 元 — 凭证日期属期与账期不一致" + tail,
         R"({"check":"revenue_cutoff","hit_count":4,"threshold":10000.0,"month_end_days":3)" + hits3},
        {R"({"check":"revenue_cutoff","month_end_days":0})", "2024-02", "2024年2月收入截止关注 3 项：",
         QString(R"({"check":"revenue_cutoff","hit_count":3,"threshold":10000.0,"month_end_days":1,"hits":[)") + invoiceHit
             + R"(,{"voucher":"记-5","date":"2024-02-12","resume":"销售","amount":300.0,"reason":"摘要含跨期/截止线索"},)"
               R"({"voucher":"记-3","date":"2024-03-01","resume":"销售服务","amount":100.0,"reason":"凭证日期属期与账期不一致"}]})",
         true},
        {R"({"check":"revenue_cutoff","month_end_days":"10","threshold":"9999.99"})", "2024-02", "2024年2月收入截止关注 5 项：",
         QString(R"({"check":"revenue_cutoff","hit_count":5,"threshold":9999.99,"month_end_days":7,"hits":[)") + invoiceHit
             + R"(,{"voucher":"记-1","date":"2024-02-27","resume":"销售商品","amount":10000.0,"reason":"月末7日内大额收入"},)"
               R"({"voucher":"记-2","date":"2024-02-28","resume":"销售商品","amount":9999.99,"reason":"月末7日内大额收入"},)"
               R"({"voucher":"记-5","date":"2024-02-12","resume":"销售","amount":300.0,"reason":"摘要含跨期/截止线索"},)"
               R"({"voucher":"记-3","date":"2024-03-01","resume":"销售服务","amount":100.0,"reason":"凭证日期属期与账期不一致"}]})",
         true},
        {R"({"check":"revenue_cutoff","month_end_days":"abc"})", "2024-06", "2024年6月未发现明显收入截止风险（阈值 ≥10000 元，关注月末 3 日及跨期摘要）。",
         R"({"check":"revenue_cutoff","hit_count":0,"threshold":10000.0,"month_end_days":3})"},
        {R"({"check":"revenue_cutoff"})", "2024-05", "还没有相关数据。2024年5月暂无凭证/销项发票可做收入截止检查",
         R"({"check":"revenue_cutoff","hit_count":0,"threshold":10000.0,"month_end_days":3})"},
    });
}

} // namespace
