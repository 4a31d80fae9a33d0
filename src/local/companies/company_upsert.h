#pragma once

#include <QString>

#include <optional>

// What adding or changing a company writes. An omitted value keeps what is stored (for a new company:
// empty text, is_zero 0, no password entry).
struct CompanyUpsert {
    QString companyName;
    QString taxId;
    std::optional<QString> taxType;
    std::optional<QString> companyPerson;
    std::optional<QString> companyIndustry;
    std::optional<QString> accountingStandard;
    std::optional<QString> enablePeriod;
    // Kept in the secure store only; an empty value leaves an empty entry.
    std::optional<QString> taxLoginPassword;
    std::optional<QString> personalTaxPassword;
    std::optional<QString> businessLoginPassword;
    std::optional<qint64> isZero;
    std::optional<QString> legalIdNo;
    std::optional<QString> legalMobile;
    std::optional<QString> legalHireDate;
};
