/*
 * Checks what the agent's local bookkeeping tools answer: the Chinese sentence, the summary JSON
 * and the error code. The tests mostly seed a small ledger, run a tool by name through the shared
 * helper for one period, and compare the result with exact text, so wording, rounding and key
 * order are all part of the contract. Later tests cover the batch that joins six summaries, the
 * month close that writes to the books, and the hints on cash balances, employees and fixed
 * assets. Besides normal months they try empty ones, a call without a company and a ledger whose
 * owner is unbound.
 */
#include "agent_tools_fixture.h"

namespace {

class LedgerSummaryToolsTest : public AgentToolsTest {
protected:
    // Fills in only the tool name and leaves the step type at its default, so these runs are
    // routed by tool name. Pass std::nullopt for a call where no company is chosen.
    AgentStepLocalResult runTool(const QString &tool, const QString &period, std::optional<CompanyItem> of)
    {
        return runStep(AgentJobStep{.tool = tool}, std::move(of), period);
    }
};

TEST_F(LedgerSummaryToolsTest, SentencesAndSummaries)
{
    // March: three vouchers (one audited, one resume of 41 characters), an input invoice of direction
    // 0 and an output one, three flows summing 1234.567 in, two open items (listed newest first).
    // April: an open item only.
    const QString fortyOne = QString(40, QChar(u'费')) + u'尾';
    seed([&](LedgerFixture &books) {
        books.audit(books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("6001", "主营业务收入", "10")}));
        books.voucher("2024-03", fortyOne, {dr("6602", "管理费用", "3"), cr("1002", "银行存款", "3")});
        books.voucher("2024-03", "报销", {dr("6602", "管理费用", "2"), cr("1001", "库存现金", "2")});
        // Direction 0 counts as input and 1 as output. The reported amounts include tax: 100 + 13
        // gives 113.00, and 200.5 + 0.125 = 200.625 comes out as 200.63, so this pair also pins
        // rounding of the half cent upward.
        books.invoice({.invoiceDate = "2024-03-05", .direction = 0, .amount = 100, .taxAmount = 13});
        books.invoice({.invoiceDate = "2024-03-06", .direction = 1, .amount = 200.5, .taxAmount = 0.125});
        // For flows direction 1 is money in and 2 is money out, unlike the 0 and 1 of invoices.
        // The income is added before rounding: 1000.5 + 234.067 = 1234.567, reported as 1234.57.
        books.flow({.tradeDate = "2024-03-07", .direction = 1, .amount = 1000.5});
        books.flow({.tradeDate = "2024-03-08", .direction = 1, .amount = 234.067});
        books.flow({.tradeDate = "2024-03-09", .direction = 2, .amount = 50});
        // The remainders add up to 100.256, reported as 100.26.
        books.openItem({.period = "2024-03", .remaining = 80.256, .itemType = "payroll_net"});
        // An item type of nothing but spaces is counted under "other" in by_type.
        books.openItem({.period = "2024-03", .remaining = 20, .itemType = "  "});
        // Open items belong to their own period and are not carried forward: April reports 1
        // rather than 3, and May reports none. This item also shows that an open item alone leaves
        // has_activity false.
        books.openItem({.period = "2024-04", .remaining = 5});
    });
    // A null summary means the JSON is not compared in the loop. March's voucher_summary uses it
    // because its expected text has to be built from the long resume, which is done after the
    // loop.
    struct Case {
        const char *tool;
        const char *period;
        QString message;
        const char *summary;
    };
    const Case cases[] = {
        {"ledger_overview", "2024-03",
         "这个月大概情况：记了 3 笔账（还有 2 笔没审核），发票 2 张（进项1 / 销项1），银行流水 3 笔，还没收清或付清的往来 2 笔。",
         R"({"voucher_count":3,"unaudited_count":2,"invoice_count":2,"invoice_in_count":1,"invoice_out_count":1,)"
         R"("bank_flow_count":3,"open_item_count":2,"has_activity":true,"tool":"ledger_overview"})"},
        {"ledger_overview", "2024-04",
         "这个月大概情况：记了 0 笔账（还有 0 笔没审核），发票 0 张（进项0 / 销项0），银行流水 0 笔，还没收清或付清的往来 1 笔。",
         R"({"voucher_count":0,"unaudited_count":0,"invoice_count":0,"invoice_in_count":0,"invoice_out_count":0,)"
         R"("bank_flow_count":0,"open_item_count":1,"has_activity":false,"tool":"ledger_overview"})"},
        {"voucher_summary", "2024-03", "这个月一共记了 3 笔账",
         nullptr},
        {"voucher_summary", "2024-04", "这个月还没有记账凭证", R"({"voucher_count":0,"recent":[],"tool":"voucher_summary"})"},
        {"invoice_summary", "2024-03", "这个月发票：收到进项 1 张（约 113.00 元），开出销项 1 张（约 200.63 元）",
         R"({"invoice_count":2,"in_count":1,"out_count":1,"in_amount":113.0,"out_amount":200.63,"tool":"invoice_summary"})"},
        {"invoice_summary", "2024-04", "这个月发票台账还是空的",
         R"({"invoice_count":0,"in_count":0,"out_count":0,"in_amount":0.0,"out_amount":0.0,"tool":"invoice_summary"})"},
        {"bank_flow_summary", "2024-03", "这个月银行流水：进账 2 笔约 1234.57 元，出账 1 笔约 50.00 元",
         R"({"flow_count":3,"income_count":2,"expense_count":1,"income_amount":1234.57,"expense_amount":50.0,"tool":"bank_flow_summary"})"},
        {"bank_flow_summary", "2024-04", "这个月还没有导入银行流水",
         R"({"flow_count":0,"income_count":0,"expense_count":0,"income_amount":0.0,"expense_amount":0.0,"tool":"bank_flow_summary"})"},
        {"month_close_hint", "2024-03", "这个月还没结账：目前有 3 笔记账，其中 2 笔还没审核",
         R"({"already_closed":false,"voucher_count":3,"unaudited_count":2,"hint_only":true,"tool":"month_close_hint"})"},
        {"open_item_summary", "2024-03", "还有 2 笔往来没结清，合计约 100.26 元",
         R"({"open_count":2,"remaining_total":100.26,"by_type":{"other":1,"payroll_net":1},"tool":"open_item_summary"})"},
        {"open_item_summary", "2024-05", "这个月没有还没收清或付清的往来款项",
         R"({"open_count":0,"remaining_total":0.0,"by_type":{},"tool":"open_item_summary"})"},
    };
    for (const Case &c : cases) {
        // Names the tool and period in a failure message, since the rows share the same
        // assertions.
        SCOPED_TRACE(std::string(c.tool) + " " + c.period);
        const AgentStepLocalResult result = runTool(c.tool, c.period, company());
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.message, c.message);
        if (c.summary) {
            // Comparing the serialized text rather than single values also fixes the key order and
            // number form, such as 113.0 for a whole amount.
            EXPECT_EQ(result.summary.toJsonText(), QString(c.summary));
        }
        EXPECT_EQ(result.errorCode, "");
    }
    const AgentStepLocalResult march = runTool("voucher_summary", "2024-03", company());
    // The newest voucher comes first, so 记-3 leads. The 41-character resume is cut to its first 40
    // characters plus an ellipsis, while the short ones stay whole. Only the audited voucher has
    // audit_status 1.
    EXPECT_EQ(march.summary.toJsonText(),
              QStringLiteral(R"({"voucher_count":3,"recent":[{"voucher_no":"记-3","resume":"报销","audit_status":0},)"
                             R"({"voucher_no":"记-2","resume":"%1…","audit_status":0},)"
                             R"({"voucher_no":"记-1","resume":"收款","audit_status":1}],"tool":"voucher_summary"})")
                  .arg(fortyOne.left(40)));
}

