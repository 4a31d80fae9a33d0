/*
 * Runs the aging, dual_hang and ar_concentration checks on small books and compares the message
 * text and the JSON summary they return. A test writes vouchers or open items through the callback
 * given to seed, then calls check for a month and reads both halves of the answer. The inherited
 * taxId names the company in use, so assigning it in the middle of a test moves the next calls to
 * other books. Rules for cutting a party out of an account name are tested on plain strings,
 * without any ledger.
 */
#include "agent/checks/receivable_aging_checks.h"
#include "support/agent_ledger_fixture.h"

namespace {

class ReceivableAgingChecksTest : public AgentLedgerTest {
protected:
    // The check name is inserted after parsing, so callers pass just the options, such as top_n or
    // focus. A "check" key in their JSON would be overwritten.
    AgentStepLocalResult concentration(const char *json)
    {
        QJsonObject stepArgs = args(json);
        stepArgs.insert("check", "ar_concentration");
        return check(stepArgs);
    }

    // Sub-accounts with the given debit (positive) or credit (negative) balances in March.
    void balances(std::initializer_list<std::pair<const char *, std::pair<const char *, double>>> rows)
    {
        // Each row becomes a balanced voucher of its own. The balancing side goes to 4001 or 1002,
        // which the expected answers do not list as parties, so the totals come from the rows
        // alone.
        seed([rows](LedgerFixture &books) {
            for (const auto &[code, named] : rows) {
                // The amount is written without its sign, since the sign has already chosen the
                // side: -900 becomes a credit of "900.00" on the row's account against 1002.
                const QString amount = QString::number(std::abs(named.second), 'f', 2);
                if (named.second >= 0)
                    books.voucher("2024-03", "挂账", {dr(code, named.first, amount), cr("4001", "实收资本", amount)});
                else
                    books.voucher("2024-03", "挂账", {dr("1002", "银行存款", amount), cr(code, named.first, amount)});
            }
        });
    }
};

TEST_F(ReceivableAgingChecksTest, AgingListsOpenItemsOldestFirst)
{
    // The items are added out of age order, so the sorted answer has to come from the check. The
    // nameless item shows that the account name stands in when there is no counterpart.
    seed([](LedgerFixture &books) {
        books.openItem({.period = "2024-07", .remaining = 1000, .classId = "1122", .className = "应收账款", .counterpart = "甲公司"});
        books.openItem({.period = "2024-06", .remaining = 2000, .classId = "1221", .className = "其他应收款-员工"});
        // Three decimals go in on purpose: 3000.456 has to appear as 3000.46 in the message as
        // well as in the summary.
        books.openItem({.period = "2023-12", .remaining = 3000.456, .classId = "2211", .className = "应付职工薪酬", .counterpart = "丙公司",
                        .itemType = "payroll_net"});
        // This item starts one month after the month asked for, so it must not be listed.
        books.openItem({.period = "2025-01", .remaining = 99, .counterpart = "未来"});
        // At 23 months this would be the oldest entry of the list; status 2 alone keeps it out.
        books.openItem({.period = "2023-01", .remaining = 77, .counterpart = "已核销", .status = 2});
        // An item without a period is kept, gets age 0 and is shown as 当期, so it sorts last.
        books.openItem({.period = "", .remaining = 50, .counterpart = "丁"});
    });
    // Age is the difference in calendar months: 2023-12 to 2024-12 gives 12, and 2024-06 gives 6.
    // Both limits are inclusive, and the 12-month item is counted in both groups, hence 2 items
    // from 6 months and 1 from 12.
    const AgentStepLocalResult result = check("aging", "2024-12");
    EXPECT_EQ(result.message, "往来账龄（摘要）共 4 笔：\n"
                              "· 丙公司 3000.46 元（约 12 个月）\n"
                              "· 其他应收款-员工 2000.00 元（约 6 个月）\n"
                              "· 甲公司 1000.00 元（约 5 个月）\n"
                              "· 丁 50.00 元（当期）\n"
                              "其中挂账≥6个月 2 笔、≥12个月 1 笔，建议优先清理。");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"aging","hit_count":4,"long_count":2,"over_year_count":1,"hits":[)"
              R"({"name":"丙公司","amount":3000.46,"period":"2023-12","age_months":12,"source":"open_item"},)"
              R"({"name":"其他应收款-员工","amount":2000.0,"period":"2024-06","age_months":6,"source":"open_item"},)"
              R"({"name":"甲公司","amount":1000.0,"period":"2024-07","age_months":5,"source":"open_item"},)"
              R"({"name":"丁","amount":50.0,"period":"","age_months":0,"source":"open_item"}]})");
}

