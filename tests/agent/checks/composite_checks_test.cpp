/*
 * Tests the two checks built out of other checks, risk_overview and close_blockers, together with
 * the rule that decides whether a member's answer counts as an issue and the cut that shortens its
 * headline. Companies with known problems are written to the ledger, the composite runs on
 * 2024-03, and its text and summary are compared whole. Other tests pin down the summary keys that
 * the composites depend on, and what happens when a member fails. Changing a member's keys, its
 * first line or its place in the order can therefore break tests here.
 */
#include "check_records.h"

#include "local/assets/monthly_depreciation.h"
#include "agent/checks/check_context.h"
#include "agent/checks/composite_checks.h"
#include "agent/checks/statement_tie_checks.h"
#include "local/db/sql_error.h"
#include "util/agent_answer_text.h"

#include <map>

namespace {

// A summary may hold several counts, or none, so these rows fix which value decides. The no-data
// message wins over a count of 5, and balanced = true wins over a count of 3.
TEST(CompositeHasIssue, CountsReadLoosely)
{
    // A count held as text is passed over: "3" alone is no issue, but "3" followed by long_count 2
    // is one. A numeric zero does decide, so unbalanced_count 0 hides hit_count 5. Fractions are
    // not truncated, so 0.5 is an issue, while -1 is not. Only a real boolean false in balanced
    // counts, not the text "false".
    const struct {
        const char *message;
        OrderedJsonMap summary;
        bool issue;
    } cases[] = {
        {"还没有相关数据。2024年3月暂无凭证", {{"check", "x"}, {"hit_count", 5}}, false},
        {"x", {{"balanced", true}, {"hit_count", 3}}, false},
        {"x", {{"hit_count", "3"}}, false},
        {"x", {{"hit_count", "3"}, {"long_count", 2}}, true},
        {"x", {{"unbalanced_count", 0}, {"hit_count", 5}}, false},
        {"x", {{"hit_count", 0.0}}, false},
        {"x", {{"hit_count", 0.5}}, true},
        {"x", {{"issue_count", 1}}, true},
        {"x", {{"balanced", false}}, true},
        {"x", {{"hit_count", -1}, {"balanced", false}}, true},
        {"x", {{"hit_count", -1}}, false},
        {"x", {{"hit_count", nullptr}, {"balanced", "false"}}, false},
        {"x", {}, false},
    };
    for (const auto &c : cases) {
        const AgentStepLocalResult answer{.ok = true, .message = QString::fromUtf8(c.message), .summary = c.summary};
        EXPECT_EQ(CompositeChecks::hasIssue(answer), c.issue) << c.summary.toJsonText().toStdString();
    }
}

// Lengths are in UTF-16 units, and the ellipsis comes on top of the limit: 81 units become 80 plus
// the ellipsis.
TEST(CompositeHeadlineCut, EightyUnitsNeverHalfAPair)
{
    const QString eighty(80, QLatin1Char('a'));
    const QString pair = QString::fromUtf8("😀");
    // The positions below hold only if the emoji takes two units, so the test stops here
    // otherwise.
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(AgentAnswerText::cutWithEllipsis(eighty, 80), eighty);
    EXPECT_EQ(AgentAnswerText::cutWithEllipsis(eighty + "b", 80), QString(eighty + "…"));
    const QString straddling = QString(79, QLatin1Char('a')) + pair + "b"; // the pair holds units 80 and 81
    // Cutting at 80 would keep the first half of the pair, so the cut moves back to 79.
    EXPECT_EQ(AgentAnswerText::cutWithEllipsis(straddling, 80), QString(QString(79, QLatin1Char('a')) + "…"));
    const QString inside = QString(78, QLatin1Char('a')) + pair + "b";
    // Here the pair fills units 79 and 80 and fits, so it stays whole.
    EXPECT_EQ(AgentAnswerText::cutWithEllipsis(inside, 80), QString(QString(78, QLatin1Char('a')) + pair + "…"));
}

class CompositeChecksTest : public LedgerChecksTest {
protected:
    // Leaves taxId set to this company, so a later bare check() in the same test reads the same
    // books.
    AgentStepLocalResult checkOf(const char *company, const char *id)
    {
        taxId = QString::fromUtf8(company);
        return check(id);
    }

    // Books the month for real, unlike the checks, which only report that depreciation is due.
    static void runDepreciation(SqliteDatabase &db, const QString &id) { Depreciation::run(db, QStringLiteral("2024-03"), id); }

