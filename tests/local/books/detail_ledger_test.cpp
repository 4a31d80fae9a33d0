/*
 * Checks the ledger of one account code: an opening row, the dated lines, and a month total and
 * year-to-date total after the lines of a month, with a balance that runs through them all. Debits
 * raise the balance and credits lower it, so a credit balance is negative. Most tests book
 * vouchers into a temporary ledger, ask for a code and some months, and compare the rows in a
 * flattened form. The last two need no database: they test the row container and the balance label
 * by themselves.
 */
#include "local/books/detail_ledger.h"

#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

namespace {

using Kind = DetailLedgerRowKind;

// Leaves out the date, voucher number and voucher id, which the tests check on the original rows
// where they matter. The doubles are compared exactly, which works here because the amounts are
// whole numbers.
struct Printed {
    Kind kind;
    QString resume;
    double debit, credit, balance;
    QString period;
    bool operator==(const Printed &) const = default;
};

// Keeps the order of the rows, so comparing two results also checks the sorting and where the
// totals stand.
std::vector<Printed> printed(const DetailLedgerRows &rows)
{
    std::vector<Printed> result;
    for (const DetailLedgerRow &row : rows)
        result.push_back({row.kind, row.resume, row.debit, row.credit, row.balance, row.period});
    return result;
}

// GoogleTest finds this through the namespace of Printed, so it has to stay beside the struct.
// Without it a failed comparison would not show readable rows. The kind appears as its number.
void PrintTo(const Printed &p, std::ostream *os)
{
    *os << int(p.kind) << " " << p.resume.toStdString() << " " << p.debit << "/" << p.credit << " = " << p.balance
        << " " << p.period.toStdString();
}

} // namespace

class DetailLedgerTest : public TempLedgerTest {
protected:
    // The base set-up has to come first, because the books are built on *db.
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        books = std::make_unique<LedgerFixture>(*db);
    }

    // Supplies the tax id of the fixture's books, so that vouchers and queries refer to the same
    // taxpayer.
    DetailLedgerRows ledger(const QString &code, const QStringList &periods)
    {
        return detailLedger(*db, code, periods, books->taxId());
    }

    std::unique_ptr<LedgerFixture> books;
};

// A blank code or an empty list of months gives no rows, but a code without any bookings still
// gets an opening row and one pair of totals, all zero. Those totals carry 2024-02, which is both
// the first month given and the latest.
TEST_F(DetailLedgerTest, NothingAskedOrNothingBooked)
{
    EXPECT_TRUE(ledger(" ", {"2024-01"}).empty());
    EXPECT_TRUE(ledger("1001", {}).empty());
    EXPECT_EQ(printed(ledger("1001", {"2024-02", "2024-01"})),
              (std::vector<Printed>{{Kind::opening, "期初余额", 0, 0, 0, ""},
                                    {Kind::periodTotal, "本期合计", 0, 0, 0, "2024-02"},
                                    {Kind::yearTotal, "本年合计", 0, 0, 0, "2024-02"}}));
}