TEST_F(ReceivableAgingChecksTest, AgingFallsBackToLeafBalances)
{
    seed([](LedgerFixture &books) {
        // The only open item lies after the asked month. It must not count as usable data, or the
        // check would not turn to the account balances.
        books.openItem({.period = "2025-01", .remaining = 99, .counterpart = "未来"});
        books.voucher("2024-12", "赊销", {dr("112201", "应收账款-甲", "500"), cr("5001", "主营业务收入", "500")});
        books.voucher("2024-12", "暂收", {dr("1002", "银行存款", "300"), cr("2241", "其他应付款", "300")});
        // Debit and credit of 100 on the same account leave a balance of zero, so 2202 must be
        // missing from the answer.
        books.voucher("2024-12", "往来结清", {dr("2202", "应付账款", "100"), cr("2202", "应付账款", "100")});
    });
    // Balances carry no start month, so the rows take the asked month and age 0, and their source
    // reads "balance". With nothing at 6 months or more, the closing advice line is left out as
    // well.
    const AgentStepLocalResult result = check("aging", "2024-12");
    EXPECT_EQ(result.message, "往来账龄（摘要）共 2 笔：\n· 应收账款-甲 500.00 元（当期）\n· 其他应付款 300.00 元（当期）");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"aging","hit_count":2,"long_count":0,"over_year_count":0,"hits":[)"
              R"({"name":"应收账款-甲","amount":500.0,"period":"2024-12","age_months":0,"source":"balance"},)"
              R"({"name":"其他应付款","amount":300.0,"period":"2024-12","age_months":0,"source":"balance"}]})");
}

// The risk overview counts an answer with hit_count above 0 as an issue and adds a line when the
// integer long_count is above 0; the no-data answer has no long_count.
TEST_F(ReceivableAgingChecksTest, AgingContractOfTheRiskOverview)
{
    // The periods run from 2023-01 to 2023-12 and then start again. Seen from 2024-06 the youngest
    // is exactly 6 months old, so all 20 items count as long.
    seed([](LedgerFixture &books) {
        for (int i = 0; i < 20; ++i)
            books.openItem({.period = QStringLiteral("2023-%1").arg(1 + i % 12, 2, 10, QLatin1Char('0')), .remaining = 10.0 + i,
                            .counterpart = QStringLiteral("客户%1").arg(i)});
    });
    const AgentStepLocalResult many = check("aging", "2024-06");
    EXPECT_EQ(many.summary.value("hit_count"), OrderedJsonValue(20));
    // The kind is checked apart from the value because the reader of this key needs an integer,
    // and a double of 20 would not satisfy it.
    EXPECT_EQ(many.summary.value("long_count").kind(), OrderedJsonValue::Kind::integer);
    EXPECT_EQ(many.summary.value("long_count").toInteger(), 20);
    // The list stops at 15 entries while hit_count above keeps the full 20, so the two must not be
    // used for each other.
    EXPECT_EQ(many.summary.value("hits").toList().size(), 15u);
    EXPECT_EQ(many.message.count("\n· "), 15);

    // No books were written for this company, which leads to the no-data answer.
    taxId = QStringLiteral("NOTHING");
    const AgentStepLocalResult none = check("aging", "2024-06");
    EXPECT_EQ(none.message, "还没有相关数据。暂无往来挂账可出具账龄");
    EXPECT_EQ(none.summary.toJsonText(), R"({"check":"aging","hit_count":0})");
}

