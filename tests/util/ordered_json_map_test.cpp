/*
 * Builds nested JSON values and checks the exact text they produce, since key order and number
 * form are part of the contract. The text is also parsed by Qt, and equality is tested for both
 * order and value kind.
 */
#include "util/ordered_json_map.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

TEST(OrderedJsonMap, KeepsTheOrderKeysWereFirstSet)
{
    OrderedJsonMap row{{"voucher_no", "记-2"}, {"amount", 1000.0}};
    OrderedJsonMap summary;
    summary.set("check", "voucher_balance").set("hit_count", 2).set("agg", "none");
    summary.set("hit_count", 3); // keeps its place
    summary.set("rows", OrderedJsonList{row, OrderedJsonMap{}});
    summary.set("flags", OrderedJsonList{true, false, nullptr, OrderedJsonValue()});
    summary.set("text", QStringLiteral("引号\"、\\和\n换行\x01"));
    // Doubles keep a fraction, so 100.0 stays 100.0 while the integer -7 has none. JSON has no
    // NaN, so it is written as null.
    summary.set("numbers", OrderedJsonList{0.1 + 0.2, -0.5, 1234.57, 100.0, qint64(-7), std::nan("")});
    EXPECT_EQ(summary.toJsonText(),
              R"({"check":"voucher_balance","hit_count":3,"agg":"none","rows":[{"voucher_no":"记-2","amount":1000.0},{}],)"
              R"("flags":[true,false,null,null],"text":"引号\"、\\和\n换行\u0001",)"
              R"("numbers":[0.30000000000000004,-0.5,1234.57,100.0,-7,null]})");
    // What is written reads back as the same content.
    const QJsonObject parsed = QJsonDocument::fromJson(summary.toJsonText().toUtf8()).object();
    EXPECT_EQ(parsed.value("rows")[0].toObject().value("voucher_no").toString(), "记-2");
    EXPECT_EQ(summary.keys(), (QStringList{"check", "hit_count", "agg", "rows", "flags", "text", "numbers"}));

    summary.remove("agg");
    EXPECT_FALSE(summary.contains("agg"));
    EXPECT_TRUE(summary.value("agg").isNull());
}

TEST(OrderedJsonMap, EqualityIncludesOrderAndKind)
{
    const OrderedJsonMap ab{{"a", 1}, {"b", 2}};
    EXPECT_EQ(ab, (OrderedJsonMap{{"a", 1}, {"b", 2}}));
    EXPECT_NE(ab, (OrderedJsonMap{{"b", 2}, {"a", 1}}));
    EXPECT_NE(OrderedJsonValue(1), OrderedJsonValue(1.0));
    EXPECT_NE(OrderedJsonValue(true), OrderedJsonValue(1));
    // QJsonObject hands out its keys sorted, so "a" comes first although the text starts with "b".
    // The 1 must arrive as an integer, because 1 and 1.0 are unequal here.
    EXPECT_EQ(OrderedJsonMap::fromJsonObject(QJsonDocument::fromJson(R"({"b": [1, 2.5, "x"], "a": {"c": null}})").object()),
              (OrderedJsonMap{{"a", OrderedJsonMap{{"c", nullptr}}}, {"b", OrderedJsonList{1, 2.5, "x"}}}));
}
