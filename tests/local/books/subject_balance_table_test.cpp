/*
 * Posts small vouchers and opening balances to a temporary ledger and checks the balance sheet
 * computed for a list of months. What lies before the first month becomes the opening, the listed
 * months give the movement, and the two are netted into a closing on one side. Sums also roll up
 * from detailed codes into their parent codes. Names and levels come from the voucher lines, the
 * chart, or the length of the code.
 */
#include "local/books/subject_balance_table.h"

#include "support/ledger_fixture.h"
#include "support/temp_ledger.h"

#include <gtest/gtest.h>

class SubjectBalanceTableTest : public TempLedgerTest {
protected:
    // Keep the base SetUp first: the fixture is built on *db.
    void SetUp() override
    {
        TempLedgerTest::SetUp();
        books = std::make_unique<LedgerFixture>(*db);
    }

    std::vector<SubjectBalanceRow> table(const QStringList &periods)
    {
        return subjectBalanceSheet(*db, periods, books->taxId());
    }

    // The pointer leads into the vector passed in, so that vector must outlive it. Tests that call
    // this on a temporary table copy the row or compare it within the same statement.
    static const SubjectBalanceRow *find(const std::vector<SubjectBalanceRow> &rows, const QString &code)
    {
        for (const SubjectBalanceRow &row : rows)
            if (row.classId == code)
                return &row;
        return nullptr;
    }

    std::unique_ptr<LedgerFixture> books;
};

TEST_F(SubjectBalanceTableTest, NothingToShow)
{
    // No months at all and a month in an empty ledger both give an empty sheet, not an error.
    EXPECT_TRUE(table({}).empty());
    EXPECT_TRUE(table({"2024-03"}).empty());
}

TEST_F(SubjectBalanceTableTest, OpeningMovementAndClosingBySide)
{
    // This voucher lies before the earliest listed month, so it appears as opening and not as
    // movement.
    books->voucher("2023-12", "期初前", {dr("1002", "银行存款", "100"), cr("3001", "实收资本", "100")});
    books->voucher("2024-03", "付款", {dr("2202", "应付账款", "150"), cr("1002", "银行存款", "150")});
    books->voucher("2024-05", "以后", {dr("6602", "管理费用", "9"), cr("1001", "库存现金", "9")});
    books->voucher("2024-03", "作废", {dr("1002", "银行存款", "5"), cr("3001", "实收资本", "5")}, LedgerFixture::State::voided);
    // An unaudited voucher counts like an audited one, and its amount is read with the thousands
    // comma.
    books->voucher("2024-03", "未审核", {dr("1122", "应收账款", "1,000.50"), cr("5001", "主营业务收入", "1000.5")});

    // The months are passed out of order on purpose: the opening must stop before 2024-01, the
    // earliest, not before the first in the list.
    const auto rows = table({"2024-03", "2024-01", "2024-02"});
    QStringList codes;
    for (const SubjectBalanceRow &row : rows)
        codes << row.classId;
    EXPECT_EQ(codes, (QStringList{"1002", "1122", "2202", "3001", "5001"})); // nothing after the range

    const SubjectBalanceRow *bank = find(rows, "1002");
    // The six amounts are opening, period and closing, each as debit then credit. Debit 100 less
    // credit 150 is -50, shown as 50 on the credit side. The voided 5 appears nowhere.
    EXPECT_EQ(*bank, (SubjectBalanceRow{"1002", "银行存款", 1, 100, 0, 0, 150, 0, 50}));
    const SubjectBalanceRow *capital = find(rows, "3001");
    EXPECT_EQ(*capital, (SubjectBalanceRow{"3001", "实收资本", 1, 0, 100, 0, 0, 0, 100}));
    const SubjectBalanceRow *payable = find(rows, "2202");
    EXPECT_EQ(*payable, (SubjectBalanceRow{"2202", "应付账款", 1, 0, 0, 150, 0, 150, 0}));
    EXPECT_DOUBLE_EQ(find(rows, "1122")->periodDebit, 1000.5);
}

