#pragma once

#include "util/ordered_json_map.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

// One person of an income-tax roster. The short names are the fields of the tax bureau's personnel
// form, used unchanged as JSON keys and column names.
struct IitEmployeeRow {
    std::optional<qint64> id;
    QString taxId;
    QString period;
    QString xm;                                // name
    QString zzlx = QStringLiteral("居民身份证"); // identity document type
    QString zzhm;                              // document number; a roster placeholder while unknown
    QString lxdh;                              // phone
    QString rzsgrq;                            // hire date
    QString sfgy = QStringLiteral("雇员");       // employment status
    double sre = 0;                            // income of the period
    double jbylaobxf = 0;                      // pension insurance
    double jbylbxf = 0;                        // medical insurance
    double sybxf = 0;                          // unemployment insurance
    double zfgjj = 0;                          // housing fund
    QString source = QStringLiteral("manual");
    QString role = QStringLiteral("employee");

    static IitEmployeeRow fromServerJson(const QJsonObject &json);
    static IitEmployeeRow fromLocalRow(const QVariantMap &row);

    // The server's form of the person, keys in the server's order; toServerJson holds the same
    // content. A placeholder ID number goes out empty.
    OrderedJsonMap toOrderedServerJson() const;
    QJsonObject toServerJson() const;

    // Tells a real person from the header and total lines of a payroll sheet.
    bool isUsablePayrollPerson() const;

    bool operator==(const IitEmployeeRow &) const = default;
};

// The roster the server read from the company's payroll postings.
struct IitFromPayrollResult {
    std::vector<IitEmployeeRow> rows;
};

// A hire date typed in many forms as "YYYY-MM-DD"; anything it cannot understand comes back trimmed.
QString normalizeHireDate(const QString &text);
