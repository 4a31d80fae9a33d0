/*
 * Runs ledger queries from JSON arguments to the finished answer, and checks the tool's value
 * readers and answer builders on their own. The fixture seeds two vouchers before each of its
 * tests, so those start from the same state. Its summaries are compared as whole JSON text, where
 * a changed key order fails as surely as a changed value. The tests outside the fixture call
 * static functions, or a tool over an unseeded ledger, and read no stored rows.
 */
#include "support/agent_ledger_fixture.h"

#include <QJsonArray>

namespace {

// Gives each test a month with one receipt and one payment, numbered 记-1 and 记-2 in the order they
// are written.
class LedgerQueryRunTest : public AgentLedgerTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls the most derived SetUp, so the base one has to be called here, before
        // seed() uses the base's ledger.
        AgentLedgerTest::SetUp();
        seed([](LedgerFixture &books) {
            const qint64 sale = books.voucher("2024-03", "收到货款", {dr("1002", "银行存款", "1000"), cr("5001", "主营业务收入", "1000")},
                                              LedgerFixture::State::live, "2024-03-05");
            // One voucher of the two gets a file, so has_attachment must be read row by row: true
            // for 记-1, false for 记-2.
            books.attach(sale);
            books.voucher("2024-03", "支付房租", {dr("5602", "管理费用", "300"), cr("1002", "银行存款", "300")},
                          LedgerFixture::State::live, "2024-03-20");
        });
    }
};

// The default voucher answer, expected by four of the cases: newest voucher first, four keys per
// row, and agg "none" when no agg is asked for.
const char *const bothVouchers =
    R"({"entity":"voucher","hit_count":2,"agg":"none","rows":[)"
    R"({"voucher_no":"记-2","date_record":"2024-03-20","resume":"支付房租","has_attachment":false},)"
    R"({"voucher_no":"记-1","date_record":"2024-03-05","resume":"收到货款","has_attachment":true}],"no_data":false})";

TEST_F(LedgerQueryRunTest, ArgumentsReachTheEntityAndShapeItsSummary)
{
    struct Case {
        const char *args;
        const char *summary; // the whole summary, key order included
    };
    // An entity name is trimmed and matched in any case, and null falls through to "table". In a
    // fields list names are trimmed, empty ones dropped and repeats kept once, so four items give
    // two columns. Without a count, hit_count is the number of rows listed: limit 1 answers 1
    // though two vouchers match. A blank top-level answer_shape counts as absent, so the one in
    // the filters applies. The keyword is reported in the case that finds nothing, not in the one
    // that finds the rent voucher.
    const Case cases[] = {
        {R"({"entity": " Vouchers "})", bothVouchers},
        {R"({"table": "vouchers"})", bothVouchers},
        {R"({"entity": null, "table": "VOUCHER"})", bothVouchers},
        // A fields text split at full-width and enumeration commas; unknown keys are ignored.
        {R"({"entity": "entry", "fields": "class_id，class_name、debit", "limit": 2})",
         R"({"entity":"voucher_entry","hit_count":2,"agg":"none","rows":[{"class_id":"5602","class_name":"管理费用"},)"
         R"({"class_id":"1002","class_name":"银行存款"}],"no_data":false})"},
        {R"({"entity": "entry", "fields": [" class_id ", "class_name", "", "class_id"], "limit": 1})",
         R"({"entity":"voucher_entry","hit_count":1,"agg":"none","rows":[{"class_id":"5602","class_name":"管理费用"}],"no_data":false})"},
        // Only unknown keys: the defaults; an unknown key beside a known one: only the known one.
        {R"({"entity": "voucher", "fields": ["nope"], "limit": 1})",
         R"({"entity":"voucher","hit_count":1,"agg":"none","rows":[{"voucher_no":"记-2","date_record":"2024-03-20",)"
         R"("resume":"支付房租","has_attachment":false}],"no_data":false})"},
        {R"({"entity": "voucher", "fields": ["resume", "nope"], "limit": 7.8})",
         R"({"entity":"voucher","hit_count":2,"agg":"none","rows":[{"resume":"支付房租"},{"resume":"收到货款"}],"no_data":false})"},
        // fields a number, filters a list, limit no number: no fields, no filters, 12 rows.
        {R"({"entity": "voucher", "fields": 5, "filters": ["voided"], "limit": "abc"})", bothVouchers},
        // The top-level answer shape beats the filters' own and reaches the entity lower-cased.
        {R"({"entity": "voucher", "agg": " COUNT ", "answer_shape": " Existence ", "filters": {"answer_shape": "list"}, "fields": "resume"})",
         R"({"entity":"voucher","hit_count":2,"agg":"count","answer_shape":"existence","period_zh":"2024年3月",)"
         R"("rows":[{"resume":"支付房租"},{"resume":"收到货款"}],"no_data":false})"},
        {R"({"entity": "voucher", "answer_shape": "  ", "agg": "count", "filters": {"answer_shape": "Existence", "keyword": "房租"}, "fields": "resume"})",
         R"({"entity":"voucher","hit_count":1,"agg":"count","answer_shape":"existence","period_zh":"2024年3月",)"
         R"("rows":[{"resume":"支付房租"}],"no_data":false})"},
        {R"({"entity": "voucher", "filters": {"keyword": "工资"}, "agg": "sum"})",
         R"({"entity":"voucher","hit_count":0,"agg":"sum","period_zh":"2024年3月","keyword":"工资","rows":[],"no_data":true})"},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = query(args(c.args));
        // Holds for the case without hits too: an empty result is an answer, not a failure.
        EXPECT_TRUE(result.ok) << c.args << " " << result.message.toStdString();
        EXPECT_EQ(result.summary.toJsonText(), QString::fromUtf8(c.summary)) << c.args;
    }
}