TEST_F(LedgerSummaryToolsTest, WithoutACompanyOrBooks)
{
    for (const char *tool : {"ledger_overview", "voucher_summary", "invoice_summary", "bank_flow_summary",
                             "month_close_hint", "open_item_summary"}) {
        // Compares the whole result, so message, summary and error code must all match the shared
        // no-company answer for that tool.
        EXPECT_EQ(runTool(tool, "2024-03", std::nullopt), noCompanyResult(tool)) << tool;
    }

    // Owner 0 leaves the ledger uninitialised for the rest of this test, so it has to come after
    // the no-company checks. The cases below still pass a company, which makes the ledger the only
    // reason for their answers.
    await(ledger.bindOwner(0));
    struct Case {
        const char *tool;
        AgentStepLocalResult expected;
    };
    // Five tools fail with exec_failed and a summary holding just the tool name. The
    // month_close_hint tool is the exception: it stays ok and marks itself skipped, so a missing
    // ledger does not count as a failed step there.
    const Case cases[] = {
        {"ledger_overview", {.ok = false, .message = "账本概览失败：LocalLedger 未初始化",
                             .summary = {{"tool", "ledger_overview"}}, .errorCode = "exec_failed"}},
        {"voucher_summary", {.ok = false, .message = "凭证摘要失败：LocalLedger 未初始化",
                             .summary = {{"tool", "voucher_summary"}}, .errorCode = "exec_failed"}},
        {"invoice_summary", {.ok = false, .message = "发票摘要失败：LocalLedger 未初始化",
                             .summary = {{"tool", "invoice_summary"}}, .errorCode = "exec_failed"}},
        {"bank_flow_summary", {.ok = false, .message = "流水摘要失败：LocalLedger 未初始化",
                               .summary = {{"tool", "bank_flow_summary"}}, .errorCode = "exec_failed"}},
        {"month_close_hint", {.ok = true, .message = "月结检查跳过：LocalLedger 未初始化",
                              .summary = {{"skipped", true}, {"tool", "month_close_hint"}}}},
        {"open_item_summary", {.ok = false, .message = "开放项摘要失败：LocalLedger 未初始化",
                               .summary = {{"tool", "open_item_summary"}}, .errorCode = "exec_failed"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runTool(c.tool, "2024-03", company()), c.expected) << c.tool;
}

TEST_F(LedgerSummaryToolsTest, AClosedMonthAndTheStepTypeFallback)
{
    seed([](LedgerFixture &books) {
        books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("6001", "主营业务收入", "10")});
    });
    // Writes the closed period straight into the table instead of running the close, because
    // month_close_run refuses a month with unaudited vouchers. That allows a closed month that
    // still reports one unaudited voucher. The tax id is captured by value, so the lambda does not
    // depend on the fixture when it runs.
    auto closing = ledger.withDb([id = taxId](SqliteDatabase &db) {
        db.insert("local_periods", {{"tax_id", id}, {"period", "2024-03"}, {"closed", 1}});
    });
    await(std::move(closing));
    // Calls the executor directly because the helper cannot set a step type. The tool name
    // "close_probe" matches no tool, so the step type "local.month_close_hint" decides, and the
    // summary carries the resolved name instead of the one given.
    LocalAgentExecutor executor(ledger, postingApi, declareApi, question);
    const AgentStepLocalResult result = await(executor.run(
        company(), nullptr, "2024-03", "agent", {}, AgentJobStep{.stepType = "local.month_close_hint", .tool = "close_probe"}));
    EXPECT_EQ(result.message, "这个月的账已经结过了");
    EXPECT_EQ(result.summary.toJsonText(),
              R"({"already_closed":true,"voucher_count":1,"unaudited_count":1,"hint_only":true,"tool":"month_close_hint"})");
}

} // namespace

