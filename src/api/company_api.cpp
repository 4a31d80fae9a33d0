#include "api/company_api.h"

#include "api/api_client.h"
#include "models/accounting_standard.h"

QCoro::Task<CompanyListPage> CompanyApi::list(int limit)
{
    const QueryMap query{{"page", "1"}, {"limit", QString::number(limit)}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/company_list"), query);
    const QJsonValue data = reply.value("data");
    co_return data.isObject() ? CompanyListPage::fromJson(data.toObject()) : CompanyListPage{};
}

QCoro::Task<> CompanyApi::upsert(CompanyItem company)
{
    const QJsonObject body{
        {"tax_id", company.taxId.trimmed()},
        {"company_name", company.companyName.trimmed()},
        {"company_person", company.companyPerson.trimmed()},
        {"company_industry", company.companyIndustry.trimmed()},
        {"tax_type", company.taxType.trimmed()},
        {"standard", accountingStandardCode(company.accountingStandard)},
        {"is_zero", company.isZero == 1 ? 1 : 0},
        {"legal_id_no", company.legalIdNo.trimmed()},
        {"legal_mobile", company.legalMobile.trimmed()},
        {"legal_hire_date", company.legalHireDate.trimmed()},
        {"tax_login_password", company.taxLoginPassword},
        {"personal_tax_password", company.personalTaxPassword},
        {"business_login_password", company.businessLoginPassword},
    };
    co_await _client.postJson(QStringLiteral("/api/v1/company/upsert"), body);
}

QCoro::Task<> CompanyApi::remove(QString taxId)
{
    const QJsonObject body{{"tax_id", taxId.trimmed()}};
    co_await _client.postJson(QStringLiteral("/api/v1/company/delete"), body);
}