TEST_F(LedgerQueryRunTest, FailuresAnswerInChineseWithAnEmptySummary)
{
    // Starts with the closing bracket because the cases put the opening one and the rejected name
    // in front. The list is matched word for word, so a change to it in the answer needs the same
    // change here.
    const QString unsupportedTail = QStringLiteral(
        "」。可查：凭证、分录、发票、流水、回单、开放项、科目余额、科目字典、固定资产、折旧、花名册、报表行、期初、月结/年结、属期列表、总账、明细账、"
        "当前企业、客户企业列表、多企业结账/待审状态、审计日志、待办、分录任务、申报三大表、合伙人。");
    struct Case {
        const char *args;
        QString message;
    };
    // An empty entity does not fall back to "table" the way null does: the user is asked for a
    // type even with a table given. An unsupported name is quoted lower-cased, Ledger as ledger,
    // and an object is quoted as its compact JSON.
    const Case cases[] = {
        {R"({})", QStringLiteral("请说明要查的数据类型，例如发票、凭证、银行流水、科目余额等")},
        {R"({"entity": "", "table": "gl"})", QStringLiteral("请说明要查的数据类型，例如发票、凭证、银行流水、科目余额等")},
        {R"({"entity": "   "})", QStringLiteral("请说明要查的数据类型，例如发票、凭证、银行流水、科目余额等")},
        {R"({"entity": "Ledger"})", QStringLiteral("暂不支持查询类型「ledger") + unsupportedTail},
        {R"({"entity": {"a": 1}})", QStringLiteral("暂不支持查询类型「{\"a\":1}") + unsupportedTail},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = query(args(c.args));
        EXPECT_EQ(result, AgentStepLocalResult::failure(c.message)) << c.args;
    }
}

TEST_F(LedgerQueryRunTest, ReadFailuresNameNoSqlAndNoPath)
{
    // SQLite keeps text that is not a number even in a column of integer affinity, so this write
    // passes and the failure comes when the query reads the status.
    auto breaking = ledger.withDb([this](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE local_vouchers SET audit_status = 'abc' WHERE tax_id = ?"), {taxId});
    });
    await(std::move(breaking));
    EXPECT_EQ(query(args(R"({"entity": "voucher"})")), AgentStepLocalResult::failure(QStringLiteral("账本查询失败：本地数据库读取失败")));

    // Owner 0 leaves the ledger uninitialised, so this step comes last: the check above needs a
    // ledger that can still be opened for reading.
    await(ledger.bindOwner(0));
    EXPECT_EQ(query(args(R"({"entity": "voucher_entry"})")),
              AgentStepLocalResult::failure(QStringLiteral("账本查询失败：LocalLedger 未初始化")));
}

