/*
 * Checks three steps that lead from a bank flow to the open item it pays, without a database. The
 * text of a flow is first turned into a payment kind, then keywords in that text earn points for
 * an item's kind, and the ranking adds up points for amount, month and kind. The ranking takes the
 * kind given with the flow or the one inferred from its text, so the rule order in the first test
 * also decides scores in the later ones. The tables pin the points, the tolerances and the lowest
 * total that still makes a candidate.
 */
#include "local/bank_flows/open_item_matching.h"
#include "local/bank_flows/payment_kinds.h"
#include "local/local_ledger.h"

#include <gtest/gtest.h>

namespace {

// Rules are tried in order and the first match decides, so the mixed texts matter most here. 社保
// alone gives si_company, while 社保局 with 个人部分 gives si_personal, which means the personal rule has
// to be tested before the general one.
TEST(PaymentKindsTest, KindOfAFlowFromItsSummaryAndCounterpart)
{
    struct Case {
        QString resume;
        QString counterpart;
        QString kind;
    };
    const Case cases[] = {
        {"6月代发工资", "", "payroll_net"},
        {"工资发放", "", "payroll_net"},
        {"代发薪 滞纳金", "", "payroll_net"}, // the first rule that holds wins
        {"税款滞纳金", "国家税务总局", "late_fee"},
        {"税务罚款", "", "tax_fine"},
        {"罚金", "", "tax_fine"},
        {"缴纳个人所得税", "", "iit"},
        {"代扣个税及增值税", "", "iit"}, // rule 4 before the "个税 without 增值税" rule
        {"个税", "", "iit"},
        {"个税 增值税", "", "vat"}, // "个税" alone does not hold beside 增值税
        {"社保局 个人部分", "", "si_personal"},
        {"社保", "", "si_company"},
        {"公积金", "", "si_company"},
        {"医保", "某某个人", "si_personal"}, // the counterpart counts too
        {"印花税", "", "stamp"},
        {"城市维护建设税", "", "urban"},
        {"教育费附加及增值税", "", "surcharge"}, // surcharges come before VAT
        {"地方教育附加", "", "surcharge"},
        {"企业所得税", "", "cit"},
        {"所得税季度预缴", "", "cit"},
        {"个人所得税", "", "iit"},
        {"所得税 个人", "", ""}, // names a person: not corporate, and no later rule holds
        {"增值税", "", "vat"},
        {"缴税", "", "tax_fee"},
        {"", "税务局", "tax_fee"},
        {"完税凭证", "", "tax_fee"},
        {"货款", "某公司", ""},
        {"", "", ""},
    };
    // EXPECT rather than ASSERT lets the remaining texts run after a mismatch, and the message
    // names the pair that failed.
    for (const Case &c : cases) {
        EXPECT_EQ(PaymentKinds::inferBankFlowMatchType(c.resume, c.counterpart), c.kind) << qPrintable(c.resume + " / " + c.counterpart);
    }

    // A kind given with the flow wins, trimmed; a blank one falls back to the text.
    EXPECT_EQ(PaymentKinds::flowKind({.resume = "代发工资", .matchType = " vat "}), "vat");
    // Two blanks count as no kind at all, so the text 代发工资 decides.
    EXPECT_EQ(PaymentKinds::flowKind({.resume = "代发工资", .matchType = "  "}), "payroll_net");
}

// Points belong to a pair of kind and text: 个税 earns 30 for iit and 0 for vat. The texts passed
// here are already lower-case where case matters.
TEST(PaymentKindsTest, KeywordPointsAndTheNextMonth)
{
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("payroll_net", "june salary"), 25);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("si_company", "社保局"), 25);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("si_personal", "五险"), 25);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("iit", "个税"), 30);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("vat", "未交增值税"), 30);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("surcharge", "附加税"), 30);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("tax_fine", "罚金"), 25);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("late_fee", "滞纳金"), 25);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("cit", "所得税"), 0); // needs 企业所得税
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("other_tax", "税"), 0);
    EXPECT_EQ(PaymentKinds::openItemKeywordScore("vat", "个税"), 0);

    // Blanks around a month are trimmed and a full date is cut to its month. A one-digit month,
    // month 00 or 13, or letters for the year give an empty string instead of a guess.
    const std::pair<QString, QString> months[] = {
        {"2024-12", "2025-01"}, {"2024-01", "2024-02"}, {" 2024-09 ", "2024-10"}, {"2024-06-18", "2024-07"},
        {"2024-3", ""},         {"2024-13", ""},        {"2024-00", ""},          {"abcd-01", ""},
        {"", ""},
    };
    for (const auto &[period, next] : months)
        EXPECT_EQ(LocalLedger::nextPeriod(period), next) << qPrintable(period);
}

