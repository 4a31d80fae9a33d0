#include "local/db/sql_like.h"
#include "local/db/sqlite_database.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

using SqlLikeTest = TempLedgerTest;

TEST_F(SqlLikeTest, WildcardsInTheTextMatchOnlyThemselves)
{
    struct Case {
        const char *value;
        const char *text;
        bool matches;
    };
    const Case cases[] = {
        {"50%利润", "%", true},   {"50利润", "%", false},       {"甲_公司", "甲_", true},
        {"甲A公司", "甲_", false}, {"路径\\分公司", "\\", true}, {"路径分公司", "\\", false},
        {"a\\%b", "\\%", true},   {"a%b", "\\%", false},         {"ABC", "b", true},
    };
    for (const Case &c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const QString text = QString::fromUtf8(c.text);
        const auto like = [&](const QString &subject, const QString &pattern) {
            return db->scalar("SELECT ? LIKE ? ESCAPE '\\'", {subject, pattern}).toLongLong() == 1;
        };
        EXPECT_EQ(like(value, sql_like::contains(text)), c.matches) << c.value << " ~ " << c.text;
        EXPECT_TRUE(like(text + value, sql_like::escaped(text) + u'%')) << "prefix " << c.text;
    }
}
