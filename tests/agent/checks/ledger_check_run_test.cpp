/*
 * Runs ledger checks through one entry point, pins the table that entry point chooses from, and
 * tests the small helpers for periods, dates, statement lines, arguments and answer text. In the
 * fixture tests a JSON argument object goes in; the id in it is cleaned and looked up, and a
 * result with a message and a summary comes back. The later tests need no ledger and call the
 * helpers directly. Together they pin how odd input ends: a default, a clamped value, an empty
 * text or a fixed sentence, with no raw database error in the answer.
 */
#include "agent/checks/check_routines.h"
#include "agent/checks/ledger_check_table.h"
#include "support/agent_ledger_fixture.h"
#include "util/agent_answer_text.h"

namespace {

class LedgerCheckRunTest : public AgentLedgerTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because seeding needs the ledger it prepares. The one
        // balanced voucher of 10 gives the checks something to read, and it is also the row that
        // the failure test below spoils.
        AgentLedgerTest::SetUp();
        seed([](LedgerFixture &books) {
            books.voucher("2024-03", "收款", {dr("1002", "银行存款", "10"), cr("5001", "主营业务收入", "10")});
        });
    }
};

TEST_F(LedgerCheckRunTest, TheIdPicksTheCheck)
{
    // Starts with the closing bracket because each unknown-id row supplies the opening words and
    // the id itself, so the id is echoed inside the brackets. An empty id gets a different
    // sentence, with nothing echoed.
    const QString unknownTail = QStringLiteral("」，请换一种说法，例如借贷平衡、毛利率、账龄等");
    const QString emptyId = QStringLiteral("请说明要核对的内容，例如借贷平衡、毛利率、红字凭证等");
    struct Case {
        const char *args;
        const char *ranCheck; // null: the runner's own failure below
        QString failure = {};
    };
    // The id is looked for under check, then type, then kind. A null moves on to the next key, but
    // an empty string counts as given: with check "" and type "voucher_balance" the answer is the
    // empty-id failure, not a balance check. Ids are trimmed and lowercased, so " RED_VOUCHER "
    // runs red_voucher. A number or an object is turned into text and reported as unknown, and an
    // extra argument such as sensitivity does not stop the check.
    const Case cases[] = {
        {R"({"check": " RED_VOUCHER "})", "red_voucher"},
        {R"({"type": "voucher_balance"})", "voucher_balance"},
        {R"({"check": null, "type": null, "kind": "Missing_Attachment"})", "missing_attachment"},
        {R"({"check": "", "type": "voucher_balance"})", nullptr, emptyId},
        {R"({"kind": "  "})", nullptr, emptyId},
        {R"({})", nullptr, emptyId},
        {R"({"check": "foo"})", nullptr, QStringLiteral("暂不支持该核对类型「foo") + unknownTail},
        {R"({"check": {"id": "voucher_balance"}})", nullptr, QStringLiteral("暂不支持该核对类型「{\"id\":\"voucher_balance\"}") + unknownTail},
        {R"({"check": 12})", nullptr, QStringLiteral("暂不支持该核对类型「12") + unknownTail},
        {R"({"check": "gross_margin", "sensitivity": "high"})", "gross_margin"},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = check(args(c.args));
        if (c.ranCheck) {
            EXPECT_TRUE(result.ok) << c.args;
            EXPECT_EQ(result.summary.value("check").toText(), QString(c.ranCheck)) << c.args;
        } else {
            // Compares the whole result rather than the message alone, so a failure that also
            // carried a filled summary would not pass.
            EXPECT_EQ(result, AgentStepLocalResult::failure(c.failure)) << c.args;
        }
    }
}