namespace {

TEST_F(LedgerSummaryToolsTest, InspectBatchMergesTheSixInOrder)
{
    seed([](LedgerFixture &books) {
        books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("6001", "主营业务收入", "10")});
        books.invoice({.invoiceDate = "2024-03-05", .direction = 1, .amount = 10});
        books.flow({.tradeDate = "2024-03-07", .direction = 1, .amount = 10});
    });
    const AgentStepLocalResult march = runTool("inspect_batch", "2024-03", company());
    EXPECT_TRUE(march.ok);
    EXPECT_EQ(march.errorCode, "");
    // The batch puts open_item_summary before month_close_hint, and the joined text depends on
    // that order. Running the tools one by one on the same books gives the expected lines without
    // repeating their wording here.
    QStringList sixMessages;
    for (const char *tool : {"ledger_overview", "voucher_summary", "invoice_summary", "bank_flow_summary",
                             "open_item_summary", "month_close_hint"})
        sixMessages << runTool(tool, "2024-03", company()).message;
    EXPECT_EQ(march.message, sixMessages.join('\n'));
    // Keys keep the place where they first appear: the overview's come first and each later tool
    // adds only new ones. So voucher_count, which several tools report, is listed once. The batch
    // marker opens the object and the tool name closes it.
    EXPECT_EQ(march.summary.keys(),
              (QStringList{"batch", "voucher_count", "unaudited_count", "invoice_count", "invoice_in_count",
                           "invoice_out_count", "bank_flow_count", "open_item_count", "has_activity", "recent",
                           "in_count", "out_count", "in_amount", "out_amount", "flow_count", "income_count",
                           "expense_count", "income_amount", "expense_amount", "open_count", "remaining_total",
                           "by_type", "already_closed", "hint_only", "tool"}));
    EXPECT_EQ(march.summary.value("has_activity"), OrderedJsonValue(true));

    // A month without data must still give one line for each of the six tools; empty sections are
    // not dropped.
    const AgentStepLocalResult june = runTool("inspect_batch", "2024-06", company());
    EXPECT_TRUE(june.ok);
    EXPECT_EQ(june.message.split('\n').size(), 6);
    EXPECT_EQ(june.summary.value("has_activity"), OrderedJsonValue(false));
    EXPECT_EQ(june.summary.value("already_closed"), OrderedJsonValue(false));
}