// The totals follow from these parts: exact amount 100, near amount 40, expected month 35, next
// month 30, same month 15, same kind 40, keywords 25 or 30. The first case is 100 + 30 + 40 = 170.
// A total of 100 is still a candidate, while near, same month and same kind make 40 + 15 + 40 = 95
// and are dropped.
TEST(PaymentKindsTest, RankingScoresAmountMonthAndKind)
{
    // The reason lists the parts that scored, in the order amount, month, kind or keyword, so it
    // shows which parts made up the total.
    struct Case {
        const char *name;
        BankFlowItem flow;
        OpenItem item;
        qint64 score; // 0: no candidate
        QString reason;
    };
    // The fixed date 2024-06-15 makes an item of 2024-05 score as next month and one of 2024-06 as
    // same month. Without a matchType the kind comes from the resume.
    const auto out = [](double amount, QString resume, QString matchType = {}) {
        return BankFlowItem{.tradeDate = "2024-06-15", .direction = 2, .amount = amount, .resume = resume,
                            .matchType = matchType};
    };
    // An item without an expected month is judged by its own period. With one, as in 2024-04
    // expected in 2024-06, the flow's month earns the 35 points even though it is not the month
    // after the period.
    const auto owed = [](QString type, double remaining, QString period, QString expect = {}) {
        return OpenItem{.id = 1, .itemType = type, .remaining = remaining, .period = period, .expectPayPeriod = expect};
    };
    // Amounts up to a cent apart are exact and up to a yuan apart are near. The difference must
    // tolerate double error, since 128.02 - 127.02 still counts as a yuan, yet 100 against 98.995
    // is 1.005 apart and must not be rounded into range.
    const Case cases[] = {
        {"exact, next month, same kind", out(1000, "缴纳增值税"), owed("vat", 1000.01, "2024-05"), 170,
         "金额精确匹配；归属期次月；类型命中增值税"},
        {"near, expected month, given kind", out(1000, "", "iit"), owed("iit", 999.50, "2024-04", "2024-06"), 115,
         "金额接近；符合预计付款月(上月计提本月付)；类型命中个人所得税"},
        {"too far apart", out(1000, "", "iit"), owed("iit", 998.90, "2024-05"), 0, ""},
        // Amounts a cent and a yuan apart whose doubles differ by a hair more.
        {"a cent apart", out(100, "缴纳增值税"), owed("vat", 100.01, "2024-05"), 170, "金额精确匹配；归属期次月；类型命中增值税"},
        {"a yuan apart", out(127.02, "", "iit"), owed("iit", 128.02, "2024-04", "2024-06"), 115,
         "金额接近；符合预计付款月(上月计提本月付)；类型命中个人所得税"},
        {"a yuan and half a cent apart, as stored", out(100, "", "iit"), owed("iit", 98.995, "2024-04", "2024-06"), 0, ""},
        {"a cent and a half apart, as stored", out(1000, "", "iit"), owed("iit", 999.985, "2024-04", "2024-06"), 115,
         "金额接近；符合预计付款月(上月计提本月付)；类型命中个人所得税"},
        {"a combined payment earns keywords only", out(1000, "税款 增值税", "tax_fee"), owed("vat", 1000, "2024-06"),
         145, "金额精确匹配；归属期同月；摘要命中增值税"},
        {"a combined payment without keywords", out(1000, "缴税"), owed("vat", 1000, "2024-06"), 115,
         "金额精确匹配；归属期同月"},
        {"near with same month and kind is not enough", out(1000, "", "vat"), owed("vat", 1000.5, "2024-06"), 0, ""},
        {"near, next month and a 30-point keyword", out(1000, "企业所得税", "other_tax"), owed("cit", 999.2, "2024-05"), 100,
         "金额接近；归属期次月；摘要命中企业所得税"},
        {"keywords are matched lower-cased", out(800, "June SALARY", "other_tax"), owed("payroll_net", 800, "2023-01"), 125,
         "金额精确匹配；摘要命中实发工资"},
        {"a fully written-off item", out(800, "", "vat"), OpenItem{.id = 1, .itemType = "vat", .remaining = 800, .status = 2},
         0, ""},
        {"an item with nothing left", out(0.005, "", "vat"), owed("vat", 0.009, "2024-06"), 0, ""},
        {"an incoming flow", BankFlowItem{.tradeDate = "2024-06-15", .direction = 1, .amount = 100, .matchType = "vat"},
         owed("vat", 100, "2024-05"), 0, ""},
        {"an outgoing flow of nothing", out(0, "", "vat"), owed("vat", 0.01, "2024-05"), 0, ""},
        {"a flow without a date skips the months",
         BankFlowItem{.direction = 2, .amount = 100, .matchType = "vat"}, owed("vat", 100, "", ""), 140,
         "金额精确匹配；类型命中增值税"},
    };
    for (const Case &c : cases) {
        const std::vector<OpenItemMatchCandidate> ranked = LocalLedger::rankOpenItemMatches(c.flow, {c.item});
        // An item below the limit is left out of the result altogether, not returned with a score
        // of 0.
        if (c.score == 0) {
            EXPECT_TRUE(ranked.empty()) << c.name;
            continue;
        }
        // ASSERT stops the test before ranked[0] is read from an empty vector.
        ASSERT_EQ(ranked.size(), 1u) << c.name;
        EXPECT_EQ(ranked[0].score, c.score) << c.name;
        EXPECT_EQ(ranked[0].reason, c.reason) << c.name;
    }
}

