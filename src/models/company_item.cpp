#include "models/company_item.h"

#include "models/json_read.h"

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
    return text.trimmed().isEmpty() ? QStringLiteral("未填") : QStringLiteral("已填");
}

bool CompanyItem::isGeneralTaxpayer() const
{
    return taxType.contains(QStringLiteral("一般"));
}

bool CompanyItem::isPartnership() const
{
    return companyName.contains(QStringLiteral("合伙"));
}

QString CompanyItem::packageLabel() const
{
    return isZero == 1 ? QStringLiteral("零申报套餐") : QStringLiteral("正常申报套餐");
}

CompanyListPage CompanyListPage::fromJson(const QJsonObject &json)
{
    return CompanyListPage{json::objectList<CompanyItem>(json, "list", &CompanyItem::fromJson)};
}