TEST_F(SubjectBalanceTableTest, MonthsLeftOutOfTheRangeCountNowhere)
{
    books->voucher("2024-01", "一月", {dr("1001", "库存现金", "10"), cr("3001", "实收资本", "10")});
    books->voucher("2024-02", "二月", {dr("1001", "库存现金", "20"), cr("3001", "实收资本", "20")});
    books->voucher("2024-03", "三月", {dr("1001", "库存现金", "40"), cr("3001", "实收资本", "40")});
    // January's 10 and March's 40 make 50. February's 20 is neither movement nor opening, so
    // closing is also 50 and not 70.
    const SubjectBalanceRow cash = *find(table({"2024-03", "2024-01"}), "1001");
    EXPECT_DOUBLE_EQ(cash.periodDebit, 50);
    EXPECT_DOUBLE_EQ(cash.closingDebit, 50);
    EXPECT_DOUBLE_EQ(cash.openingDebit, 0);
}

TEST_F(SubjectBalanceTableTest, OpeningBalancesApplyFromTheirMonth)
{
    books->opening("1002", "银行存款-基本户", 500, 0, "2024-01");
    // A later opening takes the place of the earlier one and is not added to it. From 2024-06 the
    // bank opens with 800 - 100 = 700, not 1200.
    books->opening("1002", "银行存款-基本户", 800, 100, "2024-06");
    books->opening("2202", "", 0, 70, "2024-01");
    struct Case {
        QString first;
        double bankOpening; // net; 0 means no row at all
        bool hasRow;
    };
    // The cases stand before the first opening, between the two, in the month of the second, and
    // after it, where it still applies.
    for (const Case &c : {Case{"2023-12", 0, false}, Case{"2024-03", 500, true}, Case{"2024-06", 700, true},
                          Case{"2024-09", 700, true}}) {
        const auto rows = table({c.first});
        const SubjectBalanceRow *bank = find(rows, "1002");
        ASSERT_EQ(bank != nullptr, c.hasRow) << c.first.toStdString();
        if (!bank)
            continue;
        EXPECT_DOUBLE_EQ(bank->openingDebit, c.bankOpening);
        EXPECT_DOUBLE_EQ(bank->closingDebit, c.bankOpening);
        EXPECT_EQ(bank->name, "银行存款-基本户");
    }
    const SubjectBalanceRow payable = *find(table({"2024-03"}), "2202");
    EXPECT_DOUBLE_EQ(payable.openingCredit, 70);
    EXPECT_DOUBLE_EQ(payable.closingCredit, 70);

    // Debit 100 opening with a credit movement of 150 closes on the credit side.
    books->opening("1122", "应收账款", 100, 0, "2024-01");
    books->voucher("2024-03", "收款", {dr("1002", "银行存款", "150"), cr("1122", "应收账款", "150")});
    EXPECT_EQ(*find(table({"2024-03"}), "1122"), (SubjectBalanceRow{"1122", "应收账款", 1, 100, 0, 0, 150, 0, 50}));
}