// The opening row keeps both sides, 300 debit and 100 credit, for a balance of 200. March then
// runs 200 + 70 = 270, + 5 = 275, + 50 = 325, and the year total adds January: 300 + 125 = 425
// debit. A line's own text, such as 契税, replaces the voucher's, and a line of a child code is
// prefixed with that code.
TEST_F(DetailLedgerTest, LinesOfTheCodeAndItsChildrenInDateOrder)
{
    books->voucher("2024-01", "期初前", {dr("1601", "固定资产", "300"), cr("1601", "固定资产", "100"), cr("3001", "实收资本", "200")});
    books->voucher("2024-03", "购入设备", {dr("1601001", "固定资产-设备", "50", "设备款"), cr("1002", "银行存款", "50")},
                   LedgerFixture::State::live, "2024-03-20");
    books->voucher("2024-03", "购入房屋", {dr("1601", "固定资产", "70"), dr("1601", "固定资产", "5", "契税"), cr("1002", "银行存款", "75")},
                   LedgerFixture::State::live, "2024-03-02");
    // 16010 begins with 1601 and would be counted as a child, as 10020 is under 1002 further down.
    // It stays out because its voucher is voided.
    books->voucher("2024-03", "他码", {dr("16010", "别的", "1"), cr("1002", "银行存款", "1")}, LedgerFixture::State::voided);

    const auto rows = ledger("1601", {"2024-03"});
    EXPECT_EQ(printed(rows), (std::vector<Printed>{
                                 {Kind::opening, "期初余额", 300, 100, 200, ""},
                                 {Kind::entry, "购入房屋", 70, 0, 270, "2024-03"},
                                 {Kind::entry, "契税", 5, 0, 275, "2024-03"},
                                 {Kind::entry, "[1601001] 设备款", 50, 0, 325, "2024-03"},
                                 {Kind::periodTotal, "本期合计", 125, 0, 325, "2024-03"},
                                 {Kind::yearTotal, "本年合计", 425, 100, 325, "2024-03"},
                             }));
    EXPECT_EQ(rows[1].date, "2024-03-02");
    // Numbers follow the order of booking within the month, not the date: the house was booked
    // second in March but is dated first.
    EXPECT_EQ(rows[1].voucherNo, "记-2");
    EXPECT_TRUE(rows[1].voucherId.has_value());
    // Opening and total rows come from no voucher, so their id is empty.
    EXPECT_FALSE(rows[0].voucherId.has_value());
    EXPECT_EQ(rows[0].balanceLabel(), "借 200.00");

    // A line number beyond 32 bits still sorts after the smaller ones of its voucher.
    db->execute("UPDATE local_voucher_entries SET line_no = 3 WHERE class_id = '1601' AND amount = '70'");
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1 and put 契税 before the line numbered
    // 3, which would change the running balances.
    db->execute("UPDATE local_voucher_entries SET line_no = 4294967297 WHERE resume = '契税'");
    EXPECT_EQ(printed(ledger("1601", {"2024-03"})), printed(rows));
}

// The opening of 50 is the opening balance of 40 plus March's 10. November's year total is 10 + 20
// = 30, while its balance is -50 - 20 = -70, so the two rows must be summed from different
// starting points. In January the year total starts again at 40 and the balance runs on to -140.
TEST_F(DetailLedgerTest, YearToDateAcrossTheTurnOfTheYear)
{
    books->opening("2202", "应付账款", 0, 40, "2024-01");
    books->voucher("2024-03", "三月", {dr("5401", "成本", "10"), cr("2202", "应付账款", "10")});
    books->voucher("2024-11", "十一月", {dr("5401", "成本", "20"), cr("2202", "应付账款", "20")});
    books->voucher("2024-12", "十二月", {dr("5401", "成本", "30"), cr("2202", "应付账款", "30")});
    books->voucher("2025-01", "一月", {dr("5401", "成本", "40"), cr("2202", "应付账款", "40")});

    auto rows = printed(ledger("2202", {"2024-11", "2024-12", "2025-01", "2025-02"}));
    // One opening row and three rows for each of the three months with lines. 2025-02 has none and
    // adds no totals.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], (Printed{Kind::opening, "期初余额", 0, 50, -50, ""}));
    EXPECT_EQ(rows[3], (Printed{Kind::yearTotal, "本年合计", 0, 30, -70, "2024-11"})); // opening balances stay out
    EXPECT_EQ(rows[6], (Printed{Kind::yearTotal, "本年合计", 0, 60, -100, "2024-12"}));
    EXPECT_EQ(rows[9], (Printed{Kind::yearTotal, "本年合计", 0, 40, -140, "2025-01"}));

    // Lines only in the new year: its totals are the only ones, counting that year alone.
    rows = printed(ledger("2202", {"2025-01", "2025-02"}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], (Printed{Kind::yearTotal, "本年合计", 0, 40, -140, "2025-01"}));
}

