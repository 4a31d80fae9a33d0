#pragma once

#include <QJsonObject>
#include <QString>

// The short one-month views that answer relayed report requests.
enum class FinancialReportType { income, balance, cashFlow };

// One line of such a view. code: "一" to "四", "注" on the note, "校" on the check line; level 1 for a
// main line, 2 for the note and the check line.
struct ReportLine {
    QString code;
    QString name;
    double amount = 0;
    int level = 1;
    bool emphasized = false;

    // {"code", "name", "amount", "level", "emphasized"}, as the relay answer sends it.
    QJsonObject toJson() const;

    bool operator==(const ReportLine &) const = default;
};
