/*
 * Runs entity queries, given as JSON arguments, against rows written straight into the local
 * tables, and compares the answers with fixed text. A test first hands insertRows a lambda that
 * fills one table, often with a row of another company that must stay out of the answers. It then
 * passes expectCases a table of arguments, expected message, expected JSON summary and sometimes a
 * query period. Cases that give {} for the summary state the message alone. The last test also
 * queries directly, to search whole answers for private values.
 */
#include "entity_query_cases.h"
#include "models/audit_log_item.h"

namespace {

class WorkflowEntitiesTest : public EntityQueryTest {};

// Four tasks of the company, most recently updated first, and one of another company.
TEST_F(WorkflowEntitiesTest, PostingTasksOfEveryMonthWithinTheirReadWindow)
{
    // The init-capture copies the company's tax ID into the closure, so the lambda needs no
    // pointer to the fixture while it runs. Inside, id means the company under test, and the taxId
    // parameter of task is whichever owner a row is given.
    insertRows([id = taxId](SqliteDatabase &db) {
        const auto task = [&](const QString &taxId, const char *postingId, int status, const char *summary, const char *error,
                              int balanced, const char *period, const char *path, const char *name, const char *at) {
            // The time is written explicitly because the expected order and the read window both
            // rest on updated_at. Rows go in oldest first, so the expected list P3, P2, P1, P4 is
            // the reverse of insertion.
            db.insert("local_posting_tasks", {{"posting_id", postingId}, {"tax_id", taxId}, {"status", status}, {"summary", summary},
                                              {"error_msg", error}, {"balanced", balanced}, {"period", period},
                                              {"source_file_path", path}, {"source_file_name", name}, {"updated_at", at}});
        };
        task(id, "P4", 0, "待处理的", "", 1, "2024-03", "", "", "2024-03-09T09:00:00.000");
        task(id, "P1", 2, "收货款", "", 1, "2024-03", "/f/1.pdf", "发票1.pdf", "2024-03-10T09:00:00.000");
        task(id, "P2", 3, "付房租", "识别失败", 0, "2024-03", "", "", "2024-03-11T09:00:00.000");
        // Status 5 has no label of its own, so the answer is expected to fall back to 状态5. The
        // period is February while the other tasks of this company are in March, which shows that
        // an unfiltered query spans months.
        task(id, "P3", 5, "其他", "", 0, "2024-02", "/f/3.xlsx", "流水.xlsx", "2024-03-12T09:00:00.000");
        // The newest row of all belongs to another company. If it were read it would head the list
        // and take a place in the read window, so both the four hits and the limited cases would
        // change.
        task("OTHER", "P9", 2, "别家", "", 1, "2024-03", "", "", "2024-03-13T09:00:00.000");
    });
    // No task lies in June. Passing it as the query period shows that the period does not filter
    // tasks: the list still holds February and March, and June turns up just in the wording of an
    // empty answer. A period filter takes its place there, hence 2024年4月 in the second case.
    const QString june = QStringLiteral("2024-06");
    // With limit 1 the window holds P3, P2 and P1: the first two are unbalanced and P1 has a
    // source file, so nothing passes both flags. Limit 2 widens the window enough to reach P4,
    // which is balanced and has no file. The message is built from the chosen fields, so a period
    // or status label that was not asked for is expected as null.
    expectCases({
        {R"({"entity": "posting_tasks"})",
         "智能分录任务 4 条：\n· 2024-02 状态5 流水.xlsx 其他\n· 2024-03 失败  付房租（识别失败）\n· 2024-03 已完成 发票1.pdf 收货款\n"
         "· 2024-03 待处理  待处理的",
         R"({"entity":"posting_task","hit_count":4,"agg":"none","rows":[)"
         R"({"period":"2024-02","status_label":"状态5","summary":"其他","source_file_name":"流水.xlsx","error_msg":""},)"
         R"({"period":"2024-03","status_label":"失败","summary":"付房租","source_file_name":"","error_msg":"识别失败"},)"
         R"({"period":"2024-03","status_label":"已完成","summary":"收货款","source_file_name":"发票1.pdf","error_msg":""},)"
         R"({"period":"2024-03","status_label":"待处理","summary":"待处理的","source_file_name":"","error_msg":""}],"no_data":false})",
         june},
        {R"({"entity": "posting_task", "filters": {"period": "2024-04"}})", "还没有相关数据。2024年4月还没有相关智能分录任务。",
         R"({"entity":"posting_task","hit_count":0,"agg":"none","rows":[],"no_data":true})", june},
        // Limit 1 with a flag filter reads the newest three tasks, limit 2 the newest six.
        {R"({"entity": "posting_task", "limit": 1, "filters": {"balanced": true, "has_source_file": false}})",
         "还没有相关数据。2024年6月还没有相关智能分录任务。", R"({"entity":"posting_task","hit_count":0,"agg":"none","rows":[],"no_data":true})",
         june},
        {R"({"entity": "posting_task", "limit": 2, "fields": ["posting_id", "balanced", "has_source_file"], "filters": {"balanced": true, "has_source_file": false}})",
         "智能分录任务 1 条：\n· null null  ",
         R"({"entity":"posting_task","hit_count":1,"agg":"none","rows":[{"posting_id":"P4","balanced":true,"has_source_file":false}],"no_data":false})",
         june},
        {R"({"entity": "posting_task", "fields": ["posting_id", "status", "updated_at", "status_label"], "filters": {"status": 3, "keyword": "房租"}})",
         "智能分录任务 1 条：\n· null 失败  ",
         R"({"entity":"posting_task","hit_count":1,"agg":"none","rows":[{"posting_id":"P2","status":3,"updated_at":"2024-03-11T09:00:00.000","status_label":"失败"}],"no_data":false})"},
        {R"({"entity": "posting_task", "limit": 1, "filters": {"period": "2024-03", "has_source_file": true}})",
         "智能分录任务 1 条：\n· 2024-03 已完成 发票1.pdf 收货款", {}},
    });
}

// The three statements of March, a return of April and the income statement of February.
TEST_F(WorkflowEntitiesTest, DeclareReportsListedOrAnsweredByExistence)
{
    insertRows([id = taxId](SqliteDatabase &db) {
        // All reports share one updated_at, so time cannot order them. The three of March are
        // expected in the order in which they are inserted here.
        const auto report = [&](const char *period, const char *type, const char *path, const char *name) {
            db.insert("local_declare_reports", {{"tax_id", id}, {"period", period}, {"report_type", type}, {"file_path", path},
                                                {"file_name", name}, {"updated_at", "2024-04-01T09:00:00.000"}});
        };
        report("2024-03", "profit", "/d/p.pdf", "利润表.pdf");
        report("2024-03", "balance", "/d/b.xlsx", "资产负债表.xlsx");
        // The path is a single blank, which counts as no file: has_file is expected false and the
        // message marks the line, although a file name is registered.
        report("2024-03", "cashflow", " ", "现金流量表.pdf");
        // This type has no Chinese label, so the label field is expected to repeat the stored code
        // vat_return.
        report("2024-04", "vat_return", "/d/v.pdf", "附表.pdf");
        // Both income and profit are stored types that get the label 利润表. This row keeps the
        // second spelling covered, in a month of its own so that the March counts stay at three.
        report("2024-02", "income", "/d/i.pdf", "二月.pdf");
    });
    // Shared by the existence case and the plain list, which return the same rows and differ in
    // the message, in agg and in the answer_shape key. A change to the March rows above has to be
    // repeated here.
    const QString marchRows = QStringLiteral(
        R"({"period":"2024-03","report_type_label":"利润表","file_name":"利润表.pdf","has_file":true},)"
        R"({"period":"2024-03","report_type_label":"资产负债表","file_name":"资产负债表.xlsx","has_file":true},)"
        R"({"period":"2024-03","report_type_label":"现金流量表","file_name":"现金流量表.pdf","has_file":false})");
    // The existence shape is accepted both beside the entity and inside the filters. With hits it
    // reports agg as count, without hits as none. The type filter compares whole codes, so profi
    // does not find profit. The keyword 附表 names a file of April, but a keyword leaves the period
    // at March, so that case is empty and its summary repeats the keyword.
    expectCases({
        {R"({"entity": "declare_reports", "answer_shape": "existence"})", "2024年3月已有申报三大表文件 3 份。",
         R"({"entity":"declare_report","hit_count":3,"agg":"count","answer_shape":"existence","period_zh":"2024年3月","rows":[)" + marchRows
             + R"(],"no_data":false})"},
        {R"({"entity": "declare_report", "filters": {"answer_shape": "existence"}})", "2024年5月还没有申报三大表文件（尚未导入/上传）。",
         R"({"entity":"declare_report","hit_count":0,"agg":"none","answer_shape":"existence","period_zh":"2024年5月","rows":[],"no_data":true})",
         "2024-05"},
        {R"({"entity": "declare_report"})", "2024年3月申报表登记 3 份：\n· 利润表 利润表.pdf\n· 资产负债表 资产负债表.xlsx\n· 现金流量表 现金流量表.pdf（缺文件）",
         R"({"entity":"declare_report","hit_count":3,"agg":"none","period_zh":"2024年3月","rows":[)" + marchRows + R"(],"no_data":false})"},
        // The period filter replaces the query period everywhere.
        {R"({"entity": "declare_report", "fields": ["report_type", "report_type_label", "updated_at"], "filters": {"period": "2024-04"}})",
         "2024年4月申报表登记 1 份：\n· vat_return null（缺文件）",
         R"({"entity":"declare_report","hit_count":1,"agg":"none","period_zh":"2024年4月","rows":[{"report_type":"vat_return","report_type_label":"vat_return","updated_at":"2024-04-01T09:00:00.000"}],"no_data":false})"},
        {R"({"entity": "declare_report", "fields": "report_type_label", "filters": {"period": "2024-02"}})", "2024年2月申报表登记 1 份：\n· 利润表 null（缺文件）",
         R"({"entity":"declare_report","hit_count":1,"agg":"none","period_zh":"2024年2月","rows":[{"report_type_label":"利润表"}],"no_data":false})"},
        {R"({"entity": "declare_report", "filters": {"has_file": false}})", "2024年3月申报表登记 1 份：\n· 现金流量表 现金流量表.pdf（缺文件）", {}},
        {R"({"entity": "declare_report", "filters": {"report_type": "balance", "keyword": "资产"}})", "2024年3月申报表登记 1 份：\n· 资产负债表 资产负债表.xlsx", {}},
        {R"({"entity": "declare_report", "filters": {"report_type": "profi"}})", "还没有相关数据。2024年3月还没有本地申报三大表文件登记。", {}},
        {R"({"entity": "declare_report", "filters": {"keyword": "附表"}})", "还没有相关数据。2024年3月还没有本地申报三大表文件登记。",
         R"({"entity":"declare_report","hit_count":0,"agg":"none","period_zh":"2024年3月","keyword":"附表","rows":[],"no_data":true})"},
    });
}

TEST_F(WorkflowEntitiesTest, TodosOfTheCurrentCompanyOnly)
{
    insertRows([id = taxId](SqliteDatabase &db) {
        const auto todo = [&](const QString &taxId, const char *name, const char *type, int count) {
            db.insert("local_todos", {{"tax_id", taxId}, {"company_name", name}, {"todo_type", type}, {"count", count},
                                      {"updated_at", "2024-03-01T00:00:00.000"}});
        };
        // Inserted first and with the highest count, so it would be easy to notice in a list that
        // failed to restrict by company.
        todo("OTHER", "别家公司", "audit", 9);
        todo(id, "杭州测试有限公司", "audit", 4);
        todo(id, "杭州测试有限公司", "posting", 2);
        // A type without a label: the answer shows renew itself, where audit and posting are
        // translated.
        todo(id, "杭州测试有限公司", "renew", 1);
    });
    // The keyword 别家 matches nothing but the other company's name. The empty answer therefore
    // shows that the company restriction still holds when a keyword is given.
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
        // The target is fixed to a voucher, which is why the filter for target_type company finds
        // nothing.
        const auto entry = [&](const char *action, const char *summary, const char *who, const char *at) {
            db.insert("local_audit_logs", {{"tax_id", id}, {"action", action}, {"target_type", "voucher"}, {"target_id", "1"},
                                           {"summary", summary}, {"operator_name", who}, {"created_at", at}});
        };
        entry("voucher_create", "新增记-1", "张三", "2024-03-01T09:00:00.000"); // oldest
        // These five fill the window of limit 1, since 5 × 1 = 5, and push voucher_create to sixth
        // place, out of reach. The day is built as 0 followed by i, so i has to stay below 10 for
        // a valid date. The text behind qPrintable lives until the call ends, long enough for
        // entry to insert it.
        for (int i = 2; i <= 6; ++i)
            entry("period_close", "结账", "", qPrintable(QStringLiteral("2024-03-0%1T09:00:00.000").arg(i)));
    });
    // The label of voucher_create is taken from AuditLogItem, so this test does not fix its
    // wording, whereas period_close is expected as the bare code. The operator follows in brackets
    // when there is one; the five closing entries have a blank operator and show none.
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
        // The sparse row: a blank ID number counts as missing, an absent position reads as 合伙人,
        // and a salary of 0 is left out of the message but stays 0.0 in the summary. The phone and
        // email columns are not set, so their flags are false.
        db.insert("local_declare_partners", {{"tax_id", id}, {"name", "钱二"}, {"sfz", " "}, {"salary", 0}});
        db.insert("local_declare_partners", {{"tax_id", "OTHER"}, {"name", "孙三"}, {"sfz", "x"}});
    });
    // A flag filter also takes a word, here no for false. Filters combine: in the last case one
    // partner has an email and the other matches the keyword, but neither does both, so the answer
    // is empty. Salary is printed with two decimals in the message, 8000.50, and as the number
    // 8000.5 in the summary.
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
    // Private columns are requested by name, once as a JSON array and once as comma-separated text
    // mixed with the permitted flags, so both ways of reading the field list are covered.
    for (const char *ask : {R"({"entity": "partners", "fields": ["sfz", "phone", "email", "id_no"]})",
                            R"({"entity": "partners", "fields": "name,sfz,phone,email,has_id,has_phone,has_email"})"}) {
        const AgentStepLocalResult answer = query(args(ask));
        // Message and summary are joined so that one search covers both places where a value could
        // appear.
        const QString all = answer.message + answer.summary.toJsonText();
        // These must stay identical to the values inserted for the first partner. If one side were
        // edited alone, the search would look for text that is nowhere in the table and would pass
        // without testing anything.
        for (const char *secret : {"110101198001010011", "13911112222", "zhao@example.com"})
            EXPECT_FALSE(all.contains(QString::fromUtf8(secret))) << ask << " leaks " << secret;
    }
}

} // namespace
