/*
 * Sets out the contract of the small JSON accessors that model readers build on. Text accepts a
 * value of any kind, integers and reals demand a JSON number, and one separate reader also takes
 * numeric text. Defaults stand in for missing or null values and not for wrong ones, which throw
 * an error that names the key.
 */
#include "models/json_read.h"

#include "support/json_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(JsonRead, TextTakesTheTextFormOfAnyValue)
{
    // The large real must be written out in full digits without an exponent, and nested values
    // become compact JSON.
    const QJsonObject json = jsonObject(R"({"s": "a b", "i": 12, "r": 12.5, "big": 1e20, "t": true,
        "o": {"k": 1}, "l": [1, "x"], "n": null})");
    const std::vector<std::pair<const char *, QString>> cases = {
        {"s", "a b"}, {"i", "12"}, {"r", "12.5"}, {"big", "100000000000000000000"}, {"t", "true"},
        {"o", R"({"k":1})"}, {"l", R"([1,"x"])"}, {"n", ""}, {"absent", ""},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(json::text(json, key), expected) << key;
    EXPECT_EQ(json::text(json, "n", "默认"), "默认");
    EXPECT_EQ(json::text(jsonObject(R"({"e": ""})"), "e", "默认"), "") << "a default is only for missing or null";
}

TEST(JsonRead, IntegersAndRealsMustBeNumbers)
{
    // Huge is a valid number but doesn't fit a 64-bit integer, so it must throw rather than be
    // converted to an undefined value.
    const QJsonObject json = jsonObject(R"({"i": 7, "r": 7.9, "neg": -7.9, "huge": 1e300, "s": "7", "b": true,
        "o": {}, "n": null})");
    EXPECT_EQ(json::integer(json, "i"), 7);
    EXPECT_EQ(json::integer(json, "r"), 7);
    EXPECT_EQ(json::integer(json, "neg"), -7) << "truncated toward zero";
    EXPECT_EQ(json::integer(json, "n", 2), 2);
    EXPECT_EQ(json::integer(json, "absent", 2), 2);
    EXPECT_DOUBLE_EQ(json::real(json, "r"), 7.9);
    EXPECT_DOUBLE_EQ(json::real(json, "absent"), 0);
    for (const char *key : {"huge", "s", "b", "o"})
        EXPECT_THROW(json::integer(json, key), JsonFormatError) << key;
    for (const char *key : {"s", "b", "o"})
        EXPECT_THROW(json::real(json, key), JsonFormatError) << key;
    // The loop above already proves that this key throws; the catch is here to look at the key and
    // the message.
    try {
        json::integer(json, "s");
    } catch (const JsonFormatError &error) {
        EXPECT_EQ(error.key(), "s");
        EXPECT_TRUE(error.message().startsWith("数据格式错误"));
    }
}

TEST(JsonRead, NumericTextCountsWhereAsked)
{
    // The whole text must be a finite number after trimming: "12元" gives 0 rather than 12, and
    // "inf" gives 0 as well.
    const QJsonObject json = jsonObject(R"({"n": 12.5, "t": "12.50", "sp": " 3 ", "bad": "12元", "inf": "inf",
        "b": true})");
    const std::vector<std::pair<const char *, double>> cases = {
        {"n", 12.5}, {"t", 12.5}, {"sp", 3}, {"bad", 0}, {"inf", 0}, {"b", 0}, {"absent", 0},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_DOUBLE_EQ(json::realOrNumericText(json, key), expected) << key;
}

TEST(JsonRead, ListsKeepOnlyTheirObjects)
{
    const auto readKey = [](const QJsonObject &o) { return json::text(o, "k"); };
    const QJsonObject json = jsonObject(R"({"l": [1, "x", {"k": "a"}, null, {"k": "b"}], "o": {"k": "c"},
        "n": null})");
    // Elements that aren't objects are dropped and the order of the others is kept.
    EXPECT_EQ(json::objectList<QString>(json, "l", readKey), (std::vector<QString>{"a", "b"}));
    EXPECT_TRUE(json::objectList<QString>(json, "n", readKey).empty());
    EXPECT_TRUE(json::objectList<QString>(json, "absent", readKey).empty());
    // A value that isn't a list throws by default; a caller who can live without the list passes
    // NonList::IsEmpty.
    EXPECT_THROW(json::objectList<QString>(json, "o", readKey), JsonFormatError);
    EXPECT_TRUE(json::objectList<QString>(json, "o", readKey, json::NonList::IsEmpty).empty());
}