    // Ten members with an issue: an unbalanced voucher, cash in credit, a duplicate, vouchers neither
    // attached nor audited, a receivable of nine months and an advance of eight, last month's rent,
    // an asset not yet depreciated and a flow without a voucher. The month's loss is the first, so
    // the streak of 1 adds nothing.
    void writeTen()
    {
        // These amounts feed exact counts in several tests. Four vouchers, none audited or
        // attached, give the two counts of 4. Cash ends 100 in credit and the bank 90 + 300 = 390
        // in credit, which makes two abnormal balances and not one.
        writeCompany("RISK-TEN", [](LedgerFixture &books, CheckRecords &records) {
            books.voucher("2024-03", "不平", {dr("5602", "管理费用", "100"), cr("1002", "银行存款", "90")});
            books.voucher("2024-03", "报销", {dr("5602", "管理费用", "50"), cr("1001", "库存现金", "50")});
            books.voucher("2024-03", "报销", {dr("5602", "管理费用", "50"), cr("1001", "库存现金", "50")});
            // Belongs to period 2024-03 but is dated in February, and its text speaks of last
            // month's rent.
            books.voucher("2024-03", "上月房租", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "300")}, LedgerFixture::State::live,
                          "2024-02-28");
            // Both open items are older than six months in March 2024, so aging_long_count is 2,
            // while advance_stuck_count is 1 for the second alone.
            books.openItem({.period = "2023-06", .remaining = 700, .classId = "1122", .className = "应收账款", .counterpart = "甲"});
            books.openItem({.period = "2023-07", .remaining = 400, .counterpart = "丁"});
            books.flow({.tradeDate = "2024-03-10", .direction = 2, .amount = 500, .counterpart = "乙公司"});
            // Yields 95.00 a month, the figure quoted in the depreciation line of the overview.
            records.asset("电脑", 6000, 0);
        });
    }
};

// The order matters. Answers are handed to riskOverviewOf by position, and the test with the
// hand-built sheet replaces index 4, which has to stay bs_tie.
const char *const riskMemberIds[] = {"voucher_balance", "abnormal_balance", "duplicate_voucher", "missing_attachment", "bs_tie",
                                     "aging", "cross_period", "unpaid_salary", "depreciation_miss", "unaudited_voucher",
                                     "bank_unmatched", "consecutive_loss", "same_day_reverse", "advance_stuck", "tax_rate_anomaly"};

// Has no month in front, because each row adds its own.
const QString allClear = "快速巡检：借贷平衡、余额方向、重复入账、缺附件、资产负债勾稽、长期挂账、跨期费用、未发工资、折旧计提、未审核、流水未匹配、"
                         "连续亏损、同日对冲、预收挂账、税率异常等均未发现明显异常。若需单项深挖，可继续问存货周转、未开票收入、花名册与工资人数等。";

