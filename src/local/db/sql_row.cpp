/*
 * Reads one result row by column name and turns SQLite's loosely typed values into text or
 * numbers. The typed reads go through value, where a missing column and NULL both become an
 * invalid QVariant; the strict number readers then throw on text or blobs, while looseInteger
 * tries to parse them.
 */
#include "local/db/sql_row.h"

#include "local/db/sql_error.h"
#include "util/amount.h"

#include <cmath>

namespace {

bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::Bool;
}

bool isReal(const QVariant &value)
{
    return value.typeId() == QMetaType::Double;
}

[[noreturn]] void notANumber(const QString &column)
{
    throw RowFormatError(QStringLiteral("列 %1 不是数字").arg(column).toStdString());
}

} // namespace

QString sqlValueText(const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (isReal(value))
        return shortestDecimalText(value.toDouble());
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

SqlRow::SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values)
    : _columns(std::move(columns)), _values(std::move(values))
{
}

const QStringList &SqlRow::columns() const
{
    static const QStringList none;
    // A default-made row has no list; the static empty one lets a reference be returned.
    return _columns ? *_columns : none;
}

int SqlRow::indexOf(const QString &column) const
{
    return _columns ? int(_columns->indexOf(column)) : -1;
}

QVariant SqlRow::value(const QString &column) const
{
    const int index = indexOf(column);
    return index >= 0 ? _values.at(index) : QVariant();
}

QString SqlRow::text(const QString &column) const
{
    return sqlValueText(value(column));
}

qint64 SqlRow::integer(const QString &column, qint64 fallback) const
{
    return optionalInteger(column).value_or(fallback);
}

std::optional<qint64> SqlRow::optionalInteger(const QString &column) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return std::nullopt;
    if (isInteger(v))
        return v.toLongLong();
    if (isReal(v))
        return qint64(std::trunc(v.toDouble()));
    // notANumber always throws, so no return value is needed after it.
    notANumber(column);
}

double SqlRow::real(const QString &column, double fallback) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return fallback;
    if (isInteger(v) || isReal(v))
        return v.toDouble();
    notANumber(column);
}

qint64 SqlRow::looseInteger(const QString &column, qint64 fallback) const
{
    const QVariant v = value(column);
    if (!v.isValid())
        return fallback;
    if (isInteger(v))
        return v.toLongLong();
    bool ok = false;
    // Reading through the text form lets " 12.9 " give 12; "abc" and "" fail to parse and "inf" is
    // not finite, so they give the fallback.
    const double number = sqlValueText(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? qint64(std::trunc(number)) : fallback;
}

QVariantMap SqlRow::toMap() const
{
    QVariantMap map;
    // Columns of the same name share one key, so the last one stays in the map, while value finds
    // the first.
    for (int i = 0; i < _values.size(); ++i)
        map.insert(columns().at(i), _values.at(i));
    return map;
}
