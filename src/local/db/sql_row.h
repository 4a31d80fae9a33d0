#pragma once

#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// One result row, readable by column name. Values are SQLite's own kinds: NULL (an invalid
// QVariant), qint64, double, QString or QByteArray. An absent column reads like NULL.
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values);

    const QStringList &columns() const;
    bool contains(const QString &column) const { return indexOf(column) >= 0; }
    QVariant value(const QString &column) const;
    bool isNull(const QString &column) const { return !value(column).isValid(); }

    // The text form of any value; NULL and absent give "".
    QString text(const QString &column) const;
    // NULL or absent give the fallback, a number its value (a real truncated toward zero), and any
    // other kind fails with RowFormatError: the row is unreadable.
    qint64 integer(const QString &column, qint64 fallback = 0) const;
    std::optional<qint64> optionalInteger(const QString &column) const;
    double real(const QString &column, double fallback = 0) const;
    // Like integer, but numeric text is read as a number and other text gives the fallback.
    qint64 looseInteger(const QString &column, qint64 fallback = 0) const;

    // A column-name map, for callers that want one (agent answers, tests).
    QVariantMap toMap() const;

private:
    int indexOf(const QString &column) const;

    std::shared_ptr<const QStringList> _columns;
    QVariantList _values;
};

using SqlRows = std::vector<SqlRow>;

// The text form of one SQLite value: integers in decimal, reals in their shortest form with ".0"
// after a whole number, blobs as UTF-8.
QString sqlValueText(const QVariant &value);
