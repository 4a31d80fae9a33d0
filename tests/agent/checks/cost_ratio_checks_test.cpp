/*
 * Tests rev_cost_vol, which compares cost of sales with revenue over the months up to 2024-03.
 * Each test books sales and costs as vouchers, runs the check with a look-back and a threshold in
 * percentage points, and compares the average, range, swing and month-to-month jumps. Jumps and
 * swing are measured separately, so either may reach the threshold without the other. The tests
 * also fix how odd arguments are read and how months without revenue are treated.
 */
#include "support/agent_ledger_fixture.h"
#include "util/period_util.h"

namespace {

// Months of revenue and cost of sales seeded on a real ledger file; the check runs on 2024-03.
class CostRatioChecksTest : public AgentLedgerTest {
protected:
    // An empty string leaves out that voucher, which is how a month with cost but no revenue is
    // made.
    void month(LedgerFixture &books, const QString &period, const QString &revenue, const QString &cost)
    {
        if (!revenue.isEmpty())
            books.voucher(period, "销售", {dr("1122", "应收账款", revenue), cr("5001", "主营业务收入", revenue)});
        if (!cost.isEmpty())
            books.voucher(period, "结转成本", {dr("5401", "主营业务成本", cost), cr("1405", "库存商品", cost)});
    }