TEST(ReceivableAgingParties, PrefixWordsAndDashes)
{
    const QStringList receivable = {"应收账款"};
    const QStringList advance = {"预收账款", "预收"};
    struct Case {
        const char *name;
        // A reference, so the word lists declared above must outlive the table of cases.
        const QStringList &words;
        const char *party;
    };
    // A word is removed only at the very start, then one dash or underscore directly behind it,
    // then outer spaces. So "应收账款 - 乙" keeps its dash because a space comes first, "应收账款__甲" loses
    // one underscore of two, and a leading space stops the word from matching at all. A bare
    // account name gives an empty party.
    const Case cases[] = {
        {"应收账款-甲", receivable, "甲"},         {"预收账款—甲", advance, "甲"},  {"预收甲", advance, "甲"},
        {"应收账款 - 乙", receivable, "- 乙"},     {"应收账款", receivable, ""},     {" 应收账款-甲", receivable, "应收账款-甲"},
        {"应收账款__甲", receivable, "_甲"},       {"甲公司", receivable, "甲公司"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReceivableAgingChecks::dualHangParty(c.name, c.words), QString(c.party)) << c.name;

    struct NameCase {
        const char *name;
        const char *party;
    };
    // This rule is looser than the one above: the account word may stand anywhere, as in
    // "甲应收票据公司", and separators are cut at both ends while inner ones stay, as in "戊-一部". If
    // nothing would be left, as with " 应收账款 ", the trimmed name itself is the party.
    const NameCase names[] = {{"应收账款/乙/", "乙"},  {" 应收账款 ", "应收账款"},   {"其他应收款-丁", "丁"},
                              {"应付账款—A公司_", "A公司"}, {"预付账款-戊-一部", "戊-一部"}, {"甲应收票据公司", "甲公司"}};
    for (const NameCase &c : names)
        EXPECT_EQ(ReceivableAgingChecks::concentrationPartyName(c.name), QString(c.party)) << c.name;
}

TEST_F(ReceivableAgingChecksTest, DualHangPairsTheSameCounterparty)
{
    // 甲公司 has two receivable accounts, 1000 and 1500, and the answer shows 1500.00, not their sum.
    // The bare 应收账款 and 预收账款 rows have an empty party and must not be paired with each other. The
    // 乙公司 rows do not meet either, because the spaced dash makes the first party "- 乙公司".
    balances({{"112201", {"应收账款-甲公司", 1000}},
              {"112202", {"应收账款", 50}},
              {"112203", {"应收账款 - 乙公司", 70}},
              {"112204", {"应收账款-甲公司", 1500}},
              {"112301", {"预付账款-丙公司", 300}},
              {"220201", {"应付账款_丙公司", -900}},
              {"220301", {"预收账款—甲公司", -400}},
              {"220302", {"预收账款", -60}},
              {"220303", {"预收乙公司", -80}}});
    const AgentStepLocalResult result = check("dual_hang");
    EXPECT_EQ(result.message, "2024年3月双向挂账 2 家，建议核对后对冲：\n"
                              "· 甲公司：既挂应收又挂预收（1500.00 / 400.00）\n"
                              "· 丙公司：既挂应付又挂预付（900.00 / 300.00）");
    // Amounts are given without sign. The first, a, belongs to the side named first in the issue
    // text: receivable before advance, payable before prepayment.
    EXPECT_EQ(result.summary.toJsonText(), R"({"check":"dual_hang","hit_count":2,"hits":[)"
                                           R"({"party":"甲公司","issue":"既挂应收又挂预收","a":1500.0,"b":400.0},)"
                                           R"({"party":"丙公司","issue":"既挂应付又挂预付","a":900.0,"b":300.0}]})");

    // Empty books give the ordinary "nothing found" sentence here, not the no-data answer that
    // aging returns, and the summary has no hits key.
    taxId = QStringLiteral("NOTHING");
    const AgentStepLocalResult none = check("dual_hang");
    EXPECT_EQ(none.message, "2024年3月未发现同一单位双向挂账（应收/预收或应付/预付）。");
    EXPECT_EQ(none.summary.toJsonText(), R"({"check":"dual_hang","hit_count":0})");
}

TEST_F(ReceivableAgingChecksTest, DualHangListsTwelveOfThirty)
{
    seed([](LedgerFixture &books) {
        // Two-digit numbers keep every account code six characters long and every party name
        // distinct, so 30 separate pairs arise.
        for (int i = 0; i < 30; ++i) {
            const QString party = QStringLiteral("客户%1").arg(i, 2, 10, QLatin1Char('0'));
            const QString suffix = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            // One voucher puts the same party on both sides, a debit on 1122xx and a credit on
            // 2203xx, which is enough for one pair.
            books.voucher("2024-03", "挂账", {dr("1122" + suffix, "应收账款-" + party, "10"), cr("2203" + suffix, "预收账款-" + party, "10")});
        }
    });
    const AgentStepLocalResult result = check("dual_hang");
    // hit_count reports all 30 pairs, while the summary list and the message both stop at 12.
    EXPECT_EQ(result.summary.value("hit_count"), OrderedJsonValue(30));
    EXPECT_EQ(result.summary.value("hits").toList().size(), 12u);
    EXPECT_EQ(result.message.count("\n· "), 12);
}

TEST_F(ReceivableAgingChecksTest, ConcentrationOfTheLargestCounterparties)
{
    // Receivables, other receivables and prepayments together make 4000 + 2000 + 1000 + 1500 + 500
    // = 9000 for 5 parties. The payable of 3000 stays out until the focus asks for it.
    balances({{"112201", {"应收账款-甲", 4000}},
              {"112202", {"应收账款/乙/", 2000}},
              {"112203", {"应收账款", 1000}},
              {"122101", {"其他应收款-丁", 1500}},
              {"112301", {"预付账款-戊", 500}},
              {"220201", {"应付账款-A公司", -3000}}});
    // A top_n of 2 is raised to the minimum of 3. The three largest make 7500 of 9000, which is
    // 83.33 in the summary and 83.3% in the message.
    const AgentStepLocalResult result = concentration(R"({"top_n": 2})");
    EXPECT_EQ(result.message, "2024年3月应收余额合计 9000.00 元，共 5 家明细。前 3 大：\n"
                              "· 甲 4000.00 元（占 应收 44.4%）\n"
                              "· 乙 2000.00 元（占 应收 22.2%）\n"
                              "· 丁 1500.00 元（占 应收 16.7%）\n"
                              "前 3 家合计占比 83.3%，集中度偏高，注意回款/付款依赖风险。");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"check":"ar_concentration","focus":"receivable","top_n":3,"party_count":5,"total":9000.0,"top_sum":7500.0,)"
              R"("top_share_pct":83.33,"hit_count":3,"hits":[{"name":"甲","class_id":"112201","class_name":"应收账款-甲","amount":4000.0},)"
              R"({"name":"乙","class_id":"112202","class_name":"应收账款/乙/","amount":2000.0},)"
              R"({"name":"丁","class_id":"122101","class_name":"其他应收款-丁","amount":1500.0}]})");

    struct Case {
        const char *args;
        qint64 topN;
        const char *focus;
        qint64 parties;
    };
    // top_n is held between 3 and 15. Text that is not a whole number falls back to 5, so "7.5"
    // gives 5, while the number 4.9 is cut to 4 and " 6 " is trimmed first. Focus is trimmed and
    // lowercased; an unknown word is echoed in the summary but counted as receivable, hence 5
    // parties for "xyz".
    const Case cases[] = {
        {R"({"top_n": 40})", 15, "receivable", 5}, {R"({"top_n": "abc"})", 5, "receivable", 5},
        {R"({"top_n": "7.5"})", 5, "receivable", 5}, {R"({"top_n": 4.9})", 4, "receivable", 5},
        {R"({"top_n": " 6 "})", 6, "receivable", 5}, {R"({"focus": " PAYABLE "})", 5, "payable", 1},
        {R"({"focus": "xyz"})", 5, "xyz", 5},       {R"({"focus": "Both", "top_n": 3})", 3, "both", 6},
    };
    for (const Case &c : cases) {
        const OrderedJsonMap summary = concentration(c.args).summary;
        EXPECT_EQ(summary.value("top_n"), OrderedJsonValue(c.topN)) << c.args;
        EXPECT_EQ(summary.value("focus").toText(), QString(c.focus)) << c.args;
        EXPECT_EQ(summary.value("party_count"), OrderedJsonValue(c.parties)) << c.args;
        // Fewer parties than asked for shorten the list: payable has one party, so hit_count is 1
        // although top_n is 5.
        EXPECT_EQ(summary.value("hit_count"), OrderedJsonValue(std::min(c.topN, c.parties))) << c.args;
    }

    // Payables enter the joint total by size, not by sign: 9000 + 3000 = 12000, so A公司 ranks
    // second with 25.0%.
    const AgentStepLocalResult both = concentration(R"({"focus": "both", "top_n": 3})");
    EXPECT_EQ(both.message, "2024年3月往来余额合计 12000.00 元，共 6 家明细。前 3 大：\n"
                            "· 甲 4000.00 元（占 往来 33.3%）\n"
                            "· A公司 3000.00 元（占 往来 25.0%）\n"
                            "· 乙 2000.00 元（占 往来 16.7%）\n"
                            "前 3 家合计占比 75.0%，集中度偏高，注意回款/付款依赖风险。");
}

