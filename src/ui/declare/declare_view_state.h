#pragma once

#include "models/company_item.h"
#include "models/declare_status.h"
#include "widgets/status_chip.h"

#include <QString>

#include <optional>

// What the declaration screen shows of a company and period, worked out afresh at every redraw
// from the session's company and period, the account state and the statuses the server last gave.
struct DeclareViewState {
    bool offline = false;
    bool zero = false;
    bool filingMonth = false;
    QString periodHint;
    bool taxDeclared = false;
    QString taxLabel;
    bool iitDeclared = false;
    QString iitLabel;
    QString statusMessage;
    QString iitActionLabel;
    bool partnership = false;
    bool iitStatusPresent = false;

    // Whether the period's income tax counts as declared: the period status decides when there is
    // one, else the income-tax status.
    static bool iitDeclaredOf(const std::optional<DeclarePeriodStatus> &periodStatus,
                              const std::optional<IitDeclarationStatus> &iitStatus);
    static DeclareViewState of(const CompanyItem &company, const QString &period, bool offline,
                               const std::optional<DeclarePeriodStatus> &periodStatus,
                               const std::optional<IitDeclarationStatus> &iitStatus);

    // "企税·" and the tax label, coloured by whether the month is due and declared.
    QString taxChipLabel() const { return QStringLiteral("企税·") + taxLabel; }
    StatusChipTone taxChipTone() const;
    // "一般纳税人·月报" or "小规模·季报".
    static QString taxpayerChipLabel(const CompanyItem &company);
    QString taxSubtitle() const;
    QString iitSubtitle() const;
};
