/*
 * Reads values out of JSON objects with one shared leniency, so that server answers and table rows
 * follow the same rules. The key readers fetch with `object.value(key)`, which gives undefined for
 * an absent key, test that with `isMissing`, then hand the value to `textOf` or `numberAsInteger`.
 * The integer and real readers throw JsonFormatError naming the key when the kind is wrong; the
 * text, flag, object and numeric-text readers fall back quietly instead.
 */
#include "models/json_read.h"

#include <QJsonDocument>

#include <cmath>

JsonFormatError::JsonFormatError(const QString &key)
    : std::runtime_error(QString(QStringLiteral("数据格式错误：") + key).toStdString())
    , _key(key)
    , _message(QStringLiteral("数据格式错误：") + key)
{
}

namespace json {

namespace {

// Qt reports whole and fractional numbers alike as Double; only the variant type tells them apart.
bool storedAsInteger(const QJsonValue &value)
{
    return value.toVariant().typeId() == QMetaType::LongLong;
}

} // namespace

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Integers skip the double path, which would round them beyond 2^53: 9007199254740993
        // would come out ending in 2.
        if (storedAsInteger(value))
            return QString::number(value.toVariant().toLongLong());
        // Shortest digits that read back as the same double, without an exponent: 0.1 stays "0.1".
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

bool isMissing(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

std::optional<qint64> numberAsInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    if (storedAsInteger(value))
        return value.toVariant().toLongLong();
    const double number = std::trunc(value.toDouble());
    // Negated so that NaN is refused too. The bound lies just below 2^63, about 9.223e18, which
    // keeps the cast defined.
    if (!(number >= -9.2e18 && number <= 9.2e18))
        return std::nullopt;
    return static_cast<qint64>(number);
}

bool isNumberOne(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == 1.0;
}

QString text(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    // An empty text counts as present and is returned, not replaced by the fallback.
    return isMissing(value) ? fallback : textOf(value);
}

qint64 integer(const QJsonObject &object, const QString &key, qint64 fallback)
{
    return optionalInteger(object, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return std::nullopt;
    // 3.9 gives 3; text and an out-of-range number both end in the throw.
    const std::optional<qint64> number = numberAsInteger(value);
    if (!number)
        throw JsonFormatError(key);
    return number;
}

double real(const QJsonObject &object, const QString &key, double fallback)
{
    const QJsonValue value = object.value(key);
    if (isMissing(value))
        return fallback;
    if (!value.isDouble())
        throw JsonFormatError(key);
    return value.toDouble();
}

double realOrNumericText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
    }
    return 0;
}

bool flag(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

QJsonObject object(const QJsonObject &object, const QString &key)
{
    return object.value(key).toObject();
}

QJsonObject fromRow(const QVariantMap &row)
{
    return QJsonObject::fromVariantMap(row);
}

} // namespace json