TEST_F(SubjectBalanceTableTest, RollUpIntoParentCodesWithChartLevelsAndNames)
{
    // Nothing is posted to 1002 itself, yet it gets a row with its child's 320. It has no name, as
    // neither a line nor a chart supplies one.
    books->voucher("2024-03", "购入", {dr("1601001", "", "300"), dr("1601", "固定资产", "20"), cr("1002001", "银行存款-工行", "320")});

    // Without a chart: names from the lines, levels from the code lengths.
    auto rows = table({"2024-03"});
    QStringList codes;
    for (const SubjectBalanceRow &row : rows)
        codes << row.classId;
    EXPECT_EQ(codes, (QStringList{"1002", "1002001", "1601", "1601001"}));
    EXPECT_EQ(*find(rows, "1002"), (SubjectBalanceRow{"1002", "", 1, 0, 0, 0, 320, 0, 320}));
    EXPECT_EQ(find(rows, "1002001")->level, 2);
    EXPECT_EQ(*find(rows, "1601"), (SubjectBalanceRow{"1601", "固定资产", 1, 0, 0, 320, 0, 320, 0})); // own plus child
    EXPECT_EQ(find(rows, "1601001")->name, "");

    // With a chart: its levels and display names, the line's own name first.
    books->subject("1601", 1, {"固定资产"});
    books->subject("1601001", 2, {"固定资产", "设备"});
    books->subject("1002", 1, {"银行存款"});
    // Level 3 differs on purpose from the 2 that the seven characters would give, to show that the
    // chart's level wins.
    books->subject("1002001", 3, {"银行存款", "工行"});
    rows = table({"2024-03"});
    EXPECT_EQ(find(rows, "1002")->name, "银行存款");
    EXPECT_EQ(find(rows, "1601001")->name, "固定资产-设备");
    EXPECT_EQ(find(rows, "1002001")->name, "银行存款-工行");
    EXPECT_EQ(find(rows, "1002001")->level, 3);

    // A leaf four levels down carries its sums into every ancestor, not only the nearest one.
    books->voucher("2024-03", "外币户", {dr("1002001001001", "美元户", "50"), cr("1601001", "", "50")});
    rows = table({"2024-03"});
    for (const char *code : {"1002001001001", "1002001001", "1002001", "1002"}) {
        // Stops the test if a parent row is absent, before the next line dereferences it.
        ASSERT_TRUE(find(rows, code)) << code;
        EXPECT_DOUBLE_EQ(find(rows, code)->periodDebit, 50) << code;
    }
    // The earlier credit of 320 less the new debit of 50 leaves 270, the same in both ancestors
    // because all of it was posted beneath 1002001.
    EXPECT_DOUBLE_EQ(find(rows, "1002")->closingCredit, 270);
    EXPECT_DOUBLE_EQ(find(rows, "1002001")->closingCredit, 270);
}

TEST_F(SubjectBalanceTableTest, NameIsTheEarliestVoucherThatCarriesOne)
{
    books->voucher("2024-01", "早", {dr("1122", "应收账款-甲", "1"), cr("5001", "", "1")});
    books->voucher("2024-02", "晚", {dr("1122", "应收账款-乙", "1"), cr("5001", "主营业务收入", "1")});
    // This voucher's 收入 loses to the name entered just before it in the same month. For 5001 the
    // January line has no name and is passed over.
    books->voucher("2024-02", "更晚", {dr("1122", "", "1"), cr("5001", "收入", "1")});
    const auto rows = table({"2024-01", "2024-02"});
    EXPECT_EQ(find(rows, "1122")->name, "应收账款-甲");
    EXPECT_EQ(find(rows, "5001")->name, "主营业务收入");
}

TEST(SubjectBalanceRow, Levels)
{
    // After trimming, up to 4 characters are level 1, up to 7 level 2, up to 10 level 3, up to 13
    // level 4, and longer codes level 5. So 10021, with 5, is already level 2.
    const std::vector<std::pair<QString, int>> cases{{"", 1}, {"1002", 1}, {" 1002 ", 1}, {"10021", 2}, {"1002001", 2},
                                                     {"10020010", 3}, {"1002001001", 3}, {"1002001001001", 4},
                                                     {"10020010010010", 5}};
    for (const auto &[code, level] : cases) {
        EXPECT_EQ(SubjectBalanceRow::inferSubjectLevel(code), level) << code.toStdString();
        // A stored level of 0 means none was given, so the length decides; the 3 below is kept
        // although 1002 would infer 1.
        EXPECT_EQ((SubjectBalanceRow{.classId = code, .level = 0}).effectiveLevel(), level);
    }
    EXPECT_EQ((SubjectBalanceRow{.classId = "1002", .level = 3}).effectiveLevel(), 3);
}
