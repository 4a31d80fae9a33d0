/*
 * Builds JSON directly as text, so keys stay in the order they were added. OrderedJsonObject turns
 * each add into a finished key-and-value fragment through addRaw, and toString only joins those
 * fragments. The indented form walks an OrderedJsonValue recursively and leaves scalars and empty
 * containers to that value's own compact text, which quotes its strings through jsonQuoted here.
 */
#include "util/ordered_json.h"

#include "util/amount.h"
#include "util/ordered_json_map.h"

QString jsonQuoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QString::asprintf("\\u%04x", c.unicode());
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString jsonArray(const QStringList &jsonItems)
{
    return QLatin1Char('[') + jsonItems.join(QLatin1Char(',')) + QLatin1Char(']');
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QString &value)
{
    return addRaw(key, jsonQuoted(value));
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, qint64 value)
{
    return addRaw(key, QString::number(value));
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, double value)
{
    return addRaw(key, shortestDecimalText(value));
}

OrderedJsonObject &OrderedJsonObject::addRaw(const QString &key, const QString &json)
{
    // The json text goes in unchecked and the key is not looked up first: adding "a" twice writes
    // it twice, unlike OrderedJsonMap::set.
    _members << jsonQuoted(key) + QLatin1Char(':') + json;
    return *this;
}

QString OrderedJsonObject::toString() const
{
    return QLatin1Char('{') + _members.join(QLatin1Char(',')) + QLatin1Char('}');
}

namespace {

void appendIndentedJson(QString &out, const OrderedJsonValue &value, int indentWidth, int depth)
{
    // With indentWidth 2 at depth 1, items sit 4 spaces in and the closing bracket 2.
    const QString inner(indentWidth * (depth + 1), QLatin1Char(' '));
    const QString outer(indentWidth * depth, QLatin1Char(' '));
    if (value.kind() == OrderedJsonValue::Kind::list && !value.toList().empty()) {
        out += QStringLiteral("[\n");
        bool first = true;
        for (const OrderedJsonValue &item : value.toList()) {
            // The separator precedes each item but the first, so no comma trails. The indentation
            // is written here because the nested call starts its text at the current position.
            out += (first ? QString() : QStringLiteral(",\n")) + inner;
            appendIndentedJson(out, item, indentWidth, depth + 1);
            first = false;
        }
        out += QLatin1Char('\n') + outer + QLatin1Char(']');
    } else if (value.kind() == OrderedJsonValue::Kind::map && !value.toMap().isEmpty()) {
        out += QStringLiteral("{\n");
        bool first = true;
        for (const auto &[key, member] : value.toMap()) {
            out += (first ? QString() : QStringLiteral(",\n")) + inner + jsonQuoted(key) + QStringLiteral(": ");
            appendIndentedJson(out, member, indentWidth, depth + 1);
            first = false;
        }
        out += QLatin1Char('\n') + outer + QLatin1Char('}');
    } else {
        // Empty lists and maps also land here, which keeps "[]" and "{}" on one line.
        out += value.toJsonText();
    }
}

} // namespace

QString indentedJson(const OrderedJsonValue &value, int indentWidth)
{
    QString out;
    appendIndentedJson(out, value, indentWidth, 0);
    return out;
}
