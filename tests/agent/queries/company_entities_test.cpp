/*
 * Checks answers about client companies: lists, counts and groups of the stored ones, the details
 * of the current one, and the state of a month. The tests store the same five companies through
 * seedFive, then compare queries with expected sentences and, in many cases, summaries. taxId and
 * companyPerson describe the current company and must be set before the queries that should use
 * them. The last test searches whole answers for values that were stored as private.
 */
#include "entity_query_cases.h"

namespace {

class CompanyEntitiesTest : public EntityQueryTest {
protected:
    // seedFive fills it by position, so the order of the fields matters. Omitted trailing values
    // become an empty string or 0, and the answers treat such text as not filled in.
    struct SeedCompany {
        const char *taxId;
        const char *name;
        const char *taxType = "";
        const char *industry = "";
        const char *standard = "";
        const char *enable = "";
        int isZero = 0;
        const char *legalId = "";
    };

    // Listed by name, so in code point order: 丁 丙 乙 戊 甲. Stored with an ID number, a mobile and an old-style password column, none of which may leave.
    void seedCompanies(std::initializer_list<SeedCompany> companies)
    {
        // The array behind an initializer_list lives only as long as the call, so the entries are
        // copied into a vector and the lambda takes its own copy of that.
        std::vector<SeedCompany> list(companies);
        auto writing = ledger.withDb([list](SqliteDatabase &db) {
            for (const SeedCompany &c : list)
                db.insert("local_companies", {{"tax_id", c.taxId}, {"company_name", c.name}, {"tax_type", c.taxType},
                                              {"company_industry", c.industry}, {"accounting_standard", c.standard},
                                              {"enable_period", c.enable}, {"is_zero", c.isZero}, {"company_person", "王法人"},
                                              {"legal_id_no", c.legalId}, {"legal_mobile", "13900001111"},
                                              {"tax_login_password", "Secret#Pass1"}, {"created_at", "2024-01-01T00:00:00.000"}});
        });
        // Waits for the write to finish; a query sent earlier could miss the rows.
        await(std::move(writing));
    }

