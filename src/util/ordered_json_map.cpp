/*
 * Holds JSON values tagged by kind, and objects as a vector of entries, and converts both to
 * compact text and to and from Qt's JSON types. Text output recurses between the two classes: a
 * map asks each value for its text, and a value of map kind asks its map. The kind decides which
 * field of a value counts, so readers test it or fall back to an empty default. A trip through
 * QJsonObject loses the key order, because that type sorts its keys.
 */
#include "util/ordered_json_map.h"

#include "util/amount.h"
#include "util/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

OrderedJsonValue::OrderedJsonValue(std::vector<OrderedJsonValue> value)
    : _kind(Kind::list), _list(std::make_shared<const std::vector<OrderedJsonValue>>(std::move(value)))
{
}

// The map type is only forward-declared where the value class is defined, so this constructor must
// be defined here, where OrderedJsonMap is complete.
OrderedJsonValue::OrderedJsonValue(OrderedJsonMap value)
    : _kind(Kind::map), _map(std::make_shared<const OrderedJsonMap>(std::move(value)))
{
}

// Each string becomes a text value through the implicit QString constructor. An empty QStringList
// gives an empty list, not null.
OrderedJsonValue::OrderedJsonValue(const QStringList &texts)
    : OrderedJsonValue(std::vector<OrderedJsonValue>(texts.begin(), texts.end()))
{
}

qint64 OrderedJsonValue::toInteger() const
{
    if (_kind == Kind::integer)
        return _integer;
    // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2. NaN and infinity have no
    // integer form, so they fall to the 0 below, as does a flag, even though its bit is stored in
    // _integer.
    if (_kind == Kind::decimal && std::isfinite(_decimal))
        return qint64(_decimal);
    return 0;
}

double OrderedJsonValue::toDouble() const
{
    if (_kind == Kind::decimal)
        return _decimal;
    if (_kind == Kind::integer)
        return double(_integer);
    return 0;
}

const std::vector<OrderedJsonValue> &OrderedJsonValue::toList() const
{
    // The shared empty list lets callers iterate over a value of another kind without testing it
    // first, and keeps the returned reference valid.
    static const std::vector<OrderedJsonValue> none;
    return _list ? *_list : none;
}

const OrderedJsonMap &OrderedJsonValue::toMap() const
{
    static const OrderedJsonMap none;
    return _map ? *_map : none;
}

QString OrderedJsonValue::toJsonText() const
{
    switch (_kind) {
    case Kind::null: return QStringLiteral("null");
    case Kind::boolean: return _integer ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::integer: return QString::number(_integer);
    case Kind::decimal: return std::isfinite(_decimal) ? shortestDecimalText(_decimal) : QStringLiteral("null");
    case Kind::text: return jsonQuoted(_text);
    case Kind::list: {
        QStringList items;
        for (const OrderedJsonValue &item : toList())
            items << item.toJsonText();
        return jsonArray(items);
    }
    case Kind::map: return toMap().toJsonText();
    }
    return QStringLiteral("null");
}

// Only a top-level text loses its quotes. A text inside a list keeps them, because the whole list
// is printed by toJsonText.
QString OrderedJsonValue::toDisplayText() const
{
    if (_kind == Kind::text)
        return _text;
    if (_kind == Kind::decimal && std::isfinite(_decimal))
        return shortestDecimalText(_decimal);
    return toJsonText();
}

bool OrderedJsonValue::operator==(const OrderedJsonValue &other) const
{
    // This test keeps integer 1, decimal 1.0 and true apart. It also lets flags and integers share
    // a case below, since both live in _integer.
    if (_kind != other._kind)
        return false;
    switch (_kind) {
    case Kind::null: return true;
    case Kind::boolean:
    case Kind::integer: return _integer == other._integer;
    case Kind::decimal: return _decimal == other._decimal;
    case Kind::text: return _text == other._text;
    case Kind::list: return toList() == other.toList();
    case Kind::map: return toMap() == other.toMap();
    }
    return false;
}

OrderedJsonMap::OrderedJsonMap(std::initializer_list<Entry> entries)
{
    // Going through set resolves repeated keys: a=1, b=2, a=3 yields a=3 followed by b=2.
    for (const Entry &entry : entries)
        set(entry.first, entry.second);
}

OrderedJsonMap &OrderedJsonMap::set(const QString &key, OrderedJsonValue value)
{
    // The linear search is what keeps keys unique without a separate index, so each set costs a
    // pass over the entries.
    for (Entry &entry : _entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    }
    _entries.emplace_back(key, std::move(value));
    return *this;
}

void OrderedJsonMap::remove(const QString &key)
{
    // The key's old position is forgotten; setting it again later puts it at the end.
    std::erase_if(_entries, [&key](const Entry &entry) { return entry.first == key; });
}

// The pointer aims into the entry vector, so a later set or remove can leave it dangling. value()
// returns a copy that outlives such changes.
const OrderedJsonValue *OrderedJsonMap::find(const QString &key) const
{
    for (const Entry &entry : _entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

OrderedJsonValue OrderedJsonMap::value(const QString &key) const
{
    const OrderedJsonValue *found = find(key);
    return found ? *found : OrderedJsonValue();
}

QStringList OrderedJsonMap::keys() const
{
    QStringList out;
    for (const Entry &entry : _entries)
        out << entry.first;
    return out;
}

QString OrderedJsonMap::toJsonText() const
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const Entry &entry : _entries) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        out += jsonQuoted(entry.first) + QLatin1Char(':') + entry.second.toJsonText();
    }
    return out + QLatin1Char('}');
}

namespace {

// Lists recurse here directly, while maps recurse through toJsonObject, which calls back for each
// member.
QJsonValue qtJsonOf(const OrderedJsonValue &value)
{
    switch (value.kind()) {
    case OrderedJsonValue::Kind::null: return QJsonValue::Null;
    case OrderedJsonValue::Kind::boolean: return value.toBool();
    case OrderedJsonValue::Kind::integer: return value.toInteger();
    case OrderedJsonValue::Kind::decimal: return value.toDouble();
    case OrderedJsonValue::Kind::text: return value.toText();
    case OrderedJsonValue::Kind::list: {
        QJsonArray array;
        for (const OrderedJsonValue &item : value.toList())
            array.append(qtJsonOf(item));
        return array;
    }
    case OrderedJsonValue::Kind::map: return value.toMap().toJsonObject();
    }
    return QJsonValue::Null;
}

} // namespace

QJsonObject OrderedJsonMap::toJsonObject() const
{
    QJsonObject object;
    for (const Entry &entry : _entries)
        object.insert(entry.first, qtJsonOf(entry.second));
    return object;
}

OrderedJsonMap OrderedJsonMap::fromJsonObject(const QJsonObject &object)
{
    OrderedJsonMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.set(it.key(), fromJsonValue(it.value()));
    return map;
}

OrderedJsonValue OrderedJsonMap::fromJsonValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Qt reports every JSON number as Double, so whole numbers are turned back into integers:
        // 3.0 becomes integer 3, 2.5 stays decimal. The limit is 2^53, beyond which a double can
        // no longer hold every integer; larger numbers and infinity stay decimal. A decimal 3.0
        // therefore changes kind on a round trip through QJsonObject.
        if (std::trunc(number) == number && std::abs(number) < 9007199254740992.0)
            return qint64(number);
        return number;
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
        OrderedJsonList items;
        for (const QJsonValue &item : value.toArray())
            items.push_back(fromJsonValue(item));
        return items;
    }
    case QJsonValue::Object: return fromJsonObject(value.toObject());
    // Null and undefined both become a null value.
    default: return {};
    }
}