TEST_F(CompositeChecksTest, RiskOverview)
{
    writeTen();
    // Wages accrued and not paid, on an audited and attached voucher: no line and no key.
    writeCompany("RISK-WAGES", [](LedgerFixture &books, CheckRecords &) {
        // Audit and attachment remove the two issues any plain voucher would raise, so that the
        // unpaid wages and the first month of loss are what remains, and neither may count.
        const qint64 id = books.voucher("2024-03", "计提工资", {dr("5602", "管理费用-工资", "900"), cr("2211", "应付职工薪酬", "900")});
        books.audit(id);
        books.attach(id);
    });
    // An open receivable of two months: aging has findings but none of six months or more.
    writeCompany("RISK-AGING", [](LedgerFixture &books, CheckRecords &) {
        books.openItem({.period = "2024-01", .remaining = 300, .classId = "1122", .className = "应收账款", .counterpart = "丙"});
    });

    // These assertions make sure the members did find something. Without them the all-clear rows
    // could pass on books that were simply empty.
    const QString streak = checkOf("RISK-WAGES", "consecutive_loss").summary.toJsonText();
    ASSERT_TRUE(streak.contains(R"("streak":1)")) << streak.toStdString();
    const OrderedJsonMap aging = checkOf("RISK-AGING", "aging").summary;
    // One finding but none of six months: the overview has to go by long_count here, since
    // hit_count alone would make it an issue.
    ASSERT_EQ(aging.value("hit_count"), OrderedJsonValue(1));
    ASSERT_EQ(aging.value("long_count"), OrderedJsonValue(0));

    const char *risk = R"({"check":"risk_overview"})";
    // For RISK-TEN the text has eight lines but issue_count is 10. The unmatched flow and the
    // stuck advance come after the eighth line and appear only in the summary. Most lines are the
    // first line of the member's message, which is why they end in a colon; aging has a line of
    // its own.
    expectCompanyRows({
        {"RISK-NONE", {risk, "2024-03", "2024年3月" + allClear, R"({"check":"risk_overview","issue_count":0})"}},
        {"RISK-WAGES", {risk, "2024-03", "2024年3月" + allClear, R"({"check":"risk_overview","issue_count":0})"}},
        {"RISK-AGING", {risk, "2024-03", "2024年3月" + allClear, R"({"check":"risk_overview","issue_count":0})"}},
        {"RISK-TEN",
         {risk, "2024-03",
          "2024年3月账本风险主要集中在：\n"
          "· 2024年3月有效凭证 4 张，发现 1 张异常：\n"
          "· 2024年3月发现 2 个异常余额科目：\n"
          "· 2024年3月疑似重复入账 1 组：\n"
          "· 2024年3月未带发票/附件的凭证约 4 张：\n"
          "· 往来长期挂账：≥6个月 2 笔\n"
          "· 2024年3月疑似跨期费用 1 张：\n"
          "· 2024年3月疑似漏提折旧：在用资产 1 项，本期应提约 1 项、金额 95.00 元，但尚未计提。结账前建议先跑折旧。\n"
          "· 2024年3月未审核凭证 4 张：",
          R"({"check":"risk_overview","voucher_balance_hit":1,"abnormal_balance_hit":2,"duplicate_voucher_hit":1,"missing_attachment_hit":4,)"
          R"("aging_long_count":2,"cross_period_hit":1,"depreciation_miss_hit":1,"unaudited_voucher_hit":4,"bank_unmatched_hit":1,)"
          R"("advance_stuck_count":1,"issue_count":10})"}},
    });
}

// The books' balance sheet always ties (its retained earnings take up any difference), so the
// balance-sheet member answers here for a sheet built by hand; the other fourteen read empty books.
TEST_F(CompositeChecksTest, AnUnbalancedBalanceSheetAlone)
{
    taxId = "RISK-BS";
    // Filled in the order of riskMemberIds, so that position and member agree.
    std::vector<AgentStepLocalResult> answers;
    for (const char *id : riskMemberIds)
        answers.push_back(check(QJsonObject{{"check", id}, {"age_months_min", 6}}));
    // The task holds answers by reference, so it must be awaited while the vector is alive. The
    // company is copied when the lambda is made.
    auto task = ledger.withDb([company = company(), &answers](SqliteDatabase &db) {
        const LedgerCheckContext context(db, {}, company, QStringLiteral("2024-03"));
        // 100 - 100.06 = -0.06, the difference the message reports.
        answers[4] = StatementTieChecks::bsTieOf(
            context, {.rows = {{.assetLabel = "资产合计", .assetEnding = 100, .liabilityLabel = "负债和所有者权益（或股东权益）", .liabilityEnding = 100.06}}});
        return CompositeChecks::riskOverviewOf(context, answers);
    });
    const AgentStepLocalResult overview = await(std::move(task));
    const QString sheet = "2024年3月资产负债勾稽不平：资产合计 100.00 元；负债和所有者权益 100.06 元，差额 -0.06 元。常见原因：损益未结转完整、权益类科目漏记、或报表取数口径不一致。";
    ASSERT_EQ(answers[4].message, sheet);
    // A shorter sentence would leave the cut at 80 untested.
    ASSERT_GT(sheet.size(), 80);
    EXPECT_EQ(overview.message, QString("2024年3月账本风险主要集中在：\n· " + sheet.left(80) + "…"));
    // bs_tie has no count to pass on, only balanced = false, so its key is null although it still
    // adds 1 to issue_count.
    EXPECT_EQ(overview.summary.toJsonText(), R"({"check":"risk_overview","bs_tie_hit":null,"issue_count":1})");
    // A headline whose 80th unit begins a surrogate pair is cut before the pair.
    const QString pair = QString::fromUtf8("😀");
    // The first line is 79 + 2 = 81 units, one too many, and the cut would fall inside the pair.
    // The second line must not appear, as only the headline is quoted.
    answers[4] = {.ok = true, .message = QString(79, QLatin1Char('a')) + pair + "\n第二行", .summary = {{"check", "bs_tie"}, {"balanced", false}}};
    auto paired = ledger.withDb([company = company(), &answers](SqliteDatabase &db) {
        return CompositeChecks::riskOverviewOf(LedgerCheckContext(db, {}, company, QStringLiteral("2024-03")), answers);
    });
    EXPECT_EQ(await(std::move(paired)).message, QString("2024年3月账本风险主要集中在：\n· " + QString(79, QLatin1Char('a')) + "…"));
}

