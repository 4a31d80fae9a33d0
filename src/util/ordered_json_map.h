#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class OrderedJsonMap;
class QJsonObject;
class QJsonValue;

// One JSON value of an agent answer: null, flag, integer, decimal, text, list or map. Lists and maps
// are shared when copied; they are never changed once inside a value.
class OrderedJsonValue {
public:
    enum class Kind { null, boolean, integer, decimal, text, list, map };

    OrderedJsonValue() = default;
    OrderedJsonValue(std::nullptr_t) {}
    OrderedJsonValue(bool value) : _kind(Kind::boolean), _integer(value ? 1 : 0) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    OrderedJsonValue(T value) : _kind(Kind::integer), _integer(qint64(value))
    {
    }
    OrderedJsonValue(double value) : _kind(Kind::decimal), _decimal(value) {}
    OrderedJsonValue(QString value) : _kind(Kind::text), _text(std::move(value)) {}
    OrderedJsonValue(const char *value) : OrderedJsonValue(QString::fromUtf8(value)) {}
    OrderedJsonValue(std::vector<OrderedJsonValue> value);
    OrderedJsonValue(OrderedJsonMap value);
    OrderedJsonValue(const QStringList &texts);

    Kind kind() const { return _kind; }
    bool isNull() const { return _kind == Kind::null; }
    bool toBool() const { return _kind == Kind::boolean && _integer != 0; }
    // An integer, or a decimal truncated; 0 for any other kind.
    qint64 toInteger() const;
    // A decimal or an integer; 0 for any other kind.
    double toDouble() const;
    const QString &toText() const { return _text; }
    const std::vector<OrderedJsonValue> &toList() const;
    const OrderedJsonMap &toMap() const;

    // Compact JSON; decimals in their shortest form with ".0" after a whole number, a non-finite
    // decimal as null, non-ASCII text as it is.
    QString toJsonText() const;
    // As JSON text, lists and maps excepted: a text as it is, null as "null", a decimal in its
    // shortest form. Messages print row values this way.
    QString toDisplayText() const;

    // Kinds and values must agree; maps compare in key order.
    bool operator==(const OrderedJsonValue &other) const;

private:
    Kind _kind = Kind::null;
    qint64 _integer = 0;
    double _decimal = 0;
    QString _text;
    std::shared_ptr<const std::vector<OrderedJsonValue>> _list;
    std::shared_ptr<const OrderedJsonMap> _map;
};

using OrderedJsonList = std::vector<OrderedJsonValue>;

// A JSON object that keeps its keys in the order they were first set; QJsonObject sorts them. Agent
// answers are built with it so that the server reads their keys in the order they were written.
class OrderedJsonMap {
public:
    using Entry = std::pair<QString, OrderedJsonValue>;

    OrderedJsonMap() = default;
    OrderedJsonMap(std::initializer_list<Entry> entries);

    // A new key goes at the end; a key already there keeps its place and takes the new value.
    OrderedJsonMap &set(const QString &key, OrderedJsonValue value);
    void remove(const QString &key);

    bool contains(const QString &key) const { return find(key) != nullptr; }
    // None when the key is absent.
    const OrderedJsonValue *find(const QString &key) const;
    // Null when the key is absent.
    OrderedJsonValue value(const QString &key) const;
    QStringList keys() const;
    qsizetype size() const { return qsizetype(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return _entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return _entries.end(); }

    QString toJsonText() const;
    // The same content as a QJsonObject, for readers that do not care about the order.
    QJsonObject toJsonObject() const;
    // Keys in the object's own (sorted) order.
    static OrderedJsonMap fromJsonObject(const QJsonObject &object);
    static OrderedJsonValue fromJsonValue(const QJsonValue &value);

    // Order matters: {"a":1,"b":2} differs from {"b":2,"a":1}.
    bool operator==(const OrderedJsonMap &other) const = default;

private:
    std::vector<Entry> _entries;
};
