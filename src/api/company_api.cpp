/*
 * Lists, saves and deletes companies through the shared ApiClient. Ids are trimmed the same way on
 * saving and deleting, so stray spaces cannot make the two name different companies. Saving and
 * deleting return nothing: a failure shows only as the exception from the client.
 */
#include "api/company_api.h"

#include "api/api_client.h"
#include "models/accounting_standard.h"
#include "util/ordered_json.h"

QCoro::Task<CompanyListPage> CompanyApi::list(int limit)
{
    const QueryMap query{{"page", "1"}, {"limit", QString::number(limit)}};
    const QJsonObject reply = co_await _client.get(QStringLiteral("/api/v1/company_list"), query);
    const QJsonValue data = reply.value("data");
    // Missing, null or array data gives a default page instead of an error, so that page alone
    // does not prove the server sent a list.
    co_return data.isObject() ? CompanyListPage::fromJson(data.toObject()) : CompanyListPage{};
}

QCoro::Task<> CompanyApi::upsert(CompanyItem company)
{
    OrderedJsonObject body;
    // Only an isZero of exactly 1 is sent as 1; 0, 2 or -1 all go out as 0.
    body.add("tax_id", company.taxId.trimmed())
        .add("company_name", company.companyName.trimmed())
        .add("company_person", company.companyPerson.trimmed())
        .add("company_industry", company.companyIndustry.trimmed())
        .add("tax_type", company.taxType.trimmed())
        .add("standard", accountingStandardCode(company.accountingStandard))
        .add("is_zero", company.isZero == 1 ? 1 : 0)
        .add("legal_id_no", company.legalIdNo.trimmed())
        .add("legal_mobile", company.legalMobile.trimmed())
        .add("legal_hire_date", company.legalHireDate.trimmed())
        .add("tax_login_password", company.taxLoginPassword)
        .add("personal_tax_password", company.personalTaxPassword)
        .add("business_login_password", company.businessLoginPassword);
    co_await _client.postJsonText(QStringLiteral("/api/v1/company/upsert"), body.toString().toUtf8());
}

QCoro::Task<> CompanyApi::remove(QString taxId)
{
    const OrderedJsonObject body = OrderedJsonObject().add("tax_id", taxId.trimmed());
    co_await _client.postJsonText(QStringLiteral("/api/v1/company/delete"), body.toString().toUtf8());
}
