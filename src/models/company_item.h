#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <vector>

// One client company, the unit of bookkeeping, keyed everywhere by its tax id. The same record comes
// from the server's company list and from the local companies table (columns named as the JSON keys).
struct CompanyItem {
    QString companyName;
    QString taxId;
    qint64 isZero = 0;
    QString taxType;
    QString companyPerson;
    QString companyIndustry;
    QString accountingStandard;
    QString enablePeriod;
    QString taxLoginPassword;
    QString personalTaxPassword;
    QString businessLoginPassword;
    QString legalIdNo;
    QString legalMobile;
    QString legalHireDate;

    static CompanyItem fromJson(const QJsonObject &json);
    // The row of the local companies table; the caller puts the passwords from the secure store
    // under their keys.
    static CompanyItem fromLocalRow(const QVariantMap &row);

    // "已填" or "未填", so a secret can be shown as filled without showing it.
    static QString filledLabel(const QString &text);

    // The start month as "YYYY-MM", empty when it is no period.
    QString enablePeriodYm() const;
    // "2024年3月", or the start month as typed (trimmed) when it is no period.
    QString enablePeriodLabel() const;

    bool isGeneralTaxpayer() const;
    bool isPartnership() const;
    QString packageLabel() const;

    // A general taxpayer declares every month, a small-scale one only in January, April, July and
    // October.
    bool canDeclareEnterpriseTaxInPeriod(const QString &period) const;
    QString enterpriseTaxPeriodHint(const QString &period) const;

    bool operator==(const CompanyItem &) const = default;
};

// One page of the server's company list.
struct CompanyListPage {
    std::vector<CompanyItem> list;

    static CompanyListPage fromJson(const QJsonObject &json);
};