TEST_F(LedgerCheckRunTest, FailuresNameTheRuleOrTheDatabaseNeverSql)
{
    // Puts text into the voucher number of the seeded row, so that reading the vouchers back fails
    // inside the check. The answer must then be the general database sentence behind the check's
    // own prefix, without table names or SQL.
    auto breaking = ledger.withDb([this](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE local_vouchers SET voucher_no = 'x1' WHERE tax_id = ?"), {taxId});
    });
    await(std::move(breaking));
    EXPECT_EQ(check("unaudited_voucher"), AgentStepLocalResult::failure(QStringLiteral("账本核对失败：本地数据库读取失败")));

    // With owner 0 the ledger counts as not initialised, and that rule's own message is passed on.
    // The unknown id on the last line still gets its usual answer, which shows that the id is
    // looked up before the ledger is needed.
    await(ledger.bindOwner(0));
    EXPECT_EQ(check("voucher_balance"), AgentStepLocalResult::failure(QStringLiteral("账本核对失败：LocalLedger 未初始化")));
    EXPECT_EQ(check("foo").message, QStringLiteral("暂不支持该核对类型「foo」，请换一种说法，例如借贷平衡、毛利率、账龄等"));
}

TEST(LedgerCheckTable, EightyIdsInOrderEighteenTakeArguments)
{
    // The position in this list is part of the contract: moving, adding or removing a table entry
    // means changing it here too. An entry that takes arguments must also be named in the second
    // list, which is compared by id and not by order.
    const char *const order[] = {
        "voucher_balance", "pl_zero", "bs_tie", "gross_margin", "cash_bank", "cost_no_invoice", "unpaid_salary", "red_voucher",
        "abnormal_balance", "fixed_asset", "tax_payable", "profit_plain", "non_operating", "bank_in_out", "private_transfer",
        "entertainment_adjust", "missing_attachment", "cit_estimate", "cash_earned", "expense_ratio", "risk_overview",
        "period_compare", "summary_norm", "three_reports", "revenue_cost", "dept_expense", "duplicate_voucher", "aging",
        "dual_hang", "prepaid_stuck", "inventory_out", "employee_loan", "cross_period", "tax_policy", "vat_estimate",
        "tax_burden", "large_amount", "profit_cash_gap", "depreciation_miss", "voided_voucher", "cash_on_hand",
        "unaudited_voucher", "weekend_voucher", "ar_concentration", "si_unpaid", "bank_unmatched", "consecutive_loss",
        "unbilled_revenue", "same_day_reverse", "roster_payroll", "inventory_turnover", "advance_stuck", "tax_rate_anomaly",
        "margin_breakdown", "expense_yoy", "close_blockers", "collection_days", "expense_share", "tax_identity_rate",
        "payment_days", "cash_cycle", "input_cert", "advance_progress", "related_party", "round_amount", "suspense_stuck",
        "cross_company", "bank_overdraft", "revenue_cutoff", "fixed_asset_tie", "empty_period", "deferred_amort", "note_due",
        "rev_cost_vol", "bad_debt", "payroll_complete", "bank_recon", "inv_impair", "tax_accrual", "pl_carry"};
    const QStringList withArgs = {"gross_margin",   "tax_payable",   "private_transfer", "period_compare", "large_amount",
                                  "cash_on_hand",   "ar_concentration", "consecutive_loss", "advance_stuck", "margin_breakdown",
                                  "expense_share",  "round_amount",  "suspense_stuck",   "revenue_cutoff", "fixed_asset_tie",
                                  "note_due",       "rev_cost_vol",  "bad_debt"};
    const std::vector<LedgerCheckEntry> &table = ledgerCheckEntries();
    // Has to be an assertion that ends the test, since the loop below indexes both sequences with
    // one counter and would read past the end of the shorter list.
    ASSERT_EQ(table.size(), std::size(order));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].id, QString(order[i])) << i;
        EXPECT_EQ(table[i].takesArgs, withArgs.contains(order[i])) << order[i];
    }
}