// What the overview reads of each member, asserted on the members themselves, in answers with
// findings and without.
TEST_F(CompositeChecksTest, KeysTheCompositesReadOfTheirMembers)
{
    writeTen();
    // Not audited or attached this time, because only unpaid_salary is read from this company.
    writeCompany("RISK-WAGES", [](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "计提工资", {dr("5602", "管理费用-工资", "900"), cr("2211", "应付职工薪酬", "900")});
    });
    const auto kindOf = [](const OrderedJsonMap &summary, const char *key) { return summary.value(key).kind(); };
    using Kind = OrderedJsonValue::Kind;
    // RISK-NONE is never written, so it supplies the answers of empty books.
    for (const char *company : {"RISK-TEN", "RISK-NONE"}) {
        SCOPED_TRACE(company);
        for (const char *id : riskMemberIds) {
            const AgentStepLocalResult answer = checkOf(company, id);
            ASSERT_TRUE(answer.ok) << id << answer.message.toStdString();
            EXPECT_EQ(answer.summary.keys().value(0), "check") << id;
            EXPECT_EQ(answer.summary.value("check").toText(), QString(id));
            if (CompositeChecks::hasIssue(answer)) {
                // Empty books must not raise an issue in any member.
                EXPECT_EQ(QString(company), "RISK-TEN") << id;
                // The overview quotes the headline of every member but these three.
                if (!QStringList{"aging", "consecutive_loss", "advance_stuck"}.contains(id)) {
                    // A quoted headline stands alone as a bullet, so it has to bring its own
                    // month.
                    EXPECT_TRUE(answer.message.startsWith("2024年3月")) << id << answer.message.toStdString();
                }
            }
        }
    }
    // Lists the keys that must be whole numbers above zero when there is a finding.
    const std::map<std::string, std::vector<const char *>> numbersWithFindings = {
        {"voucher_balance", {"unbalanced_count"}}, {"abnormal_balance", {"hit_count"}}, {"duplicate_voucher", {"hit_count"}},
        {"missing_attachment", {"hit_count"}},     {"aging", {"hit_count", "long_count"}}, {"cross_period", {"hit_count"}},
        {"depreciation_miss", {"hit_count", "issue_count"}}, {"unaudited_voucher", {"hit_count"}}, {"bank_unmatched", {"hit_count"}},
    };
    for (const auto &[id, keys] : numbersWithFindings) {
        const OrderedJsonMap summary = checkOf("RISK-TEN", id.c_str()).summary;
        for (const char *key : keys) {
            EXPECT_EQ(kindOf(summary, key), Kind::integer) << id << " " << key;
            EXPECT_GT(summary.value(key).toInteger(), 0) << id << " " << key;
        }
    }
    const OrderedJsonMap balance = checkOf("RISK-TEN", "voucher_balance").summary;
    // With no hit_count present, unbalanced_count is what makes an unbalanced voucher count.
    EXPECT_FALSE(balance.contains("hit_count"));
    const OrderedJsonMap sheet = checkOf("RISK-TEN", "bs_tie").summary;
    // The boolean is the only thing that can decide for this member, as the count keys are shown
    // to be absent.
    EXPECT_EQ(kindOf(sheet, "balanced"), Kind::boolean);
    for (const char *key : {"unbalanced_count", "hit_count", "long_count", "issue_count"})
        EXPECT_FALSE(sheet.contains(key)) << key;
    const OrderedJsonMap depreciation = checkOf("RISK-TEN", "depreciation_miss").summary;
    // close_blockers shows a depreciation line when depreciation is due and not yet run, and puts
    // the due amount in it.
    EXPECT_EQ(depreciation.value("already_run"), OrderedJsonValue(false));
    EXPECT_EQ(depreciation.value("due_amount"), OrderedJsonValue(95.0));
    const OrderedJsonMap loss = checkOf("RISK-TEN", "consecutive_loss").summary;
    // A streak of one month is reported while hit_count stays 0, so a first loss does not become
    // an issue.
    EXPECT_EQ(loss.value("streak"), OrderedJsonValue(1));
    EXPECT_EQ(loss.value("hit_count"), OrderedJsonValue(0));
    const OrderedJsonMap stuck = checkOf("RISK-TEN", "advance_stuck").summary;
    EXPECT_EQ(stuck.value("long_count"), OrderedJsonValue(1));
    // No age is passed here, so 6 is the check's own default.
    EXPECT_EQ(stuck.value("age_months_min"), OrderedJsonValue(6));
    for (const char *id : {"same_day_reverse", "tax_rate_anomaly"})
        EXPECT_EQ(kindOf(checkOf("RISK-TEN", id).summary, "hit_count"), Kind::integer) << id;
    const OrderedJsonMap wages = checkOf("RISK-WAGES", "unpaid_salary").summary;
    // The 900 sits under amount, which is not a key that decides, and this is why accrued wages
    // leave the overview clear.
    EXPECT_EQ(wages.value("amount"), OrderedJsonValue(900.0));
    for (const char *key : {"unbalanced_count", "hit_count", "long_count", "issue_count", "balanced"})
        EXPECT_FALSE(wages.contains(key)) << key;
    // pl_zero is not one of the fifteen members above; close_blockers reads it.
    EXPECT_EQ(kindOf(checkOf("RISK-TEN", "pl_zero").summary, "non_zero_count"), Kind::integer);
}