TEST_F(LedgerSummaryToolsTest, MonthCloseRunNeverAuditsForTheUser)
{
    // Holds the voucher id from the first seeding, so the second one can audit that same voucher.
    qint64 unaudited = 0;
    seed([&](LedgerFixture &books) {
        unaudited = books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("6001", "主营业务收入", "10")});
    });
    // A refusal is a normal answer, not an error: ok stays true, and created false with voucher_id
    // 0 tells the caller that nothing was closed.
    const AgentStepLocalResult refused = runTool("month_close_run", "2024-03", company());
    EXPECT_TRUE(refused.ok);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("尚有 1 张未审核凭证"))) << refused.message.toStdString();
    EXPECT_EQ(refused.summary.toJsonText(), R"({"created":false,"voucher_id":0,"period":"2024-03","tool":"month_close_run"})");

    seed([&](LedgerFixture &books) { books.audit(unaudited); });
    const AgentStepLocalResult closed = runTool("month_close_run", "2024-03", company());
    EXPECT_TRUE(closed.ok);
    EXPECT_EQ(closed.summary.value("created"), OrderedJsonValue(true));
    // Closing twice must be harmless. The repeat reports created false and returns the voucher id
    // of the first close, so a retried step does not lead to a second closing voucher.
    const AgentStepLocalResult again = runTool("month_close_run", "2024-03", company());
    EXPECT_EQ(again.message, "该期间已结账");
    EXPECT_EQ(again.summary.value("created"), OrderedJsonValue(false));
    EXPECT_EQ(again.summary.value("voucher_id"), closed.summary.value("voucher_id"));
}

TEST_F(LedgerSummaryToolsTest, BatchAndCloseWithoutACompanyTouchNothing)
{
    // The voucher is audited so that the month could be closed; only the missing company may stop
    // month_close_run.
    seed([](LedgerFixture &books) {
        books.audit(books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("6001", "主营业务收入", "10")}));
    });
    for (const char *tool : {"inspect_batch", "month_close_run"}) {
        EXPECT_EQ(runTool(tool, "2024-03", std::nullopt), noCompanyResult(tool)) << tool;
    }
    // Adds both row counts so one number covers both tables. The expected 1 is the seeded voucher,
    // so a closing voucher or a new period row would raise it. The count must run before the owner
    // is unbound below.
    auto counting = ledger.withDb([](SqliteDatabase &db) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_vouchers")).toLongLong()
            + db.scalar(QStringLiteral("SELECT COUNT(*) FROM local_periods")).toLongLong();
    });
    EXPECT_EQ(await(std::move(counting)), 1);

    await(ledger.bindOwner(0));
    const AgentStepLocalResult failed = runTool("month_close_run", "2024-03", company());
    EXPECT_EQ(failed, (AgentStepLocalResult{.ok = false, .message = "月末结账失败：LocalLedger 未初始化",
                                            .summary = {{"tool", "month_close_run"}}, .errorCode = "exec_failed"}));
}

} // namespace

