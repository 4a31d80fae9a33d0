/*
 * Reads client companies from server JSON or local rows and derives from them the labels and tax
 * rules shown to the user. Both sources pass through the same reader, which works because columns
 * and JSON keys share their names. Whether enterprise tax can be declared depends on the taxpayer
 * type first and on the month of the period second.
 */
#include "models/company_item.h"

#include "models/json_read.h"
#include "util/period_util.h"

namespace {

bool isCollectionMonth(int month)
{
    return month == 1 || month == 4 || month == 7 || month == 10;
}

} // namespace

CompanyItem CompanyItem::fromJson(const QJsonObject &json)
{
    return CompanyItem{
        .companyName = json::text(json, "company_name"),
        .taxId = json::text(json, "tax_id"),
        .isZero = json::integer(json, "is_zero"),
        .taxType = json::text(json, "tax_type"),
        .companyPerson = json::text(json, "company_person"),
        .companyIndustry = json::text(json, "company_industry"),
        .accountingStandard = json::text(json, "accounting_standard"),
        .enablePeriod = json::text(json, "enable_period"),
        .taxLoginPassword = json::text(json, "tax_login_password"),
        .personalTaxPassword = json::text(json, "personal_tax_password"),
        .businessLoginPassword = json::text(json, "business_login_password"),
        .legalIdNo = json::text(json, "legal_id_no"),
        .legalMobile = json::text(json, "legal_mobile"),
        .legalHireDate = json::text(json, "legal_hire_date"),
    };
}

CompanyItem CompanyItem::fromLocalRow(const QVariantMap &row)
{
    return fromJson(json::fromRow(row));
}

QString CompanyItem::filledLabel(const QString &text)
{
    // Text of spaces only counts as not filled.
    return text.trimmed().isEmpty() ? QStringLiteral("未填") : QStringLiteral("已填");
}

QString CompanyItem::enablePeriodYm() const
{
    return PeriodUtil::normalize(enablePeriod);
}

QString CompanyItem::enablePeriodLabel() const
{
    const QString ym = enablePeriodYm();
    // An empty normalised month means the text is no period, so the user sees what was typed
    // instead of a blank.
    return ym.isEmpty() ? enablePeriod.trimmed() : PeriodUtil::monthLabel(ym);
}

bool CompanyItem::canDeclareEnterpriseTaxInPeriod(const QString &period) const
{
    // For a small-scale taxpayer "2024-03" gives false and "2024-04" true; a general taxpayer
    // passes whatever the period is.
    return isGeneralTaxpayer() || isCollectionMonth(PeriodUtil::monthOf(period));
}

QString CompanyItem::enterpriseTaxPeriodHint(const QString &period) const
{
    // Tests in the same order as canDeclareEnterpriseTaxInPeriod; change both together, or the
    // hint will contradict the answer.
    if (isGeneralTaxpayer())
        return QStringLiteral("一般纳税人：每月可申报");
    const int month = PeriodUtil::monthOf(period);
    if (isCollectionMonth(month))
        return QStringLiteral("小规模纳税人：本属期（%1月）为征期月，可申报").arg(month);
    return QStringLiteral("小规模纳税人仅在 1/4/7/10 月征期可申报企税（当前属期为 %1月）").arg(month);
}

bool CompanyItem::isGeneralTaxpayer() const
{
    // Matches part of the text, so "一般纳税人" counts; an empty or unknown type falls under the
    // small-scale rule.
    return taxType.contains(QStringLiteral("一般"));
}

bool CompanyItem::isPartnership() const
{
    return companyName.contains(QStringLiteral("合伙"));
}

QString CompanyItem::packageLabel() const
{
    // Only exactly 1 means the zero-declaration package; any other number gives the normal one.
    return isZero == 1 ? QStringLiteral("零申报套餐") : QStringLiteral("正常申报套餐");
}

CompanyListPage CompanyListPage::fromJson(const QJsonObject &json)
{
    return CompanyListPage{json::objectList<CompanyItem>(json, "list", &CompanyItem::fromJson)};
}
