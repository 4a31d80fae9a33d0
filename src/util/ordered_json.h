#pragma once

#include <QString>
#include <QStringList>

class OrderedJsonValue;

// Compact JSON with the keys in the order they were added (QJsonObject sorts them), non-ASCII
// characters written as they are. Stored detail texts rely on this exact form.
class OrderedJsonObject {
public:
    OrderedJsonObject &add(const QString &key, const QString &value);
    OrderedJsonObject &add(const QString &key, const char *value) { return add(key, QString::fromUtf8(value)); }
    OrderedJsonObject &add(const QString &key, qint64 value);
    OrderedJsonObject &add(const QString &key, int value) { return add(key, qint64(value)); }
    OrderedJsonObject &add(const QString &key, double value);
    OrderedJsonObject &add(const QString &key, const OrderedJsonObject &value) { return addRaw(key, value.toString()); }
    // A value that is already JSON text (a nested array, for example).
    OrderedJsonObject &addRaw(const QString &key, const QString &json);

    QString toString() const;

private:
    QStringList _members;
};

// A JSON string literal, quotes included.
QString jsonQuoted(const QString &text);
// A JSON array of values that are already JSON text.
QString jsonArray(const QStringList &jsonItems);

// The value as JSON text indented by indentWidth spaces a level, one member or item a line, ": "
// after each key, "[]" and "{}" when empty, non-ASCII text as it is, no final newline. Files that
// people may read (a backup's manifest) are written this way.
QString indentedJson(const OrderedJsonValue &value, int indentWidth = 2);
