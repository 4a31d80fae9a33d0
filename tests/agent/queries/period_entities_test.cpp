/*
 * Checks what queries say about months, closed months and the closing of a month or a year. The
 * tests share one set of months, which each of them must write with seedMonths() before asking.
 * Months come from two sources, close records and vouchers, so the set mixes months that have one,
 * the other or both. The list queries span the months of the company, while the close-state
 * queries look at one month or year, taken from the period passed, a year filter or today's date.
 */
#include "support/agent_ledger_fixture.h"

#include <QDate>

namespace {

class PeriodEntitiesTest : public AgentLedgerTest {
protected:
    // Months 2023-12 (closed at a time, no vouchers), 2024-01 (closed without a time, 2 vouchers),
    // 2024-02 (open record), 2024-03 (vouchers, no record) and 2024-05 (closed, no vouchers).
    void seedMonths()
    {
        seed([](LedgerFixture &books) {
            // Two vouchers here against one live voucher in 2024-03, so a count taken from the
            // wrong month shows.
            for (int i = 0; i < 2; ++i)
                books.voucher("2024-01", "一月", {dr("1002", "银行存款", "1"), cr("5001", "主营业务收入", "1")});
            books.voucher("2024-03", "三月", {dr("1002", "银行存款", "1"), cr("5001", "主营业务收入", "1")});
            // A trashed voucher does not count: 2024-03 must still show 1, not 2.
            books.voucher("2024-03", "删了", {dr("1002", "银行存款", "1"), cr("5001", "主营业务收入", "1")},
                          LedgerFixture::State::trashed);
        });
        auto rows = ledger.withDb([id = taxId](SqliteDatabase &db) {
            // carry is a QVariant so that a month without a carry voucher can store NULL; a month
            // without a closing time stores an empty text instead.
            const auto month = [&](const char *period, int closed, QVariant carry, const char *at) {
                db.insert("local_periods", {{"tax_id", id}, {"period", period}, {"closed", closed},
                                            {"carry_voucher_id", carry}, {"closed_at", at}});
            };
            month("2023-12", 1, 31, "2024-01-03T10:00:00.000");
            // Closed with no time: the answers call the month closed and leave out the brackets.
            month("2024-01", 1, QVariant(), "");
            month("2024-02", 0, QVariant(), "");
            month("2024-05", 1, 77, "2024-06-01T09:30:00.000");
            // Year closes have their own table, so 2024 stays open as a year although two of its
            // months are closed.
            db.insert("local_year_closes", {{"tax_id", id}, {"year", 2023}, {"closed", 1}, {"carry_voucher_id", 90},
                                            {"closed_at", "2024-01-05T08:00:00.000"}});
        });
        // Waits for the write, or the queries could run before the months exist.
        await(std::move(rows));
    }
};

TEST_F(PeriodEntitiesTest, MonthsWithTheirCloseStateAndVouchers)
{
    seedMonths();
    const AgentStepLocalResult all = query(args(R"({"entity": "periods"})"));
    EXPECT_EQ(all.message, "属期 5 个：\n"
                           "· 2024年5月 已结账 · 无凭证\n"
                           "· 2024年3月 未结账 · 凭证 1 张\n"
                           "· 2024年2月 未结账 · 无凭证\n"
                           "· 2024年1月 已结账 · 凭证 2 张\n"
                           "· 2023年12月 已结账 · 无凭证");
    // voucher_count is left out of a row without vouchers rather than given as 0, while closed_at
    // stays as an empty text.
    EXPECT_EQ(all.summary.toJsonText(),
              R"({"entity":"period","hit_count":5,"agg":"none","rows":[)"
              R"({"period":"2024-05","closed":true,"has_voucher":false,"closed_at":"2024-06-01T09:30:00.000"},)"
              R"({"period":"2024-03","closed":false,"has_voucher":true,"voucher_count":1,"closed_at":""},)"
              R"({"period":"2024-02","closed":false,"has_voucher":false,"closed_at":""},)"
              R"({"period":"2024-01","closed":true,"has_voucher":true,"voucher_count":2,"closed_at":""},)"
              R"({"period":"2023-12","closed":true,"has_voucher":false,"closed_at":"2024-01-03T10:00:00.000"}],)"
              R"("no_data":false})");

    struct Case {
        const char *args;
        QString message;
    };
    // A month without a close record counts as open, so closed: false finds 2024-03 beside
    // 2024-02. An empty year sets no condition. The closed filter acts before the limit: the open
    // months 2024-03 and 2024-02 are passed over and 2024-01 takes the second place.
    const Case cases[] = {
        {R"({"entity": "period", "filters": {"year": 2024, "closed": false}})",
         "属期 2 个：\n· 2024年3月 未结账 · 凭证 1 张\n· 2024年2月 未结账 · 无凭证"},
        {R"({"entity": "period_list", "filters": {"year": "", "closed": "yes"}, "limit": 2})",
         "属期 2 个：\n· 2024年5月 已结账 · 无凭证\n· 2024年1月 已结账 · 凭证 2 张"},
        {R"({"entity": "period", "fields": ["period", "has_voucher"], "filters": {"year": "2024-0"}})",
         "属期 4 个：\n· 2024年5月 未结账 · 无凭证\n· 2024年3月 未结账 · 有凭证\n· 2024年2月 未结账 · 无凭证\n"
         "· 2024年1月 未结账 · 有凭证"},
        {R"({"entity": "period", "filters": {"year": 2022}})", "还没有相关数据。当前企业还没有属期/凭证月份记录。"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(query(args(c.args)).message, c.message) << c.args;
}

TEST_F(PeriodEntitiesTest, ClosedMonthsNewestFirst)
{
    seedMonths();
    struct Case {
        const char *args;
        QString message;
    };
    // The keyword also searches the closing time: "2024-0" finds 2023-12 through its closed_at of
    // 2024-01-03. "2024-05" finds May alone, as no other month was closed in May. Where the fields
    // ask for the period alone, the time is missing from the line too.
    const Case cases[] = {
        {R"({"entity": "closed_period", "limit": 2})",
         "已结账月份 2 个：\n· 2024年5月已结账（2024-06-01T09:30:00.000）\n· 2024年1月已结账"},
        {R"({"entity": "closed_periods", "filters": {"keyword": "2024-0"}})",
         "已结账月份 3 个：\n· 2024年5月已结账（2024-06-01T09:30:00.000）\n· 2024年1月已结账\n"
         "· 2023年12月已结账（2024-01-03T10:00:00.000）"},
        {R"({"entity": "closed_period", "fields": "period", "filters": {"keyword": "2024-05"}})",
         "已结账月份 1 个：\n· 2024年5月已结账"},
        {R"({"entity": "closed_period", "filters": {"keyword": "2025"}})", "还没有相关数据。还没有已结账的月份。"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(query(args(c.args)).message, c.message) << c.args;
    EXPECT_EQ(query(args(R"({"entity": "closed_period", "limit": 1, "fields": ["period", "carry_voucher_id"]})")).summary.toJsonText(),
              R"({"entity":"closed_period","hit_count":1,"agg":"none","rows":[{"period":"2024-05","carry_voucher_id":77}],"no_data":false})");
}

TEST_F(PeriodEntitiesTest, WhetherTheMonthOrTheYearIsClosed)
{
    seedMonths();
    // With no period and no year filter, the year query falls back to today's year, so the
    // expected text is built from the clock.
    const QString thisYear = QString::number(QDate::currentDate().year());
    struct Case {
        const char *args;
        QString period;
        QString message;
        // 1 also for a month that is not closed, since the state itself is the answer; 0 when the
        // closed filter contradicts the state.
        qint64 hitCount;
    };
    // A year in the filters wins over the period: "2024" with 2023-12 asks about 2024. Without it
    // the period's year is used. An empty period leaves the month unnamed in the month's answer.
    const std::vector<Case> cases = {
        {R"({"entity": "period_close"})", "2024-03", "2024年3月尚未结账。", 1},
        {R"({"entity": "month_close", "filters": {"closed": true}})", "2024-03", "还没有相关数据。2024年3月尚未结账。", 0},
        {R"({"entity": "period_close", "filters": {"closed": false}})", "2024-05", "还没有相关数据。2024年5月已经结账了。", 0},
        {R"({"entity": "period_close"})", "2024-05", "2024年5月已经结账（2024-06-01T09:30:00.000）。", 1},
        {R"({"entity": "period_close"})", "2024-01", "2024年1月已经结账。", 1},
        {R"({"entity": "period_close"})", "", "尚未结账。", 1},
        {R"({"entity": "year_close"})", "2023-12", "2023年已经年结（2024-01-05T08:00:00.000）。", 1},
        {R"({"entity": "year_close", "filters": {"year": "2024"}})", "2023-12", "2024年尚未年结。", 1},
        {R"({"entity": "year_close", "filters": {"closed": true}})", "2024-03", "还没有相关数据。2024年尚未年结。", 0},
        {R"({"entity": "year_close", "filters": {"year": 2023, "closed": false}})", "", "还没有相关数据。2023年已经年结了。", 0},
        {R"({"entity": "year_close"})", "", thisYear + "年尚未年结。", 1},
    };
    for (const Case &c : cases) {
        const AgentStepLocalResult result = query(args(c.args), c.period);
        // A contradicted filter is still an answered query, so ok holds with 0 hits too.
        EXPECT_TRUE(result.ok) << c.args;
        EXPECT_EQ(result.message, c.message) << c.args << " " << c.period.toStdString();
        EXPECT_EQ(result.summary.value("hit_count").toInteger(), c.hitCount) << c.args;
    }
    // Keys come out in the order the fields ask for them, here the carry voucher first.
    EXPECT_EQ(query(args(R"({"entity": "period_close", "fields": ["carry_voucher_id", "period"]})"), "2024-05").summary.toJsonText(),
              R"({"entity":"period_close","hit_count":1,"agg":"none","rows":[{"carry_voucher_id":77,"period":"2024-05"}],"no_data":false})");
    // 2023-06 has no month record, and none is needed, as the year alone is looked up. The default
    // keys leave out the stored carry voucher 90.
    EXPECT_EQ(query(args(R"({"entity": "year_close"})"), "2023-06").summary.toJsonText(),
              R"({"entity":"year_close","hit_count":1,"agg":"none","rows":[{"year":2023,"closed":true,)"
              R"("closed_at":"2024-01-05T08:00:00.000"}],"no_data":false})");
}

} // namespace
