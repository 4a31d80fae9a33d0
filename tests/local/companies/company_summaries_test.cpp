/*
 * Checks the company summary list and the two counts kept beside it. Three companies that differ
 * in type, industry, standard and person are seeded, and the filters must pick the right ones,
 * sorted by name. Summaries carry yes/no flags in place of identity and phone numbers and never
 * the login password. The counts take a tax id and, for vouchers, an optional month.
 */
#include "local/companies/company_rows.h"
#include "local/companies/company_summaries.h"

#include "local/record_rows.h"
#include "support/qt_printers.h"
#include "support/temp_ledger.h"

class CompanySummariesTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        add("T1", "甲商贸", "小规模纳税人", "批发业", "小企业会计准则", "张三", "2024-01", 1, "3101", "");
        // The legal id is a single space, to tell a trimmed check from a plain test for an empty
        // string.
        add("T2", "乙科技", "一般纳税人", "软件业", "", "李四", "2023-07", 0, " ", "138");
        add("T3", "丙咨询", "", "", "", "", "", 0, "", "");
    }

    // Each company gets the same login password, so a search or a summary that reached that column
    // would show up in the tests.
    void add(const char *taxId, const char *name, const char *taxType, const char *industry, const char *standard,
             const char *person, const char *enable, int isZero, const char *legalId, const char *mobile)
    {
        db->insert("local_companies", {{"tax_id", taxId}, {"company_name", name}, {"tax_type", taxType},
                                       {"company_industry", industry}, {"accounting_standard", standard},
                                       {"company_person", person}, {"enable_period", enable}, {"is_zero", isZero},
                                       {"legal_id_no", legalId}, {"legal_mobile", mobile}, {"created_at", "t"},
                                       {"tax_login_password", "secret"}});
    }

    QStringList taxIds(const CompanySummaryFilter &filter)
    {
        QStringList ids;
        for (const QVariantMap &summary : listCompanySummaries(*db, filter))
            ids << summary.value("tax_id").toString();
        return ids;
    }
};

TEST_F(CompanySummariesTest, FiltersSelectTheCompanies)
{
    struct Case {
        const char *name;
        CompanySummaryFilter filter;
        QStringList expected;
    };
    // Conditions are joined by AND: 业 fits both T1 and T2, and 李 narrows them to T2; 纳税人 fits the
    // same two, and isZero = 0 removes T1. Text filters match parts of a value, while the tax id
    // must be equal. The keyword ignores case for Latin letters, so t1 finds T1.
    const Case cases[] = {
        {"no filter: all, by name", {}, {"T3", "T2", "T1"}},
        {"tax id exact after trimming", {.taxId = " T2 "}, {"T2"}},
        {"blank tax id is no filter", {.taxId = "  "}, {"T3", "T2", "T1"}},
        {"tax type contains", {.taxType = "小规模"}, {"T1"}},
        {"industry and person", {.companyIndustry = "业", .companyPerson = "李"}, {"T2"}},
        {"enable period contains", {.enablePeriod = "2023"}, {"T2"}},
        {"zero package", {.isZero = 1}, {"T1"}},
        {"missing standard", {.missingStandard = true}, {"T3", "T2"}},
        {"missing type and person", {.missingTaxType = true, .missingPerson = true}, {"T3"}},
        {"keyword in any text column", {.keyword = " 软件 "}, {"T2"}},
        {"keyword in tax id", {.keyword = "t1"}, {"T1"}},
        {"keyword and filter both hold", {.keyword = "纳税人", .isZero = 0}, {"T2"}},
        {"the password column is not searched", {.keyword = "secret"}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(taxIds(c.filter), c.expected) << c.name;
}

TEST_F(CompanySummariesTest, SummaryCarriesFlagsAndNoSecret)
{
    const std::vector<QVariantMap> summaries = listCompanySummaries(*db, {.taxId = "T1"});
    ASSERT_EQ(summaries.size(), 1u);
    const QVariantMap expected = {
        {"company_name", "甲商贸"}, {"tax_id", "T1"}, {"tax_type", "小规模纳税人"}, {"company_person", "张三"},
        {"company_industry", "批发业"}, {"accounting_standard", "小企业会计准则"}, {"enable_period", "2024-01"},
        {"is_zero_package", true}, {"has_legal_id", true}, {"has_legal_mobile", false},
    };
    // The whole map is compared, so any extra key, such as a raw id number or the password, fails
    // the test.
    EXPECT_EQ(summaries[0], expected);
    const QVariantMap second = listCompanySummaries(*db, {.taxId = "T2"}).at(0);
    EXPECT_EQ(second.value("has_legal_id"), false); // blank after trimming
    EXPECT_EQ(second.value("has_legal_mobile"), true);
    EXPECT_EQ(second.value("is_zero_package"), false);
}

TEST_F(CompanySummariesTest, LimitIsClampedToOneTo200)
{
    // With the three from SetUp there are 208 companies, enough to pass the cap of 200.
    for (int i = 0; i < 205; ++i)
        RecordRows::addCompany(*db, QString("B%1").arg(i), QString("批量%1").arg(i));
    EXPECT_EQ(listCompanySummaries(*db, {.limit = 500}).size(), 200u);
    // Zero and negative limits are raised to 1; they mean neither no rows nor no limit.
    EXPECT_EQ(listCompanySummaries(*db, {.limit = 0}).size(), 1u);
    EXPECT_EQ(listCompanySummaries(*db, {.limit = -3}).size(), 1u);
    EXPECT_EQ(listCompanySummaries(*db, {.limit = 2}).size(), 2u);
}

TEST_F(CompanySummariesTest, CountsOfPendingPostingsAndUnauditedVouchers)
{
    RecordRows::addPostingTask(*db, "T1", "p0", 0);
    RecordRows::addPostingTask(*db, "T1", "p1", 1);
    RecordRows::addPostingTask(*db, "T1", "p2", 2);
    RecordRows::addPostingTask(*db, "T2", "p3", 0);
    // Two of T1's three tasks count as pending, so one of the three states is excluded; T2's task
    // is not mixed in.
    EXPECT_EQ(CompanyRows::countPendingPostingTasks(*db, "T1"), 2);
    EXPECT_EQ(CompanyRows::countPendingPostingTasks(*db, "T9"), 0);

    RecordRows::addVoucher(*db, {.taxId = "T1", .period = "2024-05", .number = 1});
    RecordRows::addVoucher(*db, {.taxId = "T1", .period = "2024-04", .number = 1});
    RecordRows::addVoucher(*db, {.taxId = "T1", .period = "2024-05", .number = 2, .audit = 1});
    RecordRows::addVoucher(*db, {.taxId = "T1", .period = "2024-05", .number = 3, .voided = 1, .deletedAt = "2024-06-01T00:00:00.000"});
    RecordRows::addVoucher(*db, {.taxId = "T2", .period = "2024-05", .number = 1});
    // Of T1's three May vouchers one is audited and one is in the recycle bin, which leaves one.
    // Without a period April's voucher joins it, giving 2.
    EXPECT_EQ(CompanyRows::countUnauditedVouchers(*db, "T1", "2024-05"), 1);
    EXPECT_EQ(CompanyRows::countUnauditedVouchers(*db, "T1"), 2);
    // The leading space makes the period match nothing, and the result is 0 instead of an error,
    // so callers must trim it first.
    EXPECT_EQ(CompanyRows::countUnauditedVouchers(*db, "T1", " 2024-05"), 0); // the period is not trimmed
}