// Lines are found through the code index; a code with a blank before it still belongs to the
// code it begins with once trimmed, and a code of other characters is found all the same.
TEST_F(DetailLedgerTest, CodesWithBlanksBeforeThemAndCodesBeyondAscii)
{
    books->voucher("2024-03", "空格", {dr(" 1002001", "银行存款-甲", "10"), cr("5001", "收入", "10")}, LedgerFixture::State::live,
                   "2024-03-01");
    books->voucher("2024-03", "全角空格", {dr(QStringLiteral("\u30001002002"), "银行存款-乙", "20"), cr("5001", "收入", "20")},
                   LedgerFixture::State::live, "2024-03-02");
    // 1003 is a neighbouring code and 21002 merely contains 1002, so neither belongs to it. 10020
    // does, because belonging is decided by how the code begins, not by a fixed length of the
    // child part.
    books->voucher("2024-03", "相邻码", {dr("1003", "别的", "7"), dr("21002", "含而不始", "8"), cr("10020", "银行存款-丙", "15")},
                   LedgerFixture::State::live, "2024-03-03");
    books->voucher("2024-03", "他家", {dr("1002", "银行存款", "99"), cr("5001", "收入", "99")}, LedgerFixture::State::voided,
                   "2024-03-04");
    books->voucher("2024-02", "中文码", {dr(QStringLiteral("科目甲01"), "甲一", "4"), dr(QStringLiteral(" 科目甲02"), "甲二", "6"),
                                         cr(QStringLiteral("科目乙"), "乙", "10")});

    // The blank and the full-width blank U+3000 are gone from the bracketed codes as well. The
    // balance runs 10, 30, 15; the voided 99 would show at once in the totals.
    EXPECT_EQ(printed(ledger("1002", {"2024-03"})),
              (std::vector<Printed>{
                  {Kind::opening, "期初余额", 0, 0, 0, ""},
                  {Kind::entry, "[1002001] 空格", 10, 0, 10, "2024-03"},
                  {Kind::entry, "[1002002] 全角空格", 20, 0, 30, "2024-03"},
                  {Kind::entry, "[10020] 相邻码", 0, 15, 15, "2024-03"},
                  {Kind::periodTotal, "本期合计", 30, 15, 15, "2024-03"},
                  {Kind::yearTotal, "本年合计", 30, 15, 15, "2024-03"},
              }));
    // Both lines come from one voucher and keep their order within it. 科目乙 shares two characters
    // with the code asked for but is another account, so its credit of 10 does not bring the
    // balance back to 0.
    EXPECT_EQ(printed(ledger(QStringLiteral("科目甲"), {"2024-02"})),
              (std::vector<Printed>{
                  {Kind::opening, "期初余额", 0, 0, 0, ""},
                  {Kind::entry, QStringLiteral("[科目甲01] 中文码"), 4, 0, 4, "2024-02"},
                  {Kind::entry, QStringLiteral("[科目甲02] 中文码"), 6, 0, 10, "2024-02"},
                  {Kind::periodTotal, "本期合计", 10, 0, 10, "2024-02"},
                  {Kind::yearTotal, "本年合计", 10, 0, 10, "2024-02"},
              }));
}

// A voucher dated outside its month puts its month's lines apart: each run of a month gets its
// totals, and every line keeps its place, voucher and balance.
TEST_F(DetailLedgerTest, ALineDatedOutsideItsMonthOpensItsMonthAgain)
{
    books->voucher("2024-03", "三月", {dr("1002", "银行存款", "10"), cr("5001", "收入", "10")}, LedgerFixture::State::live,
                   "2024-03-05");
    books->voucher("2024-03", "三月记四月日", {dr("1002", "银行存款", "20"), cr("5001", "收入", "20")},
                   LedgerFixture::State::live, "2024-04-01");
    books->voucher("2024-04", "四月记三月日", {dr("5001", "收入", "5"), cr("1002", "银行存款", "5")},
                   LedgerFixture::State::live, "2024-03-31");

    // Sorting by date gives 03-05, 03-31, 04-01, which are lines of March, April and March again.
    // The second run of March totals just its own 20, while the year total carries on over all
    // runs: 10, then 10/5, then 30/5.
    const DetailLedgerRows rows = ledger("1002", {"2024-03", "2024-04"});
    EXPECT_EQ(printed(rows), (std::vector<Printed>{
                                 {Kind::opening, "期初余额", 0, 0, 0, ""},
                                 {Kind::entry, "三月", 10, 0, 10, "2024-03"},
                                 {Kind::periodTotal, "本期合计", 10, 0, 10, "2024-03"},
                                 {Kind::yearTotal, "本年合计", 10, 0, 10, "2024-03"},
                                 {Kind::entry, "四月记三月日", 0, 5, 5, "2024-04"},
                                 {Kind::periodTotal, "本期合计", 0, 5, 5, "2024-04"},
                                 {Kind::yearTotal, "本年合计", 10, 5, 5, "2024-04"},
                                 {Kind::entry, "三月记四月日", 20, 0, 25, "2024-03"},
                                 {Kind::periodTotal, "本期合计", 20, 0, 25, "2024-03"},
                                 {Kind::yearTotal, "本年合计", 30, 5, 25, "2024-03"},
                             }));
    EXPECT_EQ(rows[1].voucherNo, "记-1");
    // Numbering starts afresh in each month, so this is April's first voucher. It has the same
    // number as row 1, and the id is what tells the two apart.
    EXPECT_EQ(rows[4].voucherNo, "记-1");
    EXPECT_EQ(rows[4].date, "2024-03-31");
    EXPECT_EQ(rows[7].voucherNo, "记-2");
    EXPECT_NE(rows[4].voucherId, rows[1].voucherId);
    EXPECT_EQ(rows[9].voucherNo, "");
    EXPECT_FALSE(rows[9].voucherId.has_value());
}