TEST(CheckRoutines, PeriodsDatesAndStatementLines)
{
    struct PeriodCase {
        QString period;
        QString zh;
    };
    // Outer blanks go, a leading zero of the month is dropped and a day is ignored, so
    // "2024-03-15" reads like "2024-03". "2024-3" is too short for the pattern and comes back
    // unchanged. The month is not checked for digits, as "2024-ab" shows.
    const PeriodCase periods[] = {{"2024-03", "2024年3月"}, {" 2024-12 ", "2024年12月"}, {"2024-3", "2024-3"},
                                  {"2024-ab", "2024年ab月"}, {"2024-03-15", "2024年3月"}, {"", ""}};
    for (const PeriodCase &c : periods)
        EXPECT_EQ(AgentAnswerText::periodZh(c.period), c.zh) << c.period.toStdString();

    // Counts from the first month to the second: one year is 12, and from November to February is
    // 2 - 11 = -9, which makes 3. Swapping the arguments flips the sign, and a period without a
    // month gives 0.
    EXPECT_EQ(CheckRoutines::monthDiff("2023-11", "2024-02"), 3);
    EXPECT_EQ(CheckRoutines::monthDiff("2024-02", "2023-11"), -3);
    EXPECT_EQ(CheckRoutines::monthDiff("2024", "2024-02"), 0);

    struct DateCase {
        QString date;
        QString ym;
    };
    // Slashes, dashes and Chinese date marks are accepted and the month is padded to two digits.
    // Digits without separators give an empty text, and so does the year 1999, though its form is
    // fine.
    const DateCase dates[] = {{"2024/7/31", "2024-07"}, {"2024年3月5日", "2024-03"}, {" 2024-11-02 ", "2024-11"},
                              {"20240731", ""},         {"1999-07-01", ""}};
    for (const DateCase &c : dates)
        EXPECT_EQ(CheckRoutines::dateToYm(c.date), c.ym) << c.date.toStdString();

    const std::vector<IncomeStatementLine> lines = {
        {.name = "一、营业收入", .ytdAmount = 900, .periodAmount = 300},
        {.name = "  主营业务收入", .ytdAmount = 800, .periodAmount = 200},
        {.name = "三、利润总额（亏损总额以“-”号填列）", .ytdAmount = 0.004, .periodAmount = 50},
        {.name = "四、净利润（净亏损以“-”号填列）", .ytdAmount = 70, .periodAmount = 40},
    };
    // The statement lines are walked in order and the first one containing any of the names wins;
    // the order of the names does not matter. That is why the second call gives 900 from the first
    // line and not 800, although the name of the second line is listed first. The flag switches
    // from the period amount to the year-to-date amount.
    EXPECT_EQ(CheckRoutines::lineAmount(lines, {"营业收入", "主营业务收入"}), 300);
    EXPECT_EQ(CheckRoutines::lineAmount(lines, {"主营业务收入", "营业收入"}, true), 900);
    EXPECT_EQ(CheckRoutines::lineAmount(lines, {"营业外收入"}), 0);
    // Total profit is preferred while it is not practically zero. For the period it is 50 and is
    // used; for the year it is only 0.004, so net profit, 70, stands in.
    EXPECT_EQ(CheckRoutines::preferProfit(lines, false), 50);
    EXPECT_EQ(CheckRoutines::preferProfit(lines, true), 70);

    const auto line = [](const char *code, const char *name, const char *amount) {
        return LocalVoucherEntry{.classId = code, .className = name, .amount = amount};
    };
    EXPECT_EQ(CheckRoutines::entryAmt(line("1002", "", "1,000.00")), 1000);
    EXPECT_EQ(CheckRoutines::entryAmt(line("1002", "", "abc")), 0);
    // Either the class code or the class name is enough: 600101 matches by its leading digits
    // without a name, and 9999 matches by its name alone. A cost class must not pass as revenue
    // just because its name shares words with one.
    EXPECT_TRUE(CheckRoutines::isRevenueCredit(line("600101", "", "1")));
    EXPECT_TRUE(CheckRoutines::isRevenueCredit(line("9999", "其他业务收入", "1")));
    EXPECT_FALSE(CheckRoutines::isRevenueCredit(line("5401", "主营业务成本", "1")));
    EXPECT_TRUE(CheckRoutines::isCogsDebit(line("5401", "", "1")));
    EXPECT_TRUE(CheckRoutines::isPlClassId(" 6602"));
    EXPECT_FALSE(CheckRoutines::isPlClassId("1002"));
}