namespace {

TEST_F(LedgerSummaryToolsTest, CashHintsAssetsAndTheRoster)
{
    seed([](LedgerFixture &books) {
        books.voucher("2024-03", "收现", {dr("1001", "库存现金", "5"), cr("6001", "主营业务收入", "5")});
        // This debit and the credit in the next voucher cancel out, yet 1002 is still listed with
        // 0.0. The 0.001 on 1012 is left out, so a listing does not depend on the ending balance
        // alone. The detail account 1003001001 is left out too, although it holds 1.
        books.voucher("2024-03", "进出", {dr("1002", "银行存款", "0.01"), cr("6001", "主营业务收入", "0.01")});
        books.voucher("2024-03", "出", {dr("6602", "管理费用", "0.01"), cr("1002", "银行存款", "0.01")});
        books.voucher("2024-03", "零头", {dr("1012", "银行汇票", "0.001"), cr("6001", "主营业务收入", "0.001")});
        books.voucher("2024-03", "明细", {dr("1003001001", "银行存款明细", "1"), cr("6001", "主营业务收入", "1")});
        std::vector<FixtureLine> banks;
        // Ten accounts, 1101 to 1110, get 1 each, balanced by the single credit of 10. The check
        // near the end expects 8 hints, so the list is cut short.
        for (int i = 0; i < 10; ++i)
            banks.push_back(dr(QString::number(1101 + i), QStringLiteral("银行账户%1").arg(i), "1"));
        banks.push_back(cr("6001", "主营业务收入", "10"));
        books.voucher("2024-04", "多户", banks);
        // Eight people, one with a blank name and the rest padded with spaces. The count stays 8,
        // but the samples are trimmed, skip the blank one and stop at six: 0, 1, 3, 4, 5, 6. As
        // 员工7 is left over, the sentence ends in 等, which April's three names do not need.
        for (int i = 0; i < 8; ++i)
            books.rosterPerson("2024-03", {.name = i == 2 ? QStringLiteral("  ") : QStringLiteral(" 员工%1 ").arg(i)});
        for (int i = 0; i < 3; ++i)
            books.rosterPerson("2024-04", {.name = QStringLiteral("员工%1").arg(i)});
    });
    // One character over the limit for quoting the user's question, so the answer shows 40
    // characters and an ellipsis.
    question = QString(41, QChar(u'问'));
    const QString quoted = QStringLiteral("按您的问题「") + QString(40, QChar(u'问')) + QStringLiteral("…」，本地还没有相关数据。");
    struct Case {
        const char *tool;
        const char *period;
        QString message;
        QString summary;
    };
    // The quoted question opens the empty answers of employee_count and fixed_asset_hint, but not
    // that of subject_balance_hint. The period is reworded only in its full form: 2024-05 becomes
    // 2024年5月, 2024-5 is repeated as given, and a blank one becomes 本期. An empty summary here
    // means the JSON is not compared.
    const Case cases[] = {
        {"subject_balance_hint", "2024-03", "已汇总 2 个重点科目余额提示",
         R"({"hints":[{"class_id":"1001","class_name":"库存现金","ending_balance":5.0},)"
         R"({"class_id":"1002","class_name":"银行存款","ending_balance":0.0}],"hint_count":2,"tool":"subject_balance_hint"})"},
        {"subject_balance_hint", "2024-02", "重点货币资金科目无明显余额", ""},
        {"employee_count", "2024-03", "属期 2024-03 花名册共 8 名员工，例如：员工0、员工1、员工3、员工4、员工5、员工6 等。",
         R"({"period":"2024-03","employee_count":8,"sample_names":["员工0","员工1","员工3","员工4","员工5","员工6"],"tool":"employee_count"})"},
        {"employee_count", "2024-04", "属期 2024-04 花名册共 3 名员工，例如：员工0、员工1、员工2。", ""},
        {"employee_count", "2024-05", quoted + "2024年5月本地花名册还没有员工。可在电脑端「智能申报」维护本月花名册。",
         R"({"period":"2024-05","employee_count":0,"tool":"employee_count"})"},
        {"employee_count", "2024-5", quoted + "2024-5本地花名册还没有员工。可在电脑端「智能申报」维护本月花名册。", ""},
        {"employee_count", " ", quoted + "本期本地花名册还没有员工。可在电脑端「智能申报」维护本月花名册。", ""},
        {"fixed_asset_hint", "2024-03", quoted + "本地暂无在用固定资产。",
         R"({"active_count":0,"net_value":0.0,"due_count":0,"due_amount":0.0,"already_run":false,"tool":"fixed_asset_hint"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.period);
        const AgentStepLocalResult result = runTool(c.tool, c.period, company());
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.message, c.message);
        if (!c.summary.isEmpty()) {
            EXPECT_EQ(result.summary.toJsonText(), c.summary);
        }
    }
    EXPECT_EQ(runTool("subject_balance_hint", "2024-04", company()).summary.value("hint_count"), OrderedJsonValue(8));

    for (const char *tool : {"subject_balance_hint", "fixed_asset_hint", "employee_count"})
        EXPECT_EQ(runTool(tool, "2024-03", std::nullopt).errorCode, "missing_context") << tool;
}

} // namespace