TEST_F(ReceivableAgingChecksTest, ConcentrationVerdictAtSeventyAndFifty)
{
    struct Case {
        std::initializer_list<double> amounts;
        const char *verdict;
        double share;
    };
    // Both limits are inclusive, and the verdict does not follow the printed percentage. In the
    // second row 699.90 of 1000 is 69.99, printed as 70.0% but still judged medium. The third row
    // has its largest amounts last, so the check must sort before adding 250 + 250 + 200. The last
    // row gives 300.01 of 700, or 42.86.
    const Case cases[] = {
        {{300, 200, 200, 150, 150}, "前 3 家合计占比 70.0%，集中度偏高，注意回款/付款依赖风险。", 70},
        {{300, 200, 199.9, 150.05, 150.05}, "前 3 家合计占比 70.0%，集中度中等。", 69.99},
        {{200, 200, 100, 250, 250}, "前 3 家合计占比 70.0%，集中度偏高，注意回款/付款依赖风险。", 70},
        {{100, 100, 100, 100, 100, 100}, "前 3 家合计占比 50.0%，集中度中等。", 50},
        {{100, 100, 99.99, 100.01, 100, 100, 100}, "前 3 家合计占比 42.9%，分散度尚可。", 42.86},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets a company of its own; otherwise the vouchers of earlier cases would add
        // to its total.
        taxId = QStringLiteral("SHARE%1").arg(++n);
        seed([&c](LedgerFixture &books) {
            int i = 0;
            for (double amount : c.amounts) {
                const QString text = QString::number(amount, 'f', 2);
                ++i;
                books.voucher("2024-03", "赊销", {dr(QStringLiteral("11220%1").arg(i), QStringLiteral("应收账款-客户%1").arg(i), text),
                                                   cr("5001", "主营业务收入", text)});
            }
        });
        const AgentStepLocalResult result = concentration(R"({"top_n": 3})");
        // The verdict is the last line of the message, so the party lines before it need not be
        // spelled out.
        EXPECT_EQ(result.message.section('\n', -1), QString(c.verdict)) << n;
        EXPECT_EQ(result.summary.value("top_share_pct"), OrderedJsonValue(c.share)) << n;
    }

    // This still runs on the company of the last case, which has receivables but no payables. The
    // no-data answer repeats the focus that was asked for.
    const AgentStepLocalResult none = concentration(R"({"focus": "payable"})");
    EXPECT_EQ(none.message, "还没有相关数据。2024年3月暂无应付明细余额可算集中度");
    EXPECT_EQ(none.summary.toJsonText(), R"({"check":"ar_concentration","hit_count":0,"focus":"payable"})");
}

} // namespace
