/*
 * Checks the text and the JSON summary that local queries over to-dos, the audit log and declared
 * partners give back. The tests first write raw rows straight into the ledger's database, then
 * send JSON queries and compare the whole message, so wording, order and number format are pinned.
 * Rows of a second company, or rows out of a filter's reach, are planted to show what must stay
 * out.
 */
#include "models/audit_log_item.h"
#include "support/agent_ledger_fixture.h"

namespace {

class WorkflowEntitiesTest : public AgentLedgerTest {
protected:
    // Waits until the write has ended, so the rows are in place before the first query. The
    // callable is moved on, which is why callers give it their own copy of the tax id.
    void insertRows(std::function<void(SqliteDatabase &db)> write)
    {
        auto writing = ledger.withDb(std::move(write));
        await(std::move(writing));
    }

    struct Case {
        const char *args;
        QString message;
        QString summary; // empty: not compared
    };

    // Prints the query's JSON on a mismatch, as the cases share the same lines of code and could
    // not be told apart otherwise.
    void expectCases(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases) {
            const AgentStepLocalResult answer = query(args(c.args));
            EXPECT_EQ(answer.message, c.message) << c.args;
            if (!c.summary.isEmpty())
                EXPECT_EQ(answer.summary.toJsonText(), c.summary) << c.args;
        }
    }
};

TEST_F(WorkflowEntitiesTest, TodosOfTheCurrentCompanyOnly)
{
    insertRows([id = taxId](SqliteDatabase &db) {
        const auto todo = [&](const QString &taxId, const char *name, const char *type, int count) {
            db.insert("local_todos", {{"tax_id", taxId}, {"company_name", name}, {"todo_type", type}, {"count", count},
                                      {"updated_at", "2024-03-01T00:00:00.000"}});
        };
        // This row has the highest count and must still not show, neither in the plain list nor
        // when the keyword names its company.
        todo("OTHER", "别家公司", "audit", 9);
        todo(id, "杭州测试有限公司", "audit", 4);
        todo(id, "杭州测试有限公司", "posting", 2);
        // A type without a label comes out as stored: audit reads 待审核, but renew stays renew.
        todo(id, "杭州测试有限公司", "renew", 1);
    });
    // The second query leaves company_name out of its fields, so the text shows null in its place,
    // while the summary holds just the three fields asked for, in the order asked.
    expectCases({
        {R"({"entity": "todos"})", "待办 3 项：\n· 杭州测试有限公司 待审核 × 4\n· 杭州测试有限公司 待分录 × 2\n· 杭州测试有限公司 renew × 1", {}},
        {R"({"entity": "todo", "fields": ["todo_type", "count", "tax_id"], "filters": {"todo_type": "audit"}})",
         "待办 1 项：\n· null 待审核 × 4",
         R"({"entity":"todo","hit_count":1,"agg":"none","rows":[{"todo_type":"audit","count":4,"tax_id":"91330100AGENT0001"}],"no_data":false})"},
        {R"({"entity": "todo", "filters": {"keyword": "别家"}})", "还没有相关数据。工作台还没有相关待办。", {}},
    });
}

// Six entries, newest first: the action filter reads only the newest five times the limit.
TEST_F(WorkflowEntitiesTest, AuditLogWithinItsReadWindow)
{
    insertRows([id = taxId](SqliteDatabase &db) {
        const auto entry = [&](const char *action, const char *summary, const char *who, const char *at) {
            db.insert("local_audit_logs", {{"tax_id", id}, {"action", action}, {"target_type", "voucher"}, {"target_id", "1"},
                                           {"summary", summary}, {"operator_name", who}, {"created_at", at}});
        };
        entry("voucher_create", "新增记-1", "张三", "2024-03-01T09:00:00.000"); // oldest
        // Days 02 to 06 give five newer rows, just enough to fill the window of a query with limit
        // 1 (5 × 1) and push the voucher row out of it. The buffer of qPrintable lives until the
        // call ends, and the row is written inside that call.
        for (int i = 2; i <= 6; ++i)
            entry("period_close", "结账", "", qPrintable(QStringLiteral("2024-03-0%1T09:00:00.000").arg(i)));
    });
    // With limit 1 the five rows read are all period_close, so the voucher action is not found
    // though it is stored. Limit 2 makes the window ten rows, more than the six stored, and the
    // keyword finds the oldest one by its operator.
    expectCases({
        {R"({"entity": "audit", "limit": 2})",
         "操作记录 2 条：\n· 2024-03-06T09:00:00.000 period_close 结账\n· 2024-03-05T09:00:00.000 period_close 结账", {}},
        {R"({"entity": "audit_log", "filters": {"action": "voucher"}, "limit": 1})", "还没有相关数据。还没有相关操作审计记录。", {}},
        {R"({"entity": "audit_log", "filters": {"keyword": "张三"}, "limit": 2})",
         "操作记录 1 条：\n· 2024-03-01T09:00:00.000 " + AuditLogItem{.action = "voucher_create"}.actionLabel() + " 新增记-1（张三）",
         {}},
        {R"({"entity": "audit_log", "filters": {"target_type": "company"}})", "还没有相关数据。还没有相关操作审计记录。", {}},
    });
}