    AgentStepLocalResult vol(const char *extraArgs)
    {
        // extraArgs is pasted in before the closing brace, so it must start with a comma or be
        // empty. The temporary string lives until the whole statement ends, so the pointer from
        // c_str() stays valid during the call.
        return check(args((std::string(R"({"check":"rev_cost_vol")") + extraArgs + "}").c_str()));
    }
};

TEST_F(CostRatioChecksTest, MeanRangeSwingAndJumps)
{
    // The ratios are 60, 62 and 75: mean 197 / 3 = 65.67, shown as 65.7 in the text, and swing 75
    // - 60 = 15.
    seed([this](LedgerFixture &books) {
        month(books, "2024-03", "100", "60");
        month(books, "2024-02", "100", "62");
        month(books, "2024-01", "100", "75");
    });
    const QString months = QStringLiteral("\n· 2024年3月：收入 100.00 / 成本 60.00，成本率 60.0%\n· 2024年2月：收入 100.00 / 成本 62.00，成本率 62.0%"
                                          "\n· 2024年1月：收入 100.00 / 成本 75.00，成本率 75.0%");
    const QString monthRecords = QStringLiteral(R"("months":[{"period":"2024-03","revenue":100.0,"cost":60.0,"ratio_pct":60.0},)"
                                                R"({"period":"2024-02","revenue":100.0,"cost":62.0,"ratio_pct":62.0},)"
                                                R"({"period":"2024-01","revenue":100.0,"cost":75.0,"ratio_pct":75.0}]})");
    const QString head = QStringLiteral("2024年3月近 3 个月收入成本率：均值 65.7%，区间 60.0%～75.0%（波幅 15.0 个百分点），波动偏大。");
    struct Case {
        const char *args;
        QString message;
        QString summary;
    };
    // A look-back of "2" is read from text and raised to 3; "-5" becomes 5; a threshold of 0 is
    // kept, not replaced by the default 10. A jump is the month minus the one before, 62 - 75 =
    // -13 for February. hit_count is 1 however many jumps there are, and at 15 the swing alone is
    // enough for it.
    const std::vector<Case> cases = {
        {R"(,"lookback":"2")", head + "\n环比跳变（≥10 个百分点） 1 次：2024年2月 -13.0pp" + months,
         R"({"check":"rev_cost_vol","hit_count":1,"lookback":3,"swing_pp":10.0,"avg_pct":65.67,"min_pct":60.0,"max_pct":75.0,"swing":15.0,)"
         R"("jumps":[{"period":"2024-02","from_pct":75.0,"to_pct":62.0,"delta_pp":-13.0}],)" + monthRecords},
        {R"(,"lookback":3,"swing_pp":"-5")", head + "\n环比跳变（≥5 个百分点） 1 次：2024年2月 -13.0pp" + months,
         R"({"check":"rev_cost_vol","hit_count":1,"lookback":3,"swing_pp":5.0,"avg_pct":65.67,"min_pct":60.0,"max_pct":75.0,"swing":15.0,)"
         R"("jumps":[{"period":"2024-02","from_pct":75.0,"to_pct":62.0,"delta_pp":-13.0}],)" + monthRecords},
        {R"(,"lookback":3,"swing_pp":0)", head + "\n环比跳变（≥0 个百分点） 2 次：2024年3月 -2.0pp；2024年2月 -13.0pp" + months,
         R"({"check":"rev_cost_vol","hit_count":1,"lookback":3,"swing_pp":0.0,"avg_pct":65.67,"min_pct":60.0,"max_pct":75.0,"swing":15.0,)"
         R"("jumps":[{"period":"2024-03","from_pct":62.0,"to_pct":60.0,"delta_pp":-2.0},{"period":"2024-02","from_pct":75.0,"to_pct":62.0,"delta_pp":-13.0}],)"
             + monthRecords},
        // A jump of exactly the threshold counts, and so does a swing of exactly the threshold.
        {R"(,"lookback":3,"swing_pp":13)", head + "\n环比跳变（≥13 个百分点） 1 次：2024年2月 -13.0pp" + months,
         R"({"check":"rev_cost_vol","hit_count":1,"lookback":3,"swing_pp":13.0,"avg_pct":65.67,"min_pct":60.0,"max_pct":75.0,"swing":15.0,)"
         R"("jumps":[{"period":"2024-02","from_pct":75.0,"to_pct":62.0,"delta_pp":-13.0}],)" + monthRecords},
        {R"(,"lookback":3,"swing_pp":15)", head + months,
         R"({"check":"rev_cost_vol","hit_count":1,"lookback":3,"swing_pp":15.0,"avg_pct":65.67,"min_pct":60.0,"max_pct":75.0,"swing":15.0,"jumps":[],)"
             + monthRecords},
        {R"(,"lookback":3,"swing_pp":20)",
         QStringLiteral("2024年3月近 3 个月收入成本率：均值 65.7%，区间 60.0%～75.0%（波幅 15.0 个百分点），整体相对平稳。") + months,
         R"({"check":"rev_cost_vol","hit_count":0,"lookback":3,"swing_pp":20.0,"avg_pct":65.67,"min_pct":60.0,"max_pct":75.0,"swing":15.0,"jumps":[],)"
             + monthRecords},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = vol(c.args);
        EXPECT_EQ(result.message, c.message) << c.args;
        EXPECT_EQ(result.summary.toJsonText(), c.summary) << c.args;
    }
    // The look-back is capped at 12, 7.8 loses its fraction, and 6 applies when none is given.
    // Months without vouchers are listed too: just three were booked, yet twelve come back.
    for (const auto &[lookback, months] : std::vector<std::pair<const char *, int>>{{R"(,"lookback":40)", 12}, {R"(,"lookback":7.8)", 7}, {"", 6}}) {
        const AgentStepLocalResult result = vol(lookback);
        EXPECT_EQ(result.summary.value("lookback").toJsonText(), QString::number(months)) << lookback;
        EXPECT_EQ(result.summary.value("months").toList().size(), size_t(months)) << lookback;
    }
}

TEST_F(CostRatioChecksTest, MonthsWithoutRevenueAreSkipped)
{
    seed([this](LedgerFixture &books) {
        month(books, "2024-03", "100", "50");
        // No ratio can be worked out, so it is null in the summary. The mean is (50 + 80) / 2 =
        // 65, and March is compared with January, giving -30.
        month(books, "2024-02", "", "30");
        month(books, "2024-01", "100", "80");
    });
    const AgentStepLocalResult result = vol(R"(,"lookback":3)");
    EXPECT_EQ(result.message,
              QStringLiteral("2024年3月近 3 个月收入成本率：均值 65.0%，区间 50.0%～80.0%（波幅 30.0 个百分点），波动偏大。\n环比跳变（≥10 个百分点） 1 次：2024年3月 -30.0pp"
                             "\n· 2024年3月：收入 100.00 / 成本 50.00，成本率 50.0%\n· 2024年2月：收入 0.00 / 成本 30.00，成本率 无收入"
                             "\n· 2024年1月：收入 100.00 / 成本 80.00，成本率 80.0%"));
    EXPECT_EQ(result.summary.value("jumps").toJsonText(), R"([{"period":"2024-03","from_pct":80.0,"to_pct":50.0,"delta_pp":-30.0}])");
    EXPECT_TRUE(result.summary.toJsonText().contains(R"({"period":"2024-02","revenue":0.0,"cost":30.0,"ratio_pct":null})"));

    // One month with revenue is not enough.
    const AgentStepLocalResult single = vol(R"(,"lookback":"3","swing_pp":"x")");
    // A new company, so that the earlier months do not count.
    taxId = QStringLiteral("RV-ONE");
    seed([this](LedgerFixture &books) { month(books, "2024-02", "100", "50"); });
    const AgentStepLocalResult one = vol("");
    EXPECT_EQ(one.message, QStringLiteral("还没有相关数据。近 6 个月暂无足够收入/成本数据测算成本率波动"));
    // With too little data the summary stops after lookback and has no swing_pp.
    EXPECT_EQ(one.summary.toJsonText(), R"({"check":"rev_cost_vol","hit_count":0,"lookback":6})");
    EXPECT_EQ(single.summary.value("swing_pp").toJsonText(), "10.0");
}

TEST_F(CostRatioChecksTest, ManyJumpsListFiveAndKeepEight)
{
    // Ratios alternate between 20 and 80, so twelve months give eleven jumps of 60 points,
    // starting with 20 - 80 = -60 for March. The months reach back to 2023-04, across the turn of
    // the year.
    seed([this](LedgerFixture &books) {
        for (int i = 0; i < 12; ++i)
            month(books, PeriodUtil::shift(QStringLiteral("2024-03"), -i), "100", i % 2 ? "80" : "20");
    });
    // The default of 6 months would give only five jumps, too few to reach either limit.
    const AgentStepLocalResult result = vol(R"(,"lookback":12)");
    // The line break at the end of the expected text proves that the list stops after five, while
    // the count still says 11.
    EXPECT_TRUE(result.message.contains(
        QStringLiteral("\n环比跳变（≥10 个百分点） 11 次：2024年3月 -60.0pp；2024年2月 60.0pp；2024年1月 -60.0pp；2023年12月 60.0pp；2023年11月 -60.0pp\n")));
    EXPECT_EQ(result.summary.value("jumps").toList().size(), 8u);
}

} // namespace
