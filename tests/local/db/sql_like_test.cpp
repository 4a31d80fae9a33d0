/*
 * Runs both matchers through a real SQLite database, since its LIKE, text comparison and query
 * planner decide what the built conditions mean. LIKE cases bind value and pattern into a scalar
 * query. Posting id cases fill local_vouchers and require the range to return the same rows as an
 * exact condition.
 */
#include "local/db/posting_id_match.h"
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
    // 甲A公司 must fail for 甲_, because an unescaped underscore would accept the A; ABC matches b
    // since LIKE ignores ASCII case.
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
        // The closing % stays a wildcard while one inside the text is literal, so the prefix
        // matches even where contains must not.
        EXPECT_TRUE(like(text + value, sql_like::escaped(text) + u'%')) << "prefix " << c.text;
    }
}

// A task's own vouchers: the range on the posting id picks exactly what the comparison of the
// earlier code picked (the id, or a text that begins with the id and "#"), and an index serves it.
TEST_F(SqlLikeTest, APostingsOwnIdsAreOneRangeThatPicksWhatTheExactComparisonPicked)
{
    // The double quote, # and $ are neighbours in byte order, so P-1" and P-1$ sit just outside
    // the ids that begin with P-1# and expose a misplaced bound.
    const QStringList stored = {"P-1",  "P-1#A", "P-1#",  "P-1#A#B", "P-10",   "P-1 ",   "P-1!",  "P-1\"", "P-1$",
                                "P-1$x", "P-1%", "P_1#A", "P%1#A",   "",       "#A",     "P-",    "测试-1", "测试-1#组",
                                "😀",    "😀#1", "😀#",   "P-1#😀",  "P-1\x01", "p-1#a"};
    for (const QString &id : stored)
        db->insert("local_vouchers", {{"tax_id", "T"}, {"period", "2024-03"}, {"voucher_no", db->scalar("SELECT COUNT(*) + 1 FROM local_vouchers")},
                                      {"date_record", "2024-03-31"}, {"posting_id", id}, {"created_at", "x"}});
    const auto ids = [&](const QString &condition, const QVariantList &params) {
        QStringList found;
        for (const SqlRow &row : db->query("SELECT posting_id FROM local_vouchers WHERE tax_id = 'T' AND " + condition
                                               + " ORDER BY id",
                                           params))
            found << row.text("posting_id");
        return found;
    };
    for (const QString &postingId : QStringList{"P-1", "P_1", "P%1", "", "测试-1", "😀", "P-", "P-1#A", "#"}) {
        const QString grouped = postingId + u'#';
        // SQLite's substr counts code points, QString::size UTF-16 units: 😀# is 2 against 3, and a
        // length of 3 would compare all of 😀#1 with 😀# and miss it.
        const QStringList exact = ids("(posting_id = ? OR substr(posting_id, 1, ?) = ?)",
                                      {postingId, qint64(grouped.toUcs4().size()), grouped});
        const PostingIdMatch match = PostingIdMatch::ownOrGrouped("posting_id", postingId);
        EXPECT_EQ(ids(match.condition, match.params), exact) << postingId.toStdString();
    }
    // Spelled out so that the two conditions cannot pass by agreeing on a wrong or empty list.
    EXPECT_EQ(ids(PostingIdMatch::ownOrGrouped("posting_id", "P-1").condition,
                  PostingIdMatch::ownOrGrouped("posting_id", "P-1").params),
              QStringList({"P-1", "P-1#A", "P-1#", "P-1#A#B", "P-1#😀"}));

    const PostingIdMatch match = PostingIdMatch::ownOrGrouped("posting_id", "P-1");
    QStringList plan;
    for (const SqlRow &row : db->query("EXPLAIN QUERY PLAN SELECT id FROM local_vouchers WHERE tax_id = ? AND " + match.condition
                                           + " ORDER BY id LIMIT 1",
                                       QVariantList{"T"} + match.params))
        plan << row.text("detail");
    // Both bounds must appear in the index search; with tax_id=? alone, SQLite would have to go
    // through every voucher of that tax_id.
    EXPECT_TRUE(plan.join(' ').contains("idx_vouchers_tax_posting (tax_id=? AND posting_id>? AND posting_id<?)"))
        << plan.join(" | ").toStdString();
}
