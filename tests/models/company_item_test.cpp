/*
 * Checks how a company record is read from a server object or a local database row, and what is
 * derived from it: package label, start month and the months open for enterprise tax. Both readers
 * turn null text into an empty string but reject a zero flag given as text. The derived values are
 * computed from the fields on each call, so several tests set just the one field they need.
 */
#include "models/company_item.h"

#include "models/json_read.h"
#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(CompanyItem, ReadsEveryFieldFromTheServerObject)
{
    // Passwords keep their surrounding spaces, since trimming could change the secret, and is_zero
    // may arrive as 1.0.
    const CompanyItem company = CompanyItem::fromJson(jsonObject(R"({
        "company_name": "星河合伙企业", "tax_id": "91330100MA2TEST01X", "is_zero": 1.0, "tax_type": "一般纳税人",
        "company_person": "张三", "company_industry": "软件", "accounting_standard": "小企业会计准则",
        "enable_period": "2024/3", "tax_login_password": " pw ", "personal_tax_password": null,
        "business_login_password": "b", "legal_id_no": 330102199001011234, "legal_mobile": "13800000000",
        "legal_hire_date": "2020-01-01", "total": 3})"));
    EXPECT_EQ(company.companyName, "星河合伙企业");
    EXPECT_EQ(company.taxId, "91330100MA2TEST01X");
    EXPECT_EQ(company.isZero, 1);
    EXPECT_EQ(company.accountingStandard, "小企业会计准则");
    EXPECT_EQ(company.enablePeriod, "2024/3");
    EXPECT_EQ(company.taxLoginPassword, " pw ");
    EXPECT_EQ(company.personalTaxPassword, "");
    // This 18-digit number is above 2^53, where a double no longer holds every integer, so passing
    // it through a double would change its last digits.
    EXPECT_EQ(company.legalIdNo, "330102199001011234") << "a number is kept as its digits";
    EXPECT_TRUE(company.isGeneralTaxpayer());
    EXPECT_TRUE(company.isPartnership());
    EXPECT_EQ(company.packageLabel(), "零申报套餐");
}

TEST(CompanyItem, IsZeroMustBeANumber)
{
    EXPECT_EQ(CompanyItem::fromJson(jsonObject(R"({"tax_id": "1"})")).isZero, 0);
    EXPECT_EQ(CompanyItem::fromJson(jsonObject(R"({"is_zero": null})")).packageLabel(), "正常申报套餐");
    // Only 1 selects the zero-declaration package; 2 falls back to the normal label, as null does.
    EXPECT_EQ(CompanyItem::fromJson(jsonObject(R"({"is_zero": 2})")).packageLabel(), "正常申报套餐");
    EXPECT_THROW(CompanyItem::fromJson(jsonObject(R"({"is_zero": "1"})")), JsonFormatError);
    EXPECT_THROW(CompanyItem::fromLocalRow({{"tax_id", "1"}, {"is_zero", "yes"}}), JsonFormatError);
}

TEST(CompanyItem, ReadsALocalRowWithNullColumns)
{
    // QVariant() stands for a NULL column. The tax type then reads as empty, which does not count
    // as a general taxpayer.
    const QVariantMap row{
        {"company_name", "甲公司"}, {"tax_id", "T1"}, {"is_zero", qlonglong(0)}, {"tax_type", QVariant()},
        {"enable_period", "2024-01"}, {"tax_login_password", "secret"},
    };
    const CompanyItem company = CompanyItem::fromLocalRow(row);
    EXPECT_EQ(company.companyName, "甲公司");
    EXPECT_EQ(company.taxType, "");
    EXPECT_EQ(company.taxLoginPassword, "secret");
    EXPECT_FALSE(company.isGeneralTaxpayer());
}

TEST(CompanyItem, FilledLabelHidesTheSecret)
{
    EXPECT_EQ(CompanyItem::filledLabel("p@ss"), "已填");
    // Blanks and tabs alone count as not filled, although the password itself is stored untrimmed.
    EXPECT_EQ(CompanyItem::filledLabel(" \t "), "未填");
    EXPECT_EQ(CompanyItem::filledLabel(""), "未填");
}

TEST(CompanyListPage, KeepsOnlyObjectElementsOfTheList)
{
    // The number and the string are skipped, so the list can be shorter than the total sent with
    // it: here 1 against 3.
    const CompanyListPage page = CompanyListPage::fromJson(
        jsonObject(R"({"list": [5, "x", {"tax_id": "A", "company_name": "甲"}], "total": 3, "page": 1})"));
    ASSERT_EQ(page.list.size(), 1u);
    EXPECT_EQ(page.list[0].taxId, "A");
    EXPECT_TRUE(CompanyListPage::fromJson(jsonObject(R"({"list": null})")).list.empty());
    // Skipping covers only elements that are not objects. A list of the wrong type, or an object
    // with a bad field, throws for the whole page.
    EXPECT_THROW(CompanyListPage::fromJson(jsonObject(R"({"list": {"tax_id": "A"}})")), JsonFormatError);
    EXPECT_THROW(CompanyListPage::fromJson(jsonObject(R"({"list": [{"is_zero": "1"}]})")), JsonFormatError);
}

TEST(CompanyItem, StartMonth)
{
    // Each row holds the typed text, the year-month form and the label. "2024/3" is padded to
    // "2024-03" but shown as 2024年3月. Text that is not recognised gives an empty year-month, and
    // the label falls back to the trimmed input.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"2024/3", "2024-03", "2024年3月"},
        {" 2024年12月 ", "2024-12", "2024年12月"},
        {" 三月份 ", "", "三月份"},
        {"", "", ""},
    };
    for (const auto &[typed, ym, label] : cases) {
        CompanyItem company;
        company.enablePeriod = typed;
        EXPECT_EQ(company.enablePeriodYm(), ym) << typed.toStdString();
        EXPECT_EQ(company.enablePeriodLabel(), label) << typed.toStdString();
    }
}

TEST(CompanyItem, EnterpriseTaxCollectionMonths)
{
    // Small-scale taxpayers can declare only in months 1, 4, 7 and 10; the month is taken from the
    // period, so "2024-04" is open and "2024-05" is not.
    CompanyItem smallScale;
    smallScale.taxType = "小规模纳税人";
    EXPECT_TRUE(smallScale.canDeclareEnterpriseTaxInPeriod("2024-04"));
    EXPECT_EQ(smallScale.enterpriseTaxPeriodHint("2024-04"), "小规模纳税人：本属期（4月）为征期月，可申报");
    EXPECT_FALSE(smallScale.canDeclareEnterpriseTaxInPeriod("2024-05"));
    EXPECT_EQ(smallScale.enterpriseTaxPeriodHint("2024-05"), "小规模纳税人仅在 1/4/7/10 月征期可申报企税（当前属期为 5月）");
    for (const char *period : {"2024-01", "2024-07", "2024-10"})
        EXPECT_TRUE(smallScale.canDeclareEnterpriseTaxInPeriod(period)) << period;
    for (const char *period : {"2024-02", "2024-12"})
        EXPECT_FALSE(smallScale.canDeclareEnterpriseTaxInPeriod(period)) << period;

    // The same month that is closed to a small-scale taxpayer is open here, so the tax type alone
    // decides.
    CompanyItem general;
    general.taxType = "一般纳税人";
    EXPECT_TRUE(general.canDeclareEnterpriseTaxInPeriod("2024-05"));
    EXPECT_EQ(general.enterpriseTaxPeriodHint("2024-05"), "一般纳税人：每月可申报");
}
