/*
 * Tests the checks that compare financial statements with each other and with account balances,
 * bank flows and registered files, and the check for balances on the wrong side. Whole answers are
 * compared on seeded books through expectRows, while limits and rare layouts are tested by handing
 * statements built by hand to bsTieOf and cashBankOf. The helper judged supplies the context those
 * functions need. In the statement tests March holds the main activity, April continues from its
 * balances, and February is the month without data.
 */
#include "check_records.h"

#include "agent/checks/check_context.h"
#include "agent/checks/statement_tie_checks.h"
#include "models/bank_flow_item.h"

namespace {

// March: capital and a loan into two bank sub-accounts, a sale and its cost paid from the bank,
// two bank flows with balances and two declaration files. April: rent paid.
class StatementTieChecksTest : public LedgerChecksTest {
protected:
    void SetUp() override
    {
        LedgerChecksTest::SetUp();
        // By the end of March the bank accounts hold 10000 + 5000 + 1000 - 600 = 15400, matched by
        // a loan of 5000, capital of 10000 and profit of 400. The bank flows end at 15000, so
        // books and flows differ on purpose. April's rent brings the books to 15100.
        write([](LedgerFixture &books, CheckRecords &records) {
            books.voucher("2024-03", "收到投资款", {dr("1002001", "银行存款-工商银行", "10000"), cr("3001", "实收资本", "10000")});
            books.voucher("2024-03", "取得借款", {dr("1002002", "银行存款-建设银行", "5000"), cr("2001", "短期借款", "5000")});
            books.voucher("2024-03", "销售商品", {dr("1002001", "银行存款-工商银行", "1000"), cr("5001", "主营业务收入", "1000")});
            books.voucher("2024-03", "支付成本", {dr("5401", "主营业务成本", "600"), cr("1002001", "银行存款-工商银行", "600")});
            books.flow({.tradeDate = "2024-03-03", .direction = 1, .amount = 10000, .balance = 10000});
            books.flow({.tradeDate = "2024-03-28", .direction = 1, .amount = 5000, .balance = 15000});
            records.declareReport("2024-03", "profit", "/attachments/profit.xlsx");
            // A path of spaces counts as a missing file, so March has two registrations but one
            // file.
            records.declareReport("2024-03", "balance", "  ");
            books.voucher("2024-04", "支付房租", {dr("5602", "管理费用", "300"), cr("1002001", "银行存款-工商银行", "300")});
            books.flow({.tradeDate = "2024-04-10", .direction = 2, .amount = 300, .balance = 14700});
        });
    }

    // A judgement over statements built by hand, on the real books' context.
    AgentStepLocalResult judged(std::function<AgentStepLocalResult(const LedgerCheckContext &)> judge)
    {
        // The task takes over the judge and its own copies of company and question. The context is
        // fixed to March 2024, which is why that month appears in the messages of the statements
        // built by hand.
        auto task = ledger.withDb([judge = std::move(judge), company = company(), q = question](SqliteDatabase &db) {
            return judge(LedgerCheckContext(db, q, company, QStringLiteral("2024-03")));
        });
        return await(std::move(task));
    }

