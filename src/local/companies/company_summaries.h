#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class SqliteDatabase;

// The filters of the companies' summary list; a text filter applies when it is not blank.
struct CompanySummaryFilter {
    QString accountingStandard;
    QString companyIndustry;
    QString keyword;
    int limit = 200; // clamped to 1..200
    QString taxType;
    std::optional<QString> taxId;
    std::optional<QString> companyPerson;
    std::optional<QString> enablePeriod;
    std::optional<qint64> isZero;
    bool missingTaxType = false;
    bool missingIndustry = false;
    bool missingStandard = false;
    bool missingPerson = false;
};

// The companies without their secrets, as maps the agent's queries answer with: company_name, tax_id,
// tax_type, company_person, company_industry, accounting_standard, enable_period, is_zero_package,
// has_legal_id, has_legal_mobile. By name, ASCII case ignored.
std::vector<QVariantMap> listCompanySummaries(SqliteDatabase &db, const CompanySummaryFilter &filter);