TEST(LedgerQueryReaders, LimitAndFilterValues)
{
    struct LimitCase {
        QJsonValue value;
        int limit;
    };
    // A missing or unreadable value, or one of 0 or less, gives the default 12; above 30 gives 30.
    // A JSON number loses its fraction, 15.9 to 15, but the text "15.9" is no whole number and
    // gives 12. 1e300 fits no int, so it has to be bounded before the conversion, which would
    // otherwise be undefined in C++.
    const LimitCase limits[] = {
        {QJsonValue(), 12}, {"abc", 12}, {"0", 12},   {-3, 12},      {0, 12},     {31, 30}, {500, 30},
        {"15", 15},         {15.9, 15},  {"15.9", 12}, {7.8, 7},     {1e300, 30}, {"-5", 12},
    };
    for (const LimitCase &c : limits)
        EXPECT_EQ(LocalAgentLedgerQuery::clampLimit(c.value), c.limit) << c.value.toVariant().toString().toStdString();

    // The same keys go through several readers: "bad" must fail as an int, as a number and as a
    // boolean, and "4x" must not pass as 4.
    const QJsonObject filters{{"n", 3.9}, {"t", " 42 "}, {"bad", "4x"}, {"yes", "YES"}, {"no", 0}, {"flag", true}, {"null", QJsonValue()}};
    // The int reader cuts 3.9 to 3, while numFilter keeps the fraction of the same value.
    EXPECT_EQ(LocalAgentLedgerQuery::intFilter(filters, "n"), 3);
    EXPECT_EQ(LocalAgentLedgerQuery::intFilter(filters, "t"), 42);
    EXPECT_EQ(LocalAgentLedgerQuery::intFilter(filters, "bad"), std::nullopt);
    EXPECT_EQ(LocalAgentLedgerQuery::intFilter(filters, "null"), std::nullopt);
    EXPECT_EQ(LocalAgentLedgerQuery::numFilter(filters, "n"), 3.9);
    EXPECT_EQ(LocalAgentLedgerQuery::numFilter(filters, "t"), 42.0);
    EXPECT_EQ(LocalAgentLedgerQuery::numFilter(filters, "bad"), std::nullopt);
    EXPECT_EQ(LocalAgentLedgerQuery::boolFilter(filters, "yes"), true);
    // 0 is an explicit no and must stay distinct from the std::nullopt of an absent key, which
    // says nothing either way.
    EXPECT_EQ(LocalAgentLedgerQuery::boolFilter(filters, "no"), false);
    EXPECT_EQ(LocalAgentLedgerQuery::boolFilter(filters, "flag"), true);
    EXPECT_EQ(LocalAgentLedgerQuery::boolFilter(filters, "bad"), std::nullopt);
    EXPECT_EQ(LocalAgentLedgerQuery::boolFilter(filters, "absent"), std::nullopt);
}

TEST(LedgerQueryResult, SummaryKeysInTheirOrder)
{
    // A hitCount of 0 goes in together with one row to show that hit_count and no_data follow the
    // count passed in, not the rows. The sum is rounded to two places, 1234.5678 to 1234.57; the
    // shape is trimmed and lower-cased, the keyword trimmed.
    const AgentStepLocalResult full = LocalAgentLedgerQuery::okList(
        "x", "m", {OrderedJsonMap{{"a", 1}}},
        {.agg = "sum", .answerShape = " Existence ", .hitCount = 0, .keyword = " 房租 ", .period = "2024-03", .rawCount = 9, .sum = 1234.5678});
    EXPECT_TRUE(full.ok);
    EXPECT_EQ(full.summary.toJsonText(), R"({"entity":"x","hit_count":0,"agg":"sum","sum":1234.57,"answer_shape":"existence",)"
                                         R"("period_zh":"2024年3月","keyword":"房租","raw_count":9,"rows":[{"a":1}],"no_data":true})");
}

TEST(LedgerQueryResult, EmptyAnswerQuotesTheQuestion)
{
    // Declared before the ledger so that it is destroyed after it and the folder outlives its
    // user.
    QTemporaryDir dir;
    LocalLedger ledger(dir.path());
    // The longest question that is quoted whole; with one character more, 40 are kept and an
    // ellipsis follows.
    const QString forty = QString(40, QChar(u'问'));
    struct Case {
        QString question;
        QString message;
    };
    // The last question has 39 + 2 + 1 = 42 units. A cut at 40 would part the two halves of the
    // emoji, so 39 are kept.
    const Case cases[] = {
        {"", "还没有相关数据。本月没有凭证。"},
        {"  ", "还没有相关数据。本月没有凭证。"},
        {forty, "按您的问题「" + forty + "」，本地还没有相关数据。本月没有凭证。"},
        {forty + "多", "按您的问题「" + forty + "…」，本地还没有相关数据。本月没有凭证。"},
        // A pair of UTF-16 units that would be cut in half: cut before it.
        {QString(39, QChar(u'问')) + QStringLiteral("😀") + "x", "按您的问题「" + QString(39, QChar(u'问')) + "…」，本地还没有相关数据。本月没有凭证。"},
    };
    for (const Case &c : cases) {
        LocalAgentLedgerQuery tool(ledger, c.question);
        const AgentStepLocalResult answer = tool.emptyAnswer("voucher", "本月没有凭证。");
        EXPECT_EQ(answer.message, c.message) << c.question.toStdString();
        EXPECT_EQ(answer.summary.toJsonText(), R"({"entity":"voucher","hit_count":0,"agg":"none","rows":[],"no_data":true})");
    }
    // With neither question nor detail the bare sentence is left, without a full stop.
    EXPECT_EQ(LocalAgentLedgerQuery(ledger, "").emptyForAsk(""), "还没有相关数据");
    // For an existence question a sentence built from month and label replaces the fallback; the
    // list shape below gets the fallback back unchanged.
    EXPECT_EQ(LocalAgentLedgerQuery::existenceEmptyMessage({{"answer_shape", "existence"}}, "发票", "fallback", "2024-03"),
              "2024年3月还没有发票（尚未导入/上传）。");
    EXPECT_EQ(LocalAgentLedgerQuery::existenceEmptyMessage({{"answer_shape", "list"}}, "发票", "fallback", "2024-03"), "fallback");
}

} // namespace
