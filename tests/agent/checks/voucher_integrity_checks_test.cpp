/*
 * Runs the agent's seven voucher integrity checks against a small seeded ledger and pins down what
 * they answer. The first fixture seeds one month full of irregularities and one clean month, and
 * leaves April empty for the ledger under test. Its tables go through expectAll, which compares
 * the message and the JSON summary of each check. The second fixture starts without those books,
 * and its tests seed just what a limit, a rounding rule or a tie needs. Voucher numbers follow the
 * order of creation within a month, so the expected texts depend on the order of the seeding
 * calls.
 */
#include "support/agent_ledger_fixture.h"

namespace {

using State = LedgerFixture::State;

const char *const integrityIds[] = {"voucher_balance",   "duplicate_voucher", "red_voucher",       "same_day_reverse",
                                    "voided_voucher",    "unaudited_voucher", "missing_attachment"};

// March: a balanced sale, an unbalanced rent, a voucher without lines, two equal purchases, a red
// reversal and a sale on the same day. February: one clean voucher. April: nothing.
class VoucherIntegrityChecksTest : public AgentLedgerTest {
protected:
    void SetUp() override
    {
        AgentLedgerTest::SetUp();
        seed([](LedgerFixture &books) {
            // Fixes the period to March but leaves the date free, and hands back the id that audit
            // and attach need.
            const auto dated = [&books](const char *resume, const std::vector<FixtureLine> &lines, const char *date) {
                return books.voucher("2024-03", resume, lines, State::live, date);
            };
            const qint64 sale = dated("收到货款", {dr("1002", "银行存款", "1,000.00"), cr("5001", "主营业务收入", "1000")}, "2024-03-05");
            books.audit(sale);
            books.attach(sale);
            // One cent short on the credit side, which is why period_credit is 2299.99 against a
            // period_debit of 2300.0.
            const qint64 rent = dated("支付房租", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "299.99")}, "2024-03-08");
            books.audit(rent);
            // A path of blanks is no attachment: 记-2 is still expected under missing_attachment.
            books.attach(rent, "   ");
            // Without lines both sides are 0.00, so the difference cannot give it away. It needs a
            // reason of its own and counts in both empty_entry_count and unbalanced_count.
            dated("空凭证", {}, "2024-03-09");
            dated("采购办公用品", {dr("5602", "管理费用", "500"), cr("1001", "库存现金", "500")}, "2024-03-10");
            // The trailing space must not hide the duplicate. The group shows the summary of 记-5,
            // the first in list order, so the space reappears in the expected text.
            dated("采购办公用品 ", {dr("5602", "管理费用", "500"), cr("1001", "库存现金", "500")}, "2024-03-11");
            dated("冲红 收到货款", {dr("1002", "银行存款", "-1000"), cr("5001", "主营业务收入", "-1000")}, "2024-03-20");
            // Same day and same absolute amount as the reversal above, which makes 记-7 and 记-6 the
            // pair for same_day_reverse.
            dated("收到二月货款", {dr("1002", "银行存款", "1000"), cr("1122", "应收账款", "1000")}, "2024-03-20");
            // Neither this voucher nor the next is among the 7 valid ones. Summed in, they would
            // turn 1000 + 300 + 0 + 500 + 500 - 1000 + 1000 = 2300 into 2302.
            books.voucher("2024-03", "作废", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")}, State::trashed);
            books.voucher("2024-03", "撤销月结", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")}, State::voided);

            const qint64 clean = books.voucher("2024-02", "收到货款", {dr("1002", "银行存款", "100"), cr("5001", "主营业务收入", "100")});
            books.audit(clean);
            books.attach(clean);
            books.voucher("2024-02", "二月作废", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")}, State::trashed);
        });
        // A red voucher in the same database but under another ledger. April must still read as
        // empty, so a check that ignored the ledger would fail in CleanAndEmptyMonths.
        auto other = ledger.withDb([](SqliteDatabase &db) {
            LedgerFixture(db, "OTHER").voucher("2024-04", "别家冲红", {dr("1002", "银行存款", "-5"), cr("1001", "库存现金", "-5")});
        });
        await(std::move(other));
    }

    struct Expected {
        const char *id;
        QString message;
        const char *summary;
    };

    // Uses EXPECT throughout, so one wrong answer does not stop the rest of the table; the printed
    // id tells them apart.
    void expectAll(const QString &period, const std::vector<Expected> &expected)
    {
        for (const Expected &e : expected) {
            const AgentStepLocalResult result = check(e.id, period);
            EXPECT_TRUE(result.ok) << e.id;
            EXPECT_EQ(result.message, e.message) << e.id;
            // Compared as text, so key order and number format count too: an amount reads 2300.0,
            // a count reads 7.
            EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(e.summary)) << e.id;
        }
    }
};

TEST_F(VoucherIntegrityChecksTest, OneMonthAnswersAllSevenChecks)
{
    // Hits come with the highest number first. 记-5 keeps its trailing space in duplicate_voucher
    // and missing_attachment but loses it in unaudited_voucher, so texts cannot be copied between
    // rows. In same_day_reverse the plain voucher is voucher_a, the red one voucher_b, and the
    // amount has no sign.
    expectAll("2024-03", {
        {"voucher_balance",
         "2024年3月有效凭证 7 张，发现 2 张异常（其中 1 张无分录）：\n· 记-3（2024-03-09）无分录\n· 记-2（2024-03-08）借 300.00 / 贷 299.99，差 0.01",
         R"({"check":"voucher_balance","voucher_count":7,"voided_count":0,"empty_entry_count":1,"unbalanced_count":2,)"
         R"("period_debit":2300.0,"period_credit":2299.99,"hits":[)"
         R"({"voucher":"记-3","date":"2024-03-09","debit":0.0,"credit":0.0,"diff":0.0,"reason":"无分录"},)"
         R"({"voucher":"记-2","date":"2024-03-08","debit":300.0,"credit":299.99,"diff":0.01,"reason":"借贷不平"}]})"},
        {"duplicate_voucher", "2024年3月疑似重复入账 1 组：\n· 摘要「采购办公用品 」金额 500.00 元出现 2 次（记-5、记-4）",
         R"({"check":"duplicate_voucher","hit_count":1,"hits":[{"resume":"采购办公用品 ","amount":500.0,"count":2,"vouchers":"记-5、记-4"}]})"},
        {"red_voucher", "2024年3月红字/冲销相关凭证 1 张：\n· 记-6（2024-03-20）冲红 收到货款 金额约 -1000.00 元",
         R"({"check":"red_voucher","hit_count":1,"hits":[{"voucher":"记-6","date":"2024-03-20","resume":"冲红 收到货款","debit_total":-1000.0}]})"},
        {"same_day_reverse",
         "2024年3月疑似同日红蓝对冲 1 组：\n· 2024-03-20：记-7 ↔ 记-6，金额约 1000.00 元（收到二月货款 / 冲红 收到货款）\n"
         "提示：同日对冲不一定错误，但需确认是否误操作或人为调账。",
         R"({"check":"same_day_reverse","hit_count":1,"hits":[{"date":"2024-03-20","voucher_a":"记-7","voucher_b":"记-6",)"
         R"("amount":1000.0,"resume_a":"收到二月货款","resume_b":"冲红 收到货款"}]})"},
        {"voided_voucher", "2024年3月作废凭证 1 张（回收站另有本期相关记录，合计约 1 张）：\n· （详见回收站）",
         R"({"check":"voided_voucher","hit_count":1,"hits":[]})"},
        {"unaudited_voucher",
         "2024年3月未审核凭证 5 张：\n· 记-7（2024-03-20）收到二月货款 · 借方 1000.00 元\n· 记-6（2024-03-20）冲红 收到货款 · 借方 -1000.00 元\n"
         "· 记-5（2024-03-11）采购办公用品 · 借方 500.00 元\n· 记-4（2024-03-10）采购办公用品 · 借方 500.00 元\n· 记-3（2024-03-09）空凭证 · 借方 0.00 元",
         R"({"check":"unaudited_voucher","hit_count":5,"hits":[)"
         R"({"voucher":"记-7","date":"2024-03-20","resume":"收到二月货款","amount":1000.0},)"
         R"({"voucher":"记-6","date":"2024-03-20","resume":"冲红 收到货款","amount":-1000.0},)"
         R"({"voucher":"记-5","date":"2024-03-11","resume":"采购办公用品","amount":500.0},)"
         R"({"voucher":"记-4","date":"2024-03-10","resume":"采购办公用品","amount":500.0},)"
         R"({"voucher":"记-3","date":"2024-03-09","resume":"空凭证","amount":0.0}]})"},
        {"missing_attachment",
         "2024年3月未带发票/附件的凭证约 6 张：\n· 记-7（2024-03-20）收到二月货款 约 1000.00 元\n· 记-6（2024-03-20）冲红 收到货款 约 -1000.00 元\n"
         "· 记-5（2024-03-11）采购办公用品  约 500.00 元\n· 记-4（2024-03-10）采购办公用品 约 500.00 元\n· 记-3（2024-03-09）空凭证 约 0.00 元\n"
         "· 记-2（2024-03-08）支付房租 约 300.00 元",
         R"({"check":"missing_attachment","hit_count":6,"hits":[)"
         R"({"voucher":"记-7","date":"2024-03-20","resume":"收到二月货款","amount":1000.0},)"
         R"({"voucher":"记-6","date":"2024-03-20","resume":"冲红 收到货款","amount":-1000.0},)"
         R"({"voucher":"记-5","date":"2024-03-11","resume":"采购办公用品 ","amount":500.0},)"
         R"({"voucher":"记-4","date":"2024-03-10","resume":"采购办公用品","amount":500.0},)"
         R"({"voucher":"记-3","date":"2024-03-09","resume":"空凭证","amount":0.0},)"
         R"({"voucher":"记-2","date":"2024-03-08","resume":"支付房租","amount":300.0}]})"},
    });
}

TEST_F(VoucherIntegrityChecksTest, CleanAndEmptyMonths)
{
    // A balanced month gives counts and totals, with neither hit_count nor hits. For red_voucher,
    // having no red voucher already means having no data, although February holds a valid voucher.
    expectAll("2024-02", {
        {"voucher_balance", "2024年2月共检查 1 张有效凭证，借贷均平衡。本期借方合计 100.00 元，贷方合计 100.00 元。",
         R"({"check":"voucher_balance","voucher_count":1,"voided_count":0,"unbalanced_count":0,"period_debit":100.0,"period_credit":100.0})"},
        {"duplicate_voucher", "2024年2月未发现金额与摘要完全相同的重复入账。", R"({"check":"duplicate_voucher","hit_count":0})"},
        {"red_voucher", "还没有相关数据。2024年2月暂无红字凭证", R"({"check":"red_voucher","hit_count":0})"},
        {"same_day_reverse", "2024年2月未发现同日金额接近的红蓝/冲销对。", R"({"check":"same_day_reverse","hit_count":0})"},
        {"unaudited_voucher", "2024年2月有效凭证均已审核（共 1 张）。", R"({"check":"unaudited_voucher","hit_count":0,"voucher_count":1})"},
        {"missing_attachment", "2024年2月本期凭证均已关联附件，或本地未登记附件路径。", R"({"check":"missing_attachment","hit_count":0})"},
    });
    // Set only after the February table, because a question changes the opening of a no-data
    // answer. The blanks around it must be gone when it is quoted.
    question = QStringLiteral("  这个月的凭证有问题吗？ ");
    const QString asked = QStringLiteral("按您的问题「这个月的凭证有问题吗？」，本地还没有相关数据。");
    // voided_voucher keeps its plain sentence even in an empty month, without quoting the
    // question.
    expectAll("2024-04", {
        {"voucher_balance", asked + "2024年4月还没有记账凭证", R"({"check":"voucher_balance","hit_count":0})"},
        {"duplicate_voucher", asked + "2024年4月暂无凭证", R"({"check":"duplicate_voucher","hit_count":0})"},
        {"red_voucher", asked + "2024年4月暂无红字凭证", R"({"check":"red_voucher","hit_count":0})"},
        {"same_day_reverse", asked + "2024年4月还没有记账凭证", R"({"check":"same_day_reverse","hit_count":0})"},
        {"voided_voucher", "2024年4月没有作废凭证。", R"({"check":"voided_voucher","hit_count":0})"},
        {"unaudited_voucher", asked + "2024年4月还没有记账凭证", R"({"check":"unaudited_voucher","hit_count":0,"voucher_count":0})"},
        {"missing_attachment", asked + "2024年4月暂无凭证", R"({"check":"missing_attachment","hit_count":0})"},
    });
}

// What the risk overview and the close blockers read of these checks.
TEST_F(VoucherIntegrityChecksTest, ContractsTheCompositesRead)
{
    for (const char *period : {"2024-02", "2024-03", "2024-04"}) {
        for (const char *id : integrityIds) {
            const AgentStepLocalResult result = check(id, period);
            const OrderedJsonMap &summary = result.summary;
            // Has to be an ASSERT, since first() below needs at least one key.
            ASSERT_FALSE(summary.isEmpty()) << id << period;
            EXPECT_EQ(summary.keys().first(), "check");
            EXPECT_EQ(summary.value("check").toText(), QString(id));
            // Both openings of a no-data answer, with and without a quoted question, contain these
            // words.
            const bool noData = result.message.contains("还没有相关数据");
            const QString headline = result.message.section('\n', 0, 0);
            if (!noData) {
                EXPECT_TRUE(headline.startsWith(QString(period).left(4) + "年")) << id << period << result.message.toStdString();
            }
            // voucher_balance has two shapes. With vouchers it gives voucher_count and no
            // hit_count; for the empty April it gives hit_count and takes the else branch like the
            // other checks.
            if (QString(id) == "voucher_balance" && summary.contains("voucher_count")) {
                EXPECT_FALSE(summary.contains("hit_count")) << period;
            } else {
                EXPECT_TRUE(summary.value("hit_count").kind() == OrderedJsonValue::Kind::integer) << id << period;
            }
            if (noData) {
                EXPECT_EQ(summary.value("hit_count").toInteger(), 0) << id << period;
            }
        }
    }
    // No period is passed here, and 2 and 5 are the March counts, so the default has to lead to
    // March.
    EXPECT_EQ(check("voucher_balance").summary.value("unbalanced_count").toInteger(), 2);
    EXPECT_EQ(check("unaudited_voucher").summary.value("hit_count").toInteger(), 5);
}

// A type of its own, so that its tests start without the books of VoucherIntegrityChecksTest.
class VoucherIntegrityEdgesTest : public AgentLedgerTest {};

TEST_F(VoucherIntegrityEdgesTest, BalanceToleranceAndCaps)
{
    seed([](LedgerFixture &books) {
        // Gaps of 0.004 and 0.006 lie on either side of half a cent: this one passes as balanced,
        // the next is a hit whose diff is rounded to 0.01.
        books.voucher("2024-05", "差四厘", {dr("5602", "管理费用", "100.004"), cr("1001", "库存现金", "100")});
        books.voucher("2024-06", "差六厘", {dr("5602", "管理费用", "100.006"), cr("1001", "库存现金", "100")});
        // One more than the list holds: the count stays at 13 while hits and message lines stop at
        // 12.
        for (int i = 0; i < 13; ++i)
            books.voucher("2024-07", "不平", {dr("5602", "管理费用", "2"), cr("1001", "库存现金", "1")});
    });
    EXPECT_EQ(check("voucher_balance", "2024-05").summary.value("unbalanced_count").toInteger(), 0);
    const AgentStepLocalResult six = check("voucher_balance", "2024-06");
    EXPECT_EQ(six.summary.value("hits").toList().at(0).toMap().value("diff"), OrderedJsonValue(0.01));
    const AgentStepLocalResult thirteen = check("voucher_balance", "2024-07");
    EXPECT_EQ(thirteen.summary.value("unbalanced_count").toInteger(), 13);
    EXPECT_EQ(thirteen.summary.value("hits").toList().size(), 12u);
    EXPECT_EQ(thirteen.message.count("\n· "), 12);
    EXPECT_FALSE(thirteen.summary.contains("hit_count"));
}

TEST_F(VoucherIntegrityEdgesTest, DuplicateKeysAndGroups)
{
    seed([](LedgerFixture &books) {
        // This amount and the next both round to 3000.00, so they form one group.
        books.voucher("2024-05", "报销", {dr("5602", "管理费用", "3000.001"), cr("1001", "库存现金", "3000.001")});
        books.voucher("2024-05", "报销", {dr("5602", "管理费用", "3000.004"), cr("1001", "库存现金", "3000.004")});
        // Blank summaries form no group even with equal amounts, so hit_count for May stays at 1.
        books.voucher("2024-05", "  ", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
        books.voucher("2024-05", "  ", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
        // Closer together than the May pair, yet they round to 3000.00 and 3000.01. The rounded
        // amount decides, not the distance.
        books.voucher("2024-06", "报销", {dr("5602", "管理费用", "3000.004"), cr("1001", "库存现金", "3000.004")});
        books.voucher("2024-06", "报销", {dr("5602", "管理费用", "3000.006"), cr("1001", "库存现金", "3000.006")});
        // count gives the full 7, while the vouchers text names only the first five in list order,
        // 记-7 to 记-3.
        for (int i = 0; i < 7; ++i)
            books.voucher("2024-07", "工资", {dr("2211", "应付职工薪酬", "8,800"), cr("1002", "银行存款", "8800")});
    });
    EXPECT_EQ(check("duplicate_voucher", "2024-05").summary.toJsonText(),
              R"({"check":"duplicate_voucher","hit_count":1,"hits":[{"resume":"报销","amount":3000.0,"count":2,"vouchers":"记-2、记-1"}]})");
    EXPECT_EQ(check("duplicate_voucher", "2024-06").summary.value("hit_count").toInteger(), 0);
    EXPECT_EQ(check("duplicate_voucher", "2024-07").summary.toJsonText(),
              R"({"check":"duplicate_voucher","hit_count":1,"hits":[{"resume":"工资","amount":8800.0,"count":7,)"
              R"("vouchers":"记-7、记-6、记-5、记-4、记-3"}]})");
}

TEST_F(VoucherIntegrityEdgesTest, RedAndMissingAttachmentKeepTwenty)
{
    seed([](LedgerFixture &books) {
        // Enough to pass two limits: hit_count stops at 20 and the list at 12. Unlike
        // unbalanced_count, hit_count is therefore not the full number here. None has an
        // attachment, so the same vouchers serve both checks.
        for (int i = 0; i < 25; ++i)
            books.voucher("2024-05", "红字冲回", {dr("5602", "管理费用", "-1"), cr("1001", "库存现金", "-1")});
        books.voucher("2024-06", "正常", {dr("5602", "管理费用", "1"), cr("1001", "库存现金", "1")});
    });
    for (const char *id : {"red_voucher", "missing_attachment"}) {
        const AgentStepLocalResult result = check(id, "2024-05");
        EXPECT_EQ(result.summary.value("hit_count").toInteger(), 20) << id;
        EXPECT_EQ(result.summary.value("hits").toList().size(), 12u) << id;
        EXPECT_EQ(result.message.count("\n· "), 12) << id;
    }
    EXPECT_EQ(check("red_voucher", "2024-06").message, "还没有相关数据。2024年6月暂无红字凭证");
}

TEST_F(VoucherIntegrityEdgesTest, SameDayPairs)
{
    struct Day {
        const char *period;
        std::vector<std::pair<const char *, const char *>> vouchers; // summary, debit amount; all on the 15th
        const char *hits; // null: no findings, so no hits key
    };
    // A gap of 19 against 1000 still pairs and 21 does not. A gap of 1 against 30 pairs as well,
    // though it is over 3 percent, so a bare 2 percent limit would not do. The amount reported is
    // the red voucher's, 1000 and not 1019. In March the word 冲销 makes a positive amount red; in
    // April two plain vouchers of equal size do not pair.
    const std::vector<Day> days = {
        {"2024-01", {{"红字冲回", "-1000"}, {"付款", "1019"}},
         R"([{"date":"2024-01-15","voucher_a":"记-2","voucher_b":"记-1","amount":1000.0,"resume_a":"付款","resume_b":"红字冲回"}])"},
        {"2024-02", {{"红字冲回", "-1000"}, {"付款", "1021"}}, "null"},
        {"2024-03", {{"冲销", "30"}, {"付款", "31"}},
         R"([{"date":"2024-03-15","voucher_a":"记-2","voucher_b":"记-1","amount":30.0,"resume_a":"付款","resume_b":"冲销"}])"},
        {"2024-04", {{"付款", "500"}, {"付款二", "500"}}, "null"},
        // Both red: the earlier in list order (the higher number) is voucher_a.
        {"2024-05", {{"对冲", "500"}, {"冲红", "500"}},
         R"([{"date":"2024-05-15","voucher_a":"记-2","voucher_b":"记-1","amount":500.0,"resume_a":"冲红","resume_b":"对冲"}])"},
        // Two others at equal distance: the first in list order.
        {"2024-06", {{"甲", "99.5"}, {"乙", "100.5"}, {"冲红", "100"}},
         R"([{"date":"2024-06-15","voucher_a":"记-2","voucher_b":"记-3","amount":100.0,"resume_a":"乙","resume_b":"冲红"}])"},
    };
    // Each case has a month of its own, so its vouchers cannot pair with those of another case and
    // its numbers start at 记-1.
    seed([&days](LedgerFixture &books) {
        for (const Day &day : days) {
            for (const auto &[resume, amount] : day.vouchers)
                books.voucher(day.period, resume, {dr("5602", "管理费用", amount), cr("1001", "库存现金", amount)});
        }
    });
    for (const Day &day : days) {
        const AgentStepLocalResult result = check("same_day_reverse", day.period);
        // A missing hits key reads as JSON null, so cases without a pair go through the same
        // comparison.
        EXPECT_EQ(result.summary.value("hits").toJsonText(), QString::fromUtf8(day.hits)) << day.period;
    }
}

TEST_F(VoucherIntegrityEdgesTest, UnauditedStatusAndBlankSummary)
{
    seed([](LedgerFixture &books) {
        // A voucher marked with 2 still counts as unaudited, unlike those audited with the default
        // in March. With a blank summary, the separator before 借方 disappears too.
        books.audit(books.voucher("2024-05", "", {dr("5602", "管理费用", "8"), cr("1001", "库存现金", "8")}), 2);
    });
    EXPECT_EQ(check("unaudited_voucher", "2024-05").message, "2024年5月未审核凭证 1 张：\n· 记-1（2024-05-15）借方 8.00 元");
}

} // namespace