// hit_count and blocker_count give the number of kinds of blocker, not of vouchers or flows, and a
// kind with nothing to report leaves no key in the summary.
TEST_F(CompositeChecksTest, CloseBlockers)
{
    // Everything at once: an unaudited voucher, an unmatched flow, depreciation of 1234.50 due and
    // revenue not carried forward.
    writeCompany("CLOSE-ALL", [](LedgerFixture &books, CheckRecords &records) {
        books.voucher("2024-03", "收入", {dr("1002", "银行存款", "1000"), cr("5001", "主营业务收入", "1000")});
        // Same amount as the voucher above, but without a voucherId it still counts as unmatched.
        books.flow({.tradeDate = "2024-03-10", .direction = 1, .amount = 1000, .counterpart = "甲"});
        // By the same rate that gives 95.00 on 6000, 77968.42 × 95 / 6000 rounds to 1234.50, and
        // the 50526.32 below to 800.00. The text shows them as 1234.5 and 800.0, dropping a
        // trailing zero but keeping one decimal.
        records.asset("设备", 77968.42, 0);
    });
    writeCompany("CLOSE-800", [](LedgerFixture &, CheckRecords &records) { records.asset("设备", 50526.32, 0); });
    // Depreciation booked for the month: its voucher is still unaudited and its expense not carried
    // forward, but no depreciation line.
    writeCompany("CLOSE-BOOKED", [](LedgerFixture &, CheckRecords &records) { records.asset("电脑", 6000, 0); });
    auto booking = ledger.withDb([](SqliteDatabase &db) { runDepreciation(db, QStringLiteral("CLOSE-BOOKED")); });
    // The booking has to be finished before the checks read this company.
    await(std::move(booking));
    // A clean month: an audited voucher and its flow matched; no asset, no profit or loss.
    writeCompany("CLOSE-CLEAN", [](LedgerFixture &books, CheckRecords &) {
        // Has no attachment and leaves the bank 10 in credit; neither is a blocker, so the month
        // still comes out clear.
        const qint64 id = books.voucher("2024-03", "提现", {dr("1001", "库存现金", "10"), cr("1002", "银行存款", "10")});
        books.audit(id);
        books.flow({.tradeDate = "2024-03-10", .direction = 2, .amount = 10, .voucherId = id});
    });
    // Shows that the depreciation line is missing because the month was booked, not because no
    // asset was found.
    ASSERT_EQ(checkOf("CLOSE-BOOKED", "depreciation_miss").summary.value("already_run"), OrderedJsonValue(true));

    const char *blockers = R"({"check":"close_blockers"})";
    const QString tail = "\n处理完再结账更稳妥。也可分别追问「未审核凭证」「流水未匹配凭证」「漏提折旧」。";
    const QString clear = "2024年3月结账前快速检查：未审核凭证、流水未匹配、漏提折旧、损益未结转等未见明显阻塞。若仍要结账，可再说「帮我结这个月的账」。";
    expectCompanyRows({
        {"CLOSE-ALL",
         {blockers, "2024-03",
          "2024年3月结账前还建议先处理：\n· 未审核凭证 1 张\n· 未匹配凭证的流水 1 笔\n· 疑似漏提折旧（应提约 1234.5）\n· 损益科目期末未清零 1 个" + tail,
          R"({"check":"close_blockers","unaudited_count":1,"unmatched_flow_count":1,"depreciation_miss":1,"pl_nonzero":1,"hit_count":4,"blocker_count":4})"}},
        {"CLOSE-800",
         {blockers, "2024-03", "2024年3月结账前还建议先处理：\n· 疑似漏提折旧（应提约 800.0）" + tail,
          R"({"check":"close_blockers","depreciation_miss":1,"hit_count":1,"blocker_count":1})"}},
        {"CLOSE-BOOKED",
         {blockers, "2024-03", "2024年3月结账前还建议先处理：\n· 未审核凭证 1 张\n· 损益科目期末未清零 1 个" + tail,
          R"({"check":"close_blockers","unaudited_count":1,"pl_nonzero":1,"hit_count":2,"blocker_count":2})"}},
        {"CLOSE-CLEAN", {blockers, "2024-03", clear, R"({"check":"close_blockers","hit_count":0,"blocker_count":0})"}},
        {"CLOSE-NONE", {blockers, "2024-03", clear, R"({"check":"close_blockers","hit_count":0,"blocker_count":0})"}},
    });
}