    void seedFive()
    {
        // Industry is empty for 丙 and two blanks for 丁, and both count as unfilled: three 餐饮 and
        // two （未填） make the five.
        seedCompanies({{"T1", "甲餐厅", "一般纳税人", "餐饮", "小企业会计准则", "2024-01", 1, "330102199001011234"},
                       {"T2", "乙面馆", "小规模纳税人", "餐饮", "小企业会计准则", "2024-03"},
                       {"T3", "丙咨询", "小规模纳税人", "", "企业会计准则"},
                       {"T4", "丁商贸", "一般纳税人", "  ", ""},
                       {"T5", "戊饭店", "小规模纳税人", "餐饮"}});
    }
};

TEST_F(CompanyEntitiesTest, CompaniesListedCountedAndGrouped)
{
    seedFive();
    // When grouping, hit_count is the number of groups and limit does not cut them. When counting,
    // one row carries the count, so hit_count is 1 even for two companies. A blank tax_type still
    // takes precedence over taxpayer_type: the case sending both finds 甲, an 一般纳税人, although
    // taxpayer_type asks for 小规模.
    expectCases({
        {R"({"entity": "companies", "agg": "group_by_industry", "limit": 1})", "按行业分组（共 5 家）：\n· 餐饮 × 3\n· （未填） × 2",
         R"({"entity":"companies","hit_count":2,"agg":"group_by_industry","rows":[)"
         R"({"company_industry":"餐饮","count":3},{"company_industry":"（未填）","count":2}],"no_data":false})"},
        {R"({"entity": "clients", "agg": "group_by_region"})", "按纳税人类型分组（共 5 家）：\n· 小规模纳税人 × 3\n· 一般纳税人 × 2", {}},
        {R"({"entity": "companies", "agg": "by_standard"})",
         "按会计准则分组（共 5 家）：\n· （未填） × 2\n· 小企业会计准则 × 2\n· 企业会计准则 × 1", {}},
        {R"({"entity": "companies", "agg": "count", "filters": {"tax_type": "一般"}})", "本地共 2 家匹配企业（纳税人类型含「一般」）。",
         R"({"entity":"companies","hit_count":1,"agg":"count","rows":[)"
         R"({"count":2,"tax_type":"一般","accounting_standard":"","company_industry":""}],"no_data":false})"},
        {R"({"entity": "companies", "agg": "count", "filters": {"missing_industry": true, "keyword": "咨询"}})",
         "本地共 1 家匹配企业（行业未填）。", {}},
        {R"({"entity": "companies", "agg": "count", "filters": {"industry": "金融"}})", "还没有相关数据。本地还没有匹配的客户企业。",
         R"({"entity":"companies","hit_count":0,"agg":"count","rows":[],"no_data":true})"},
        {R"({"entity": "companies", "agg": "sum", "filters": {"taxpayer_type": "小规模", "is_zero": "no"}, "limit": 2})",
         "客户企业 2 家（纳税人类型=小规模）：\n· 丙咨询｜税号 T3｜小规模纳税人｜企业会计准则\n"
         "· 乙面馆｜税号 T2｜小规模纳税人｜小企业会计准则｜行业 餐饮｜启用 2024-03",
         {}},
        {R"({"entity": "companies", "filters": {"tax_type": " ", "taxpayer_type": "小规模", "is_zero_package": 1}})",
         "客户企业 1 家：\n· 甲餐厅｜税号 T1｜一般纳税人｜小企业会计准则｜行业 餐饮｜启用 2024-01｜零申报套餐",
         R"({"entity":"companies","hit_count":1,"agg":"none","rows":[{"company_name":"甲餐厅","tax_id":"T1",)"
         R"("tax_type":"一般纳税人","accounting_standard":"小企业会计准则","company_industry":"餐饮","company_person":"王法人",)"
         R"("enable_period":"2024-01","is_zero_package":true}],"no_data":false})"},
    });
}

TEST_F(CompanyEntitiesTest, CurrentCompanyOrTheList)
{
    seedFive();
    // Makes the stored 乙面馆 the current company. Name and person still come from the current
    // company's own data, so the answer shows 杭州测试有限公司 and 李四, not 乙面馆 and 王法人.
    taxId = "T2";
    companyPerson = "李四";
    // An industry filter alone leaves the question on the current company; scope "all" or list
    // "yes" turns it into a query over the stored five.
    expectCases({
        // The stored row fills what the current company leaves empty.
        {R"({"entity": "company", "filters": {"industry": "金融"}})",
         "当前企业：名称 杭州测试有限公司；税号 T2；纳税人类型 小规模纳税人；行业 餐饮；会计准则 小企业会计准则；启用属期 2024-03。",
         R"({"entity":"company","hit_count":1,"agg":"none","rows":[{"company_name":"杭州测试有限公司","tax_id":"T2",)"
         R"("tax_type":"小规模纳税人","company_person":"李四","company_industry":"餐饮","accounting_standard":"小企业会计准则",)"
         R"("enable_period":"2024-03","is_zero_package":false}],"no_data":false})"},
        {R"({"entity": "company_info", "fields": ["has_legal_id"]})", "当前企业：。",
         R"({"entity":"company","hit_count":1,"agg":"none","rows":[{"has_legal_id":false}],"no_data":false})"},
        {R"({"entity": "company", "filters": {"scope": "all"}, "agg": "count"})", "本地共 5 家匹配企业。", {}},
        {R"({"entity": "company", "filters": {"list": "yes", "keyword": "甲"}})",
         "客户企业 1 家（关键词=甲）：\n· 甲餐厅｜税号 T1｜一般纳税人｜小企业会计准则｜行业 餐饮｜启用 2024-01｜零申报套餐", {}},
    });
    taxId = "T9"; // not stored: only what the current company holds
    // Fields may also come as one comma-separated string. The empty industry is left out of the
    // sentence but stays in the summary.
    expectCases({{R"({"entity": "company", "fields": "tax_id,company_industry,has_legal_mobile"})", "当前企业：税号 T9。",
                  R"({"entity":"company","hit_count":1,"agg":"none","rows":[)"
                  R"({"tax_id":"T9","company_industry":"","has_legal_mobile":false}],"no_data":false})"}});
}

TEST_F(CompanyEntitiesTest, CompanyStatusOfOneMonth)
{
    seedFive();
    auto closing = ledger.withDb([](SqliteDatabase &db) {
        // Only 甲 gets a period row; the other four have none and count as not closed. Limit 2 then
        // lists 丁 and 丙, the first two by name.
        db.insert("local_periods", {{"tax_id", "T1"}, {"period", "2024-02"}, {"closed", 1}, {"closed_at", "2024-03-02T10:00:00.000"}});
        // A balanced voucher, 1 debit against 1 credit, that nobody has audited, so 乙 is the one
        // company that has_unaudited finds.
        LedgerFixture(db, "T2").voucher("2024-02", "二月", {dr("1002", "银行存款", "1"), cr("5001", "主营业务收入", "1")});
    });
    await(std::move(closing));
    const QString february = QStringLiteral("2024-02");
    expectCases({
        {R"({"entity": "company_status", "filters": {"period": "2024-02", "closed": false}, "limit": 2})",
         "2024年2月企业状态 2 家（未结账）：\n· 丁商贸｜未结账｜凭证 0｜待审 0｜待分录 0\n· 丙咨询｜未结账｜凭证 0｜待审 0｜待分录 0", {},
         february},
        {R"({"entity": "clients_status", "filters": {"keyword": "甲"}})", "2024年2月企业状态 1 家：\n· 甲餐厅｜已结账｜凭证 0｜待审 0｜待分录 0",
         R"({"entity":"company_status","hit_count":1,"agg":"none","rows":[{"company_name":"甲餐厅","tax_id":"T1","period":"2024-02",)"
         R"("closed":true,"unaudited_count":0,"pending_posting_count":0,"voucher_count":0,"tax_type":"一般纳税人"}],"no_data":false})",
         february},
        {R"({"entity": "company_status", "agg": "count", "filters": {"closed": "0", "has_unaudited": true}})",
         "2024年2月匹配企业 1 家（尚未结账）（有待审核）。",
         R"({"entity":"company_status","hit_count":1,"agg":"count","rows":[{"count":1,"period":"2024-02"}],"no_data":false})",
         february},
        {R"({"entity": "company_status", "filters": {"tax_type": "个体"}})", "还没有相关数据。2024年2月还没有匹配的企业状态。", {}, february},
    });
}

// Whatever fields are asked for, no ID number, phone or stored password leaves in any answer.
TEST_F(CompanyEntitiesTest, NoPrivateValueInAnyAnswer)
{
    seedFive();
    // 甲餐厅 is the only company stored with an ID number, so it has to be the current one for the
    // single-company queries to have that number within reach.
    taxId = "T1";
    const char *secrets[] = {"330102199001011234", "13900001111", "Secret#Pass1"};
    // Three queries use the default fields; the other three name the private columns outright, as
    // an array or as one string.
    const char *asks[] = {
        R"({"entity": "company"})", R"({"entity": "companies"})", R"({"entity": "company_status"})",
        R"({"entity": "company", "fields": ["legal_id_no", "legal_mobile", "tax_login_password", "mobile"]})",
        R"({"entity": "companies", "fields": "legal_id_no,legal_mobile,tax_login_password,has_legal_id"})",
        R"({"entity": "company_status", "fields": ["legal_id_no", "legal_mobile", "tax_login_password"]})",
    };
    for (const char *ask : asks) {
        const AgentStepLocalResult answer = query(args(ask));
        // Joins sentence and summary so that one search covers both.
        const QString all = answer.message + answer.summary.toJsonText();
        for (const char *secret : secrets)
            EXPECT_FALSE(all.contains(QString::fromUtf8(secret))) << ask << " leaks " << secret;
    }
}

} // namespace