    static BalanceSheetReport sheetOf(std::vector<BalanceSheetRow> rows) { return {.rows = std::move(rows)}; }
};

TEST_F(StatementTieChecksTest, BalanceSheetTies)
{
    // Profit not yet carried forward counts as equity: 10000 + 400 = 10400, which with the loan of
    // 5000 matches the assets of 15400. February has only zeros and gives no verdict, so its
    // summary has no "balanced" key.
    expectRows({
        {R"({"check":"bs_tie"})", "2024-03",
         "2024年3月资产负债勾稽平衡：资产合计 15400.00 元 = 负债和所有者权益 15400.00 元。其中负债合计 5000.00 元、所有者权益合计 10400.00 元",
         R"({"check":"bs_tie","balanced":true,"assets":15400.0,"liab_equity":15400.0,"liabilities":5000.0,"equity":10400.0,"diff":0.0})"},
        {R"({"check":"bs_tie"})", "2024-02", "还没有相关数据。2024年2月资产负债表暂无有效余额可勾稽",
         R"({"check":"bs_tie","assets":0.0,"liab_equity":0.0})"},
    });
    // A difference of up to 0.05 in size still counts as balanced, and 0.06 in either direction
    // does not. The sign is assets minus liabilities and equity, so 100 against 100.06 gives
    // -0.06.
    const struct {
        double liabEquity;
        bool balanced;
        const char *diff;
    } tolerance[] = {{100.04, true, "-0.04"}, {100.05, true, "-0.05"}, {100.06, false, "-0.06"}, {99.94, false, "0.06"}};
    for (const auto &t : tolerance) {
        const AgentStepLocalResult result = judged([&t](const LedgerCheckContext &context) {
            return StatementTieChecks::bsTieOf(context, sheetOf({{.assetLabel = "资产合计", .assetEnding = 100,
                                                                  .liabilityLabel = "负债和所有者权益（或股东权益）", .liabilityEnding = t.liabEquity}}));
        });
        EXPECT_EQ(result.summary.value("balanced").toBool(), t.balanced) << t.liabEquity;
        EXPECT_EQ(result.summary.value("diff").toDisplayText(), QString(t.diff)) << t.liabEquity;
        EXPECT_EQ(result.message.contains("资产负债勾稽不平："), !t.balanced) << t.liabEquity;
    }
    // The asset label is indented by two spaces here and must still be recognised as the total
    // row.
    const AgentStepLocalResult unbalanced = judged([](const LedgerCheckContext &context) {
        return StatementTieChecks::bsTieOf(context, sheetOf({{.assetLabel = "  资产合计", .assetEnding = 100,
                                                              .liabilityLabel = "负债和所有者权益（或股东权益）", .liabilityEnding = 100.06}}));
    });
    EXPECT_EQ(unbalanced.message, "2024年3月资产负债勾稽不平：资产合计 100.00 元；负债和所有者权益 100.06 元，差额 -0.06 元。"
                                  "常见原因：损益未结转完整、权益类科目漏记、或报表取数口径不一致。");
    // A grand total printed as 0 beside its parts takes their sum.
    const AgentStepLocalResult parts = judged([](const LedgerCheckContext &context) {
        // The last row has the grand total's label but no amount. It must be replaced by 40 + 60 =
        // 100; taken as 0, it would report a sheet that is out of balance by 100.
        return StatementTieChecks::bsTieOf(context, sheetOf({{.assetLabel = "流动资产合计", .assetEnding = 70, .liabilityLabel = "负债合计", .liabilityEnding = 40},
                                                             {.assetLabel = "资产合计", .assetEnding = 100, .liabilityLabel = "所有者权益（或股东权益）合计", .liabilityEnding = 60},
                                                             {.liabilityLabel = "负债和所有者权益（或股东权益）"}}));
    });
    EXPECT_EQ(parts.message, "2024年3月资产负债勾稽平衡：资产合计 100.00 元 = 负债和所有者权益 100.00 元。其中负债合计 40.00 元、所有者权益合计 60.00 元");
    EXPECT_EQ(parts.summary.toJsonText(),
              R"({"check":"bs_tie","balanced":true,"assets":100.0,"liab_equity":100.0,"liabilities":40.0,"equity":60.0,"diff":0.0})");
}

TEST_F(StatementTieChecksTest, CashBesideFundsSubjectsAndFlows)
{
    // March opens with no cash and its answer has no line on the net change. April opens with
    // 15400 and ends with 15100, so the change of -300 can be set beside the flows of -300. The
    // last flow balance stays 400 below the books in both months and is reported without a
    // verdict.
    expectRows({
        {R"({"check":"cash_bank"})", "2024-03",
         "2024年3月现金/银行核对：\n· 现金流量表期末现金与资产负债表货币资金基本一致（约 15400.00 元）\n"
         "· 科目余额（现金/银行/其他货币资金叶子合计）约 15400.00 元，与报表货币资金基本一致\n"
         "· 本期银行流水收入 15000.00、支出 0.00，净流入 15000.00 元（2 笔）；流水末笔余额约 15000.00 元",
         R"({"check":"cash_bank","cf_ending":15400.0,"cf_opening":0.0,"bs_cash":15400.0,"subject_cash":15400.0,"diff_cf_bs":0.0,)"
         R"("matched_cf_bs":true,"flow_in":15000.0,"flow_out":0.0,"flow_net":15000.0,"flow_count":2,"flow_last_balance":15000.0})"},
        {R"({"check":"cash_bank"})", "2024-04",
         "2024年4月现金/银行核对：\n· 现金流量表期末现金与资产负债表货币资金基本一致（约 15100.00 元）\n"
         "· 科目余额（现金/银行/其他货币资金叶子合计）约 15100.00 元，与报表货币资金基本一致\n"
         "· 本期银行流水收入 0.00、支出 300.00，净流入 -300.00 元（1 笔）；流水末笔余额约 14700.00 元\n"
         "· 报表现金净变动约 -300.00 元；与流水净额差额 0.00 元（流水未必覆盖全部现金及等价物，仅供参考）",
         R"({"check":"cash_bank","cf_ending":15100.0,"cf_opening":15400.0,"bs_cash":15100.0,"subject_cash":15100.0,"diff_cf_bs":0.0,)"
         R"("matched_cf_bs":true,"flow_in":0.0,"flow_out":300.0,"flow_net":-300.0,"flow_count":1,"flow_last_balance":14700.0})"},
        {R"({"check":"cash_bank"})", "2024-02", "还没有相关数据。2024年2月暂无现金流量表/货币资金/银行流水可核对",
         R"({"check":"cash_bank","hit_count":0})"},
    });

    // A gap of 0.70 still matches and one of 1.50 does not; a match prints the balance sheet's
    // amount. When one side is 0 the verdict is null, not false, because a missing figure proves
    // no difference.
    const struct {
        double endingMonth, endingYear, funds;
        const char *firstLine;
        const char *matched;
        const char *diff;
    } sides[] = {
        {5000.50, 0, 5001.20, "· 现金流量表期末现金与资产负债表货币资金基本一致（约 5001.20 元）", "true", "-0.7"},
        {5000.50, 0, 5002.00, "· 现金流量表期末现金 5000.50 元，资产负债表货币资金 5002.00 元，差额 -1.50 元，建议核对未达账项或报表生成口径", "false", "-1.5"},
        {300, 0, 0, "· 现金流量表期末现金 300.00 元；资产负债表货币资金 0.00 元（一侧暂缺，暂不能判定是否一致）", "null", "300.0"},
        {0, 800, 800, "· 现金流量表期末现金与资产负债表货币资金基本一致（约 800.00 元）", "true", "0.0"}, // the year column stands in
    };
    for (const auto &s : sides) {
        const AgentStepLocalResult result = judged([&s](const LedgerCheckContext &context) {
            const CashFlowStatementReport cashFlow{.lines = {{.name = "五、期末现金余额", .ytdAmount = s.endingYear, .periodAmount = s.endingMonth}}};
            // The two empty arguments leave out the account balances and bank flows, so the answer
            // rests on the two statements alone.
            return StatementTieChecks::cashBankOf(context, cashFlow, sheetOf({{.assetLabel = "   货币资金", .assetEnding = s.funds}}), {}, {});
        });
        // Section 0 is the heading, so section 1 is the line that compares the two statements.
        EXPECT_EQ(result.message.section('\n', 1, 1), QString::fromUtf8(s.firstLine)) << s.funds;
        EXPECT_EQ(result.summary.value("matched_cf_bs").toJsonText(), QString(s.matched)) << s.funds;
        EXPECT_EQ(result.summary.value("diff_cf_bs").toJsonText(), QString(s.diff)) << s.funds;
        // Without flows the key is left out entirely, so a missing balance cannot be read as a
        // balance of 0.
        EXPECT_FALSE(result.summary.contains("flow_last_balance"));
    }
}

TEST_F(StatementTieChecksTest, ThreeStatementsAndDeclarationFiles)
{
    // The March capital and loan raise cash but not the operating cash flow, which is 1000 - 600 =
    // 400. April's figures for revenue, cost and profit cover that month alone, while its balance
    // sheet carries March forward. A count of 0 registered files does not turn the answer into a
    // no-data one.
    expectRows({
        {R"({"check":"three_reports"})", "2024-03",
         "2024年3月三大表摘要（来自本地账本）：\n· 利润表：收入 1000.00，成本 600.00，净利润 400.00\n"
         "· 资产负债表：资产合计 15400.00，负债合计 5000.00，权益合计 10400.00，货币资金 15400.00\n"
         "· 现金流量表：经营现金流净额 400.00\n（完整表格请在桌面端报表页查看）\n本地申报三大表文件登记 2 份（有文件 1 / 缺文件 1）。",
         R"({"check":"three_reports","revenue":1000.0,"cost":600.0,"net_profit":400.0,"assets":15400.0,"liabilities":5000.0,)"
         R"("equity":10400.0,"cash":15400.0,"op_cf":400.0,"declare_report_count":2})"},
        {R"({"check":"three_reports"})", "2024-04",
         "2024年4月三大表摘要（来自本地账本）：\n· 利润表：收入 0.00，成本 0.00，净利润 -300.00\n"
         "· 资产负债表：资产合计 15100.00，负债合计 5000.00，权益合计 10100.00，货币资金 15100.00\n"
         "· 现金流量表：经营现金流净额 -300.00\n（完整表格请在桌面端报表页查看）\n"
         "本地申报三大表文件登记：暂无记录（与账本摘要无关；申报前可在桌面端生成/登记）。",
         R"({"check":"three_reports","revenue":0.0,"cost":0.0,"net_profit":-300.0,"assets":15100.0,"liabilities":5000.0,)"
         R"("equity":10100.0,"cash":15100.0,"op_cf":-300.0,"declare_report_count":0})"},
        {R"({"check":"three_reports"})", "2024-02", "还没有相关数据。2024年2月三大报表暂无有效数据", R"({"check":"three_reports","hit_count":0})"},
    });
}

TEST_F(StatementTieChecksTest, StatementFailuresReachTheRunner)
{
    // An invalid month must come back as a failed answer with the common prefix, not as a no-data
    // answer or an escaping exception. This loop has to run while an owner is still bound, because
    // the next step removes that.
    for (const char *id : {"bs_tie", "cash_bank", "three_reports"})
        EXPECT_EQ(check(id, "2024-13"), AgentStepLocalResult::failure("账本核对失败：请选择有效的会计期间")) << id;
    // Owner 0 leaves the ledger uninitialised, and every check below must pass on that same error.
    // The list goes beyond the statement checks to show that the runner treats them alike.
    await(ledger.bindOwner(0));
    for (const char *id : {"bs_tie", "abnormal_balance", "pl_zero", "summary_norm", "fixed_asset", "inventory_out", "si_unpaid"})
        EXPECT_EQ(check(id), AgentStepLocalResult::failure("账本核对失败：LocalLedger 未初始化")) << id;
}

// A separate fixture, so these tests start without the March and April books written by
// StatementTieChecksTest, whose vouchers would change the balances expected here.
class AbnormalBalanceTest : public LedgerChecksTest {};

TEST_F(AbnormalBalanceTest, WrongSidesAndNegativeInventory)
{
    // Each March voucher pushes one account to the wrong side. The bank ends at 200 + 300 - 400 =
    // 100 and 1403002 at 50, both on the normal side, so they must not be reported.
    write([](LedgerFixture &books, CheckRecords &) {
        books.voucher("2024-03", "盘亏", {dr("1002", "银行存款", "200"), cr("1405", "库存商品", "200")});
        books.voucher("2024-03", "预收", {dr("1002", "银行存款", "300"), cr("1122", "应收账款", "300")});
        books.voucher("2024-03", "多付", {dr("2202", "应付账款", "400"), cr("1002", "银行存款", "400")});
        books.voucher("2024-03", "调拨", {dr("1403002", "原材料-乙", "50"), cr("1403001", "原材料-甲", "50")});
        // Each of these 25 liability accounts gets a debit of 10 in April, which is more than
        // either limit of the answer allows.
        for (int i = 1; i <= 25; ++i) {
            const QString code = QStringLiteral("2241%1").arg(i, 3, 10, QLatin1Char('0'));
            books.voucher("2024-04", "垫付", {dr(code, "其他应付款-" + QString::number(i), "10"), cr("1001", "库存现金", "10")});
        }
    });
    // Hits follow the order of the account codes. Inventory accounts such as 1405 are assets too,
    // but they get the inventory reason and appear once.
    expectRows({
        {R"({"check":"abnormal_balance"})", "2024-03",
         "2024年3月发现 4 个异常余额科目：\n· 应收账款(1122) -300.00 元 — 资产类出现贷方余额\n· 原材料-甲(1403001) -50.00 元 — 存货期末负数余额\n"
         "· 库存商品(1405) -200.00 元 — 存货期末负数余额\n· 应付账款(2202) 400.00 元 — 负债/权益类出现借方余额",
         R"({"check":"abnormal_balance","hit_count":4,"hits":[)"
         R"({"class_id":"1122","class_name":"应收账款","ending":-300.0,"reason":"资产类出现贷方余额"},)"
         R"({"class_id":"1403001","class_name":"原材料-甲","ending":-50.0,"reason":"存货期末负数余额"},)"
         R"({"class_id":"1405","class_name":"库存商品","ending":-200.0,"reason":"存货期末负数余额"},)"
         R"({"class_id":"2202","class_name":"应付账款","ending":400.0,"reason":"负债/权益类出现借方余额"}]})"},
        {R"({"check":"abnormal_balance"})", "2024-02", "2024年2月未发现明显的余额方向异常或存货负数。", R"({"check":"abnormal_balance","hit_count":0})"},
    });
    const AgentStepLocalResult many = check("abnormal_balance", "2024-04");
    // At least 26 accounts are on the wrong side in April, yet hit_count stops at 20 and the lists
    // at 12. So 20 here means twenty or more, unlike in checks that count every hit.
    EXPECT_EQ(many.summary.value("hit_count").toInteger(), 20);
    EXPECT_EQ(many.summary.value("hits").toList().size(), 12u);
    EXPECT_EQ(many.message.count("\n· "), 12);
    // 1001 ends April with a credit of 250: an asset on the wrong side like the others.
    EXPECT_TRUE(many.message.contains("库存现金(1001) -250.00 元 — 资产类出现贷方余额"));
}

} // namespace