// A member that fails fails the composite, answered by the runner without SQL.
TEST_F(CompositeChecksTest, AMemberFailureReachesTheRunner)
{
    writeTen();
    auto breaking = ledger.withDb([](SqliteDatabase &db) {
        // Text in a column read as a number makes reading the vouchers fail. Only RISK-TEN is
        // changed.
        db.execute(QStringLiteral("UPDATE local_vouchers SET voucher_no = 'x' || id WHERE tax_id = 'RISK-TEN'"));
    });
    await(std::move(breaking));
    // The whole result is compared, so nothing of the members that succeeded may leak into the
    // answer.
    for (const char *id : {"risk_overview", "close_blockers"})
        EXPECT_EQ(checkOf("RISK-TEN", id), AgentStepLocalResult::failure(QStringLiteral("账本核对失败：本地数据库读取失败"))) << id;
}

// Members that fail, each on a table of its own taken away: the overview raises the error of the
// member that comes first in its order, whichever members fail after it.
TEST_F(CompositeChecksTest, RiskOverviewRaisesTheFirstFailingMembersError)
{
    writeTen();
    // Each case hides several tables at once, and the expected one is not the first hidden. Fixed
    // assets come before bank flows, and bank flows and open items before invoices.
    const struct {
        std::vector<const char *> hidden;
        const char *raised; // the table named by the error raised
    } cases[] = {
        {{"local_invoices", "local_bank_flows", "local_fixed_assets"}, "local_fixed_assets"},
        {{"local_invoices", "local_bank_flows"}, "local_bank_flows"},
        {{"local_invoices", "local_open_items"}, "local_open_items"},
        {{"local_invoices"}, "local_invoices"},
    };
    for (const auto &c : cases) {
        // Calls the composite directly, because the runner would replace the error with its
        // general message and the table name would be lost.
        auto running = ledger.withDb([company = company(), hidden = c.hidden](SqliteDatabase &db) {
            for (const char *table : hidden)
                db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO hidden_%1").arg(QLatin1String(table)));
            QString error;
            // Errors are caught inside the task so that the tables below are always renamed back
            // before the next case; an uncaught one would leave them hidden.
            try {
                CompositeChecks::riskOverview(LedgerCheckContext(db, {}, company, QStringLiteral("2024-03")));
            } catch (const SqlError &failure) {
                error = failure.detail();
            } catch (const std::exception &failure) {
                error = QString::fromUtf8(failure.what());
            }
            for (const char *table : hidden)
                db.exec(QStringLiteral("ALTER TABLE hidden_%1 RENAME TO %1").arg(QLatin1String(table)));
            return error;
        });
        const QString error = await(std::move(running));
        EXPECT_EQ(error, QStringLiteral("no such table: %1").arg(QLatin1String(c.raised)));
    }
    // All ten issues are found again, which proves that the tables and their rows came back.
    EXPECT_EQ(checkOf("RISK-TEN", "risk_overview").summary.value("issue_count"), OrderedJsonValue(10));
}

} // namespace
