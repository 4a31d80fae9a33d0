#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One subject of a chart of accounts. Codes are text in a 4-3-3-3-3 pattern (4, 7, 10, 13, 16
// characters for levels 1 to 5); the five names hold the name of each level of the path.
struct SubjectItem {
    QString classId;
    qint64 classLevel = 1;
    QString classNameOne;
    QString classNameTwo;
    QString classNameThree;
    QString classNameFour;
    QString classNameFive;
    qint64 classSide = 0; // 0 debit, 1 credit
    qint64 classType = 0;
    qint64 standardType = 0; // 0 every standard, 1 small-enterprise, 2 enterprise
    qint64 status = 0;       // 0 active

    // A server object or a table row with the same keys. Text where a number belongs fails with
    // JsonFormatError.
    static SubjectItem fromJson(const QJsonObject &json);
    static SubjectItem fromLocalRow(const QVariantMap &row);

    // The row of the subject tables: with a tax id for the company table (no standard column),
    // without one for the base table. Column and value pairs in column order.
    QList<QPair<QString, QVariant>> toLocalMap(const QString &taxId = {}) const;

    // The non-empty trimmed level names joined with "-" (银行存款-工商银行).
    QString displayName() const;

    bool operator==(const SubjectItem &) const = default;
};
