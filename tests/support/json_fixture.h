#pragma once

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>
#include <string>

// A JSON object written inline in a test, e.g. jsonObject(R"({"a": 1})").
inline QJsonObject jsonObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::invalid_argument(std::string("bad JSON in test: ") + text);
    return document.object();
}