// Ids fall from 9 to 5 on purpose: among the two items with 140 points, 9 must come before 7
// because it was given first, and a sort that broke ties by id would swap them.
TEST(PaymentKindsTest, RankingOrdersByScoreAndKeepsTheGivenOrderOnTies)
{
    const BankFlowItem flow{.tradeDate = "2024-06-15", .direction = 2, .amount = 500, .matchType = "si_company"};
    const std::vector<OpenItem> items = {
        {.id = 9, .itemType = "si_company", .remaining = 500, .period = "2024-03"},  // 140
        {.id = 8, .itemType = "si_company", .remaining = 500, .period = "2024-05"},  // 170
        {.id = 7, .itemType = "si_company", .remaining = 500, .period = "2024-03"},  // 140, after 9
        {.id = 6, .itemType = "si_company", .remaining = 400, .period = "2024-05"},  // amount too far
        {.id = 5, .itemType = "vat", .remaining = 500.4, .period = "2024-05"},       // 70: left out
    };
    std::vector<qint64> order;
    std::vector<qint64> scores;
    for (const OpenItemMatchCandidate &candidate : LocalLedger::rankOpenItemMatches(flow, items)) {
        order.push_back(candidate.item.id);
        scores.push_back(candidate.score);
    }
    EXPECT_EQ(order, (std::vector<qint64>{8, 9, 7}));
    EXPECT_EQ(scores, (std::vector<qint64>{170, 140, 140}));
}

} // namespace