TEST_F(WorkflowEntitiesTest, PartnersWithFlagsForTheirPrivateValues)
{
    insertRows([id = taxId](SqliteDatabase &db) {
        db.insert("local_declare_partners", {{"tax_id", id}, {"name", "赵一"}, {"sfz", "110101198001010011"}, {"phone", "13911112222"},
                                             {"email", "zhao@example.com"}, {"salary", 8000.5}, {"join_date", "2020-01-01"},
                                             {"position", "执行事务合伙人"}});
        // An identity number of blanks counts as missing. A salary of 0 is left out of the text
        // but stays 0.0 in the summary, and a missing position reads 合伙人.
        db.insert("local_declare_partners", {{"tax_id", id}, {"name", "钱二"}, {"sfz", " "}, {"salary", 0}});
        db.insert("local_declare_partners", {{"tax_id", "OTHER"}, {"name", "孙三"}, {"sfz", "x"}});
    });
    // Flags such as has_id stand in for the private columns and can be filtered by, with true or
    // with a word such as "no". The note on a missing number appears even when has_id is not among
    // the fields.
    expectCases({
        {R"({"entity": "partners"})", "合伙人 2 人：\n· 赵一 执行事务合伙人 工资 8000.50\n· 钱二 合伙人〔缺证件号〕",
         R"({"entity":"declare_partner","hit_count":2,"agg":"none","rows":[)"
         R"({"name":"赵一","position":"执行事务合伙人","salary":8000.5,"join_date":"2020-01-01","has_id":true},)"
         R"({"name":"钱二","position":"合伙人","salary":0.0,"join_date":"","has_id":false}],"no_data":false})"},
        {R"({"entity": "partner", "fields": ["name", "has_phone", "has_email"], "filters": {"has_phone": "no"}})",
         "合伙人 1 人：\n· 钱二 null〔缺证件号〕",
         R"({"entity":"declare_partner","hit_count":1,"agg":"none","rows":[{"name":"钱二","has_phone":false,"has_email":false}],"no_data":false})"},
        {R"({"entity": "partner", "filters": {"has_id": true, "keyword": "执行"}})", "合伙人 1 人：\n· 赵一 执行事务合伙人 工资 8000.50", {}},
        {R"({"entity": "partner", "filters": {"has_email": true, "keyword": "钱"}})", "还没有相关数据。还没有符合条件的合伙人/股东登记。", {}},
    });
    // Asks for the private columns by name, once as a list and once as one comma-separated string
    // mixed with the flags.
    for (const char *ask : {R"({"entity": "partners", "fields": ["sfz", "phone", "email", "id_no"]})",
                            R"({"entity": "partners", "fields": "name,sfz,phone,email,has_id,has_phone,has_email"})"}) {
        const AgentStepLocalResult answer = query(args(ask));
        // Text and summary are searched together, so a value that slips out through either one is
        // caught.
        const QString all = answer.message + answer.summary.toJsonText();
        for (const char *secret : {"110101198001010011", "13911112222", "zhao@example.com"})
            EXPECT_FALSE(all.contains(QString::fromUtf8(secret))) << ask << " leaks " << secret;
    }
}

} // namespace
