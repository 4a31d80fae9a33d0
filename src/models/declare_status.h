#pragma once

#include <QJsonObject>
#include <QString>

// Whether a company's individual income tax of a period is declared. Sources are "none", "local",
// "upstream" or "both".
struct IitDeclarationStatus {
    QString label = QStringLiteral("未申报"); // sanitised
    QString message;                          // sanitised
    bool declared = false;
    QString source = QStringLiteral("none");
    bool localOk = false;
    bool upstreamOk = false;

    static IitDeclarationStatus fromJson(const QJsonObject &json);
    static IitDeclarationStatus undeclared();

    bool operator==(const IitDeclarationStatus &) const = default;
};

// Whether a company's enterprise taxes and individual income tax of a period are declared.
struct DeclarePeriodStatus {
    QString taxId;
    QString period;
    bool taxDeclared = false;
    QString taxGoal;
    QString taxLabel = QStringLiteral("未申报"); // sanitised
    QString taxSource = QStringLiteral("none");
    bool iitDeclared = false;
    QString iitGoal;
    QString iitLabel = QStringLiteral("未申报"); // sanitised
    QString iitSource = QStringLiteral("none");
    QString message; // sanitised
    bool localOk = false;
    bool upstreamOk = false;

    static DeclarePeriodStatus fromJson(const QJsonObject &json);
    // Nothing declared; the tax id and period kept as given.
    static DeclarePeriodStatus empty(const QString &period, const QString &taxId);

    // This status with the separate income-tax status folded in.
    DeclarePeriodStatus mergeWithIit(const IitDeclarationStatus &iit) const;

    bool operator==(const DeclarePeriodStatus &) const = default;
};
