#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// One partner of a partnership, listed for its income-tax declaration.
struct DeclarePartnerItem {
    QString name;
    QString sfz; // identity card number
    QString phone;
    QString email;
    QString joinDate;
    double salary = 0;
    QString position = QStringLiteral("合伙人");

    // A row of the local partners table; text in the salary column fails with JsonFormatError.
    static DeclarePartnerItem fromLocalRow(const QVariantMap &row);
    QJsonObject toJson() const;

    bool operator==(const DeclarePartnerItem &) const = default;
};
