#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// A record that cannot be read because a value has the wrong kind (text where a number belongs,
// an object where a list belongs). Deliberately not an ApiException: the call reached the server,
// its answer is what is wrong.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const QString &key);

    const QString &key() const noexcept { return _key; }
    const QString &message() const noexcept { return _message; }

private:
    QString _key;
    QString _message;
};

// The lenient reading shared by every record that comes from the server, a stored JSON text or a
// table row: missing or null gives the default, text takes the text form of any value, numbers must
// be numbers, lists keep only their objects.
namespace json {

// The text form of any value: text as it is, a number as its decimal digits, true/false, an object
// or list as compact JSON, null or undefined as empty text.
QString textOf(const QJsonValue &value);

bool isMissing(const QJsonValue &value);

// A JSON number truncated toward zero; none for any other value and for a number beyond 64 bits.
std::optional<qint64> numberAsInteger(const QJsonValue &value);
bool isNumberOne(const QJsonValue &value);

QString text(const QJsonObject &object, const QString &key, const QString &fallback = {});

// A JSON number truncated toward zero; missing or null gives the fallback, anything else fails.
qint64 integer(const QJsonObject &object, const QString &key, qint64 fallback = 0);
std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key);

// A JSON number; missing or null gives the fallback, anything else fails.
double real(const QJsonObject &object, const QString &key, double fallback = 0);

// A JSON number, or text that parses as a decimal number; anything else is 0. Never fails.
double realOrNumericText(const QJsonObject &object, const QString &key);

// True only for the JSON true.
bool flag(const QJsonObject &object, const QString &key);

// The object under the key, or an empty object for any other value.
QJsonObject object(const QJsonObject &object, const QString &key);

enum class NonList { Fails, IsEmpty };

// The object elements of the list under the key, each read with `read`; other elements are skipped.
// A missing or null value gives no elements; another kind fails or gives none as `nonList` says.
template <class T>
std::vector<T> objectList(const QJsonObject &object, const QString &key,
                          const std::function<T(const QJsonObject &)> &read, NonList nonList = NonList::Fails)
{
    const QJsonValue value = object.value(key);
    std::vector<T> items;
    if (isMissing(value))
        return items;
    if (!value.isArray()) {
        if (nonList == NonList::Fails)
            throw JsonFormatError(key);
        return items;
    }
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            items.push_back(read(element.toObject()));
    }
    return items;
}

// A table row (column name to value) as the JSON object the readers take.
QJsonObject fromRow(const QVariantMap &row);

} // namespace json