// The lines are moved within the book's own storage to make room for the opening and totals rows:
// a month of more lines than that room must come out whole and in order.
TEST_F(DetailLedgerTest, AMonthOfManyLinesKeepsEveryLineInItsPlace)
{
    for (int day = 1; day <= 7; ++day) {
        const QString amount = QString::number(day * 10);
        // The day is padded to two digits, giving 2024-05-03 and not 2024-05-3.
        books->voucher("2024-05", QStringLiteral("五月%1").arg(day), {dr("1002", "银行存款", amount), cr("5001", "收入", amount)},
                       LedgerFixture::State::live, QStringLiteral("2024-05-%1").arg(day, 2, 10, QLatin1Char('0')));
    }
    books->voucher("2024-06", "六月", {dr("5001", "收入", "5"), cr("1002", "银行存款", "5")});

    std::vector<Printed> expected = {{Kind::opening, "期初余额", 0, 0, 0, ""}};
    // The expected balance is added up separately from the ledger: 10, 30, 60 and so on to 280,
    // before June's credit of 5 leaves 275.
    double balance = 0;
    for (int day = 1; day <= 7; ++day) {
        balance += day * 10;
        expected.push_back({Kind::entry, QStringLiteral("五月%1").arg(day), double(day * 10), 0, balance, "2024-05"});
    }
    expected.push_back({Kind::periodTotal, "本期合计", 280, 0, 280, "2024-05"});
    expected.push_back({Kind::yearTotal, "本年合计", 280, 0, 280, "2024-05"});
    expected.push_back({Kind::entry, "六月", 0, 5, 275, "2024-06"});
    expected.push_back({Kind::periodTotal, "本期合计", 0, 5, 275, "2024-06"});
    expected.push_back({Kind::yearTotal, "本年合计", 280, 5, 275, "2024-06"});
    EXPECT_EQ(printed(ledger("1002", {"2024-05", "2024-06"})), expected);
}

// Rows made elsewhere are handed back as given, whatever their kind holds.
TEST(DetailLedgerRows, HandBackTheRowsTheyWereGiven)
{
    // The rows are deliberately irregular: an opening with a voucher number but no id, and two
    // entries that share date, number and text but have the ids 7 and 0. Rebuilding a row from its
    // kind or its number would lose such differences.
    const std::vector<DetailLedgerRow> given = {
        {Kind::opening, {}, QStringLiteral("记-3"), QStringLiteral("期初余额"), 10, 0, 10, std::nullopt, {}},
        {Kind::entry, QStringLiteral("2024-02-15"), QStringLiteral("收-12"), QStringLiteral("[100201] 收款"), 0, 60, -50, 7,
         QStringLiteral("2024-02")},
        {Kind::entry, QStringLiteral("2024-02-15"), QStringLiteral("收-12"), QStringLiteral("[100201] 收款"), 5, 0, -45, 0,
         QStringLiteral("2024-02")},
        {Kind::yearTotal, {}, {}, QStringLiteral("本年合计"), 5, 60, -45, std::nullopt, QStringLiteral("2024-02")},
    };
    const DetailLedgerRows rows(given);
    ASSERT_EQ(rows.size(), given.size());
    std::vector<DetailLedgerRow> back(rows.begin(), rows.end());
    EXPECT_EQ(back, given);
    // Id 0 is a value and must not turn into the empty id that stands for no voucher.
    EXPECT_EQ(rows[2].voucherId, std::optional<qint64>(0));
}

// The side is told by the word, 借 for debit and 贷 for credit, so the amount is shown without a
// sign and with two decimals. Zero is 平 with no amount.
TEST(DetailLedgerRow, BalanceLabels)
{
    EXPECT_EQ((DetailLedgerRow{.balance = 0}).balanceLabel(), "平");
    EXPECT_EQ((DetailLedgerRow{.balance = 1234.5}).balanceLabel(), "借 1234.50");
    EXPECT_EQ((DetailLedgerRow{.balance = -50}).balanceLabel(), "贷 50.00");
}
