#pragma once

#include "util/ordered_json_map.h"

#include <QJsonObject>
#include <QString>

#include <vector>

// One line of the income or cash flow statement as sent with a declaration.
struct DeclareReportLinePayload {
    QString name;
    qint64 rowNo = 0;
    double periodAmount = 0;
    double ytdAmount = 0;

    // Keys in the order the server documents them; toJson holds the same content.
    OrderedJsonMap toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const DeclareReportLinePayload &) const = default;
};

// One balance-sheet row; `side` is "asset" or "liability".
struct DeclareBalanceRowPayload {
    QString side;
    QString name;
    qint64 rowNo = 0;
    double ending = 0;
    double opening = 0;

    OrderedJsonMap toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const DeclareBalanceRowPayload &) const = default;
};

// The three statements of the declared span, sent with the goal "tax_flow".
struct DeclareReportsPayload {
    QString granularity; // "month", "quarter" or "year"
    QString anchor;      // the declared period "YYYY-MM"
    std::vector<DeclareReportLinePayload> income;
    std::vector<DeclareReportLinePayload> cashFlow;
    std::vector<DeclareBalanceRowPayload> balance;

    bool isEmpty() const;
    OrderedJsonMap toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const DeclareReportsPayload &) const = default;
};
