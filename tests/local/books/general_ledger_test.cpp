/*
 * Checks the general ledger sheet, which lists the accounts one after another, each with an
 * opening row and then a month total and a year-to-date total for every month asked for. The tests
 * book vouchers and opening balances into a temporary ledger, fetch the whole sheet and pick out
 * the rows of one code. Unlike the detail ledger, it shows no single lines and does give totals
 * for months without bookings.
 */
#include "local/books/general_ledger.h"

#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

namespace {

using GeneralKind = GeneralLedgerRowKind;

// The rows of one code as (kind, period, debit, credit, balance).
struct GeneralPrinted {
    GeneralKind kind;
    QString period;
    double debit, credit, balance;
    bool operator==(const GeneralPrinted &) const = default;
};

// The rows of one code keep their order from the sheet, so the comparison also covers the order of
// months.
std::vector<GeneralPrinted> rowsOf(const std::vector<GeneralLedgerRow> &rows, const QString &code)
{
    std::vector<GeneralPrinted> printed;
    for (const GeneralLedgerRow &row : rows)
        if (row.classId == code)
            printed.push_back({row.kind, row.period, row.debit, row.credit, row.balance});
    return printed;
}

void PrintTo(const GeneralPrinted &p, std::ostream *os)
{
    *os << int(p.kind) << " " << p.period.toStdString() << " " << p.debit << "/" << p.credit << " = " << p.balance;
}

} // namespace

class GeneralLedgerTest : public TempLedgerTest {
protected:
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        books = std::make_unique<LedgerFixture>(*db);
    }

    std::vector<GeneralLedgerRow> ledger(const QStringList &periods)
    {
        // Passes the tax id of the same books that the vouchers were entered in.
        return generalLedgerSheet(*db, periods, books->taxId());
    }

    std::unique_ptr<LedgerFixture> books;
};

TEST_F(GeneralLedgerTest, NothingToShow)
{
    EXPECT_TRUE(ledger({}).empty());
    // No code is asked for here, so with nothing booked there is no account to show, even though
    // months are given.
    EXPECT_TRUE(ledger({"2024-01", "2024-02"}).empty());
}

// The opening debit is 1000 from 2023 plus the opening balance of 500, and the credit is 10 + 20,
// which leaves 1470. The year total holds neither the 1000 nor the 500: March shows 0/30 and April
// 30 + 40 = 70. The months are asked for out of order and come back sorted.
TEST_F(GeneralLedgerTest, MonthTotalsYearToDateAndRunningBalance)
{
    books->voucher("2023-06", "去年", {dr("1001", "库存现金", "1000"), cr("3001", "实收资本", "1000")});
    books->voucher("2024-01", "一月", {dr("6602", "管理费用", "10"), cr("1001", "库存现金", "10")});
    books->voucher("2024-02", "二月", {dr("6602", "管理费用", "20"), cr("1001", "库存现金", "20")});
    books->voucher("2024-04", "四月", {dr("6602", "管理费用", "40"), cr("1001", "库存现金", "40")});
    books->opening("1001", "库存现金", 500, 0, "2024-01");

    // The range starts in March: the opening holds every earlier line of all years plus the
    // applicable opening balance; the year to date of March still counts January and February.
    const auto rows = ledger({"2024-04", "2024-03", "2024-05"});
    EXPECT_EQ(rowsOf(rows, "1001"), (std::vector<GeneralPrinted>{
                                        {GeneralKind::opening, "", 1500, 30, 1470},
                                        {GeneralKind::periodTotal, "2024-03", 0, 0, 1470},
                                        {GeneralKind::yearTotal, "2024-03", 0, 30, 1470},
                                        {GeneralKind::periodTotal, "2024-04", 0, 40, 1430},
                                        {GeneralKind::yearTotal, "2024-04", 0, 70, 1430},
                                        {GeneralKind::periodTotal, "2024-05", 0, 0, 1430},
                                        {GeneralKind::yearTotal, "2024-05", 0, 70, 1430},
                                    }));
    const GeneralLedgerRow &opening = rows.front();
    EXPECT_EQ(opening.classId, "1001");
    EXPECT_EQ(opening.summary, "期初余额");
    EXPECT_EQ(rows[1].summary, "本期合计");
    EXPECT_EQ(rows[2].summary, "本年合计");
    // Stops before the range begins: 10 + 20, without April's 40.
    EXPECT_EQ(rowsOf(rows, "6602").front(), (GeneralPrinted{GeneralKind::opening, "", 30, 0, 30}));
}

// Amounts in powers of ten show which months went into a sum: 111 is January, November and
// December of 2024. The new year restarts its total at 1000 while the balance goes on to 1111, and
// the empty February repeats both.
TEST_F(GeneralLedgerTest, YearToDateRestartsWithTheNewYear)
{
    books->voucher("2024-01", "一月", {dr("1122", "应收账款", "1"), cr("5001", "主营业务收入", "1")});
    books->voucher("2024-11", "十一月", {dr("1122", "应收账款", "10"), cr("5001", "主营业务收入", "10")});
    books->voucher("2024-12", "十二月", {dr("1122", "应收账款", "100"), cr("5001", "主营业务收入", "100")});
    books->voucher("2025-01", "一月", {dr("1122", "应收账款", "1000"), cr("5001", "主营业务收入", "1000")});
    const auto rows = rowsOf(ledger({"2024-11", "2024-12", "2025-01", "2025-02"}), "1122");
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[2], (GeneralPrinted{GeneralKind::yearTotal, "2024-11", 11, 0, 11}));
    EXPECT_EQ(rows[4], (GeneralPrinted{GeneralKind::yearTotal, "2024-12", 111, 0, 111}));
    EXPECT_EQ(rows[6], (GeneralPrinted{GeneralKind::yearTotal, "2025-01", 1000, 0, 1111}));
    EXPECT_EQ(rows[8], (GeneralPrinted{GeneralKind::yearTotal, "2025-02", 1000, 0, 1111}));
}

TEST_F(GeneralLedgerTest, OpeningBalanceAloneAndRollUp)
{
    books->opening("1002", "银行存款", 500, 0, "2024-01");
    // The child's 30 also counts in its parent, taking 1002 from 500 to 530. The blank code merely
    // balances the voucher.
    books->voucher("2024-02", "收款", {dr("1002001", "银行存款-工行", "30"), cr("  ", "空科目", "30")});
    const auto rows = ledger({"2024-02"});
    EXPECT_EQ(rowsOf(rows, "1002"), (std::vector<GeneralPrinted>{{GeneralKind::opening, "", 500, 0, 500},
                                                          {GeneralKind::periodTotal, "2024-02", 30, 0, 530},
                                                          {GeneralKind::yearTotal, "2024-02", 30, 0, 530}}));
    EXPECT_EQ(rows.size(), 6u); // 1002 and 1002001; the blank code is left out
    // The parent fills the first three rows, so the child's opening row is the fourth.
    EXPECT_EQ(rows[3].classId, "1002001");
    EXPECT_EQ(rows[3].level, 2);
    EXPECT_EQ(rows[3].className, "银行存款-工行");
}

// A level of 0 means none was given, and 1002001 then yields 2 from the code itself. A stored
// level of 4 wins even though the code suggests otherwise.
TEST(GeneralLedgerRow, EffectiveLevelFallsBackToTheCode)
{
    EXPECT_EQ((GeneralLedgerRow{.classId = "1002001", .level = 0}).effectiveLevel(), 2);
    EXPECT_EQ((GeneralLedgerRow{.classId = "1002001", .level = 4}).effectiveLevel(), 4);
}