TEST(CheckArgs, NumbersTextsAndFallbacks)
{
    const QJsonObject args{{"n", 2.9},     {"big", 1e300},   {"text", " 30 "}, {"dec", "15.9"}, {"neg", -5},
                           {"word", "abc"}, {"null", QJsonValue()}, {"flag", true}, {"focus", "  Payable "}};
    struct IntCase {
        const char *key;
        int value;
    };
    // The fallback is 12 and the range 3 to 24. Numbers lose their fraction and are then clamped,
    // so 2.9 becomes 2 and then 3, and 1e300 becomes 24. Text must hold a whole number: " 30 " is
    // read and clamped to 24, while "15.9" falls back to 12, as do words, null and booleans.
    const IntCase ints[] = {{"n", 3},    {"big", 24}, {"text", 24}, {"dec", 12}, {"neg", 3},
                            {"word", 12}, {"null", 12}, {"flag", 12}, {"absent", 12}};
    for (const IntCase &c : ints)
        EXPECT_EQ(CheckArgs::integer(args, c.key, 12, 3, 24), c.value) << c.key;
    EXPECT_EQ(CheckArgs::integer({{"x", 7.8}}, "x", 6, 3, 12), 7);

    EXPECT_EQ(CheckArgs::decimal(args, "dec", 5), 15.9);
    EXPECT_EQ(CheckArgs::decimal(args, "word", 5), 5);
    // The last two arguments are the limits, so 2.9 is cut to 2. The text "inf" on the next line
    // is refused like a word instead of being read as a number.
    EXPECT_EQ(CheckArgs::decimal(args, "n", 5, 1, 2), 2);
    EXPECT_EQ(CheckArgs::decimal({{"x", "inf"}}, "x", 5), 5);
    EXPECT_EQ(CheckArgs::text(args, "focus", "receivable"), "payable");
    EXPECT_EQ(CheckArgs::text(args, "absent", "receivable"), "receivable");

    // A number that is not finite takes the fallback in every reader.
    for (const double odd : {qInf(), -qInf(), qQNaN()}) {
        // Built in code because JSON text has no way to write these values. Infinity must not be
        // clamped like a large finite number: the integer reader has to return 1 here, not the
        // upper limit 12.
        const QJsonObject oddArgs{{"x", odd}};
        EXPECT_EQ(CheckArgs::integer(oddArgs, "x", 1, 0, 12), 1) << odd;
        EXPECT_EQ(CheckArgs::decimal(oddArgs, "x", 0.5), 0.5) << odd;
        EXPECT_EQ(CheckArgs::text(oddArgs, "x", "all"), "all") << odd;
    }
}

TEST(AgentAnswerText, ErrorsAndNoData)
{
    // A UserError carries wording meant for the reader and passes through unchanged. Any other
    // exception text, here one naming a table, is replaced by a fixed sentence.
    EXPECT_EQ(AgentAnswerText::errorText(std::make_exception_ptr(UserError("请选择有效的会计期间"))), "请选择有效的会计期间");
    EXPECT_EQ(AgentAnswerText::errorText(std::make_exception_ptr(std::runtime_error("no such table: local_vouchers"))),
              "本地数据库读取失败");
    EXPECT_EQ(AgentAnswerText::noData("", ""), "还没有相关数据");
    // A quoted question is cut to 40 characters plus an ellipsis, so 45 characters lose five. The
    // blank second argument adds nothing to the sentence.
    const QString fortyFive = QString(45, QChar(u'账'));
    EXPECT_EQ(AgentAnswerText::noData(fortyFive, " "), QString("按您的问题「" + QString(40, QChar(u'账')) + "…」，本地还没有相关数据。"));
}

} // namespace
