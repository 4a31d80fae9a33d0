/*
 * Builds account-book workbooks from hand-made rows, reads the bytes back and compares the cells,
 * so the builders are judged by the finished file. Two layouts are covered. The subject balance is
 * a styled form with real numbers, merged cells and a total row, while the general and detail
 * ledgers are plain sheets where amounts are texts with two decimals. The fixture keeps no state:
 * its helpers are static, and row numbers count from 1 as in the sheet.
 */
#include "documents/report_excel_export.h"

#include "support/xlsx_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

class BooksWorkbookTest : public ::testing::Test {
protected:
    // The amounts come in the order of columns D to I: opening debit and credit, period debit and
    // credit, closing debit and credit.
    static SubjectBalanceRow balanceRow(const QString &code, const QString &name, int level,
                                        std::array<double, 6> amounts)
    {
        return {code, name, level, amounts[0], amounts[1], amounts[2], amounts[3], amounts[4], amounts[5]};
    }

    static QString at(const QString &column, int row) { return column + QString::number(row); }

    // The six amount cells D to I of a row: a number where expected, else no value.
    static void expectAmounts(const XlsxReadSheet &sheet, int row, const std::array<std::optional<double>, 6> &expected,
                              bool bold)
    {
        const QString columns = QStringLiteral("DEFGHI");
        for (int i = 0; i < 6; ++i) {
            const QString ref = at(columns.at(i), row);
            const auto cell = sheet.cell(ref);
            // An empty expectation means the cell must be missing, which is not the same as a cell
            // holding 0. The continue also keeps the code below from reading an empty optional.
            if (!expected[i]) {
                EXPECT_FALSE(cell) << ref.toStdString();
                continue;
            }
            // Ends this helper when the cell is missing, since the next lines dereference it. The
            // test that called the helper goes on.
            ASSERT_TRUE(cell) << ref.toStdString();
            EXPECT_TRUE(cell->isNumber) << ref.toStdString();
            EXPECT_DOUBLE_EQ(cell->number, *expected[i]) << ref.toStdString();
            EXPECT_EQ(cell->fontSize, 10) << ref.toStdString();
            EXPECT_EQ(cell->horizontal, QStringLiteral("right")) << ref.toStdString();
            EXPECT_EQ(cell->bold, bold) << ref.toStdString();
        }
    }

    // Every cell of the plain sheet is text.
    static void expectOnlyText(const XlsxReadSheet &sheet)
    {
        for (const auto &[ref, cell] : sheet.cells)
            EXPECT_FALSE(cell.isNumber) << ref.toStdString();
    }

    // Reads the row from column A on. Columns are named by one letter counted up from A, so 26
    // columns is the limit.
    static QStringList rowTexts(const XlsxReadSheet &sheet, int row, int columns)
    {
        QStringList texts;
        for (int column = 0; column < columns; ++column)
            texts << sheet.text(at(QString(QChar(u'A' + column)), row));
        return texts;
    }
};

TEST_F(BooksWorkbookTest, SubjectBalanceIsAStyledFormWithItsTotalRow)
{
    const std::vector<SubjectBalanceRow> rows = {
        balanceRow(QStringLiteral("1002"), QStringLiteral("银行存款"), 1, {100, 0, 1234.567, 0, 1334.57, 0}),
        balanceRow(QStringLiteral("100201"), QStringLiteral("工行"), 2, {100, 0, 1234.567, 0, 1334.57, 0}),
        balanceRow(QStringLiteral("2001"), QStringLiteral("短期借款"), 1, {0, 0, 0, 5000, 0, 5000}),
    };
    const XlsxReadSheet sheet =
        readFirstXlsxSheet(buildSubjectBalanceExcel(QStringLiteral("某公司"), QStringLiteral("2024-01 至 2024-03"), rows));

    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("科目余额")});
    const double widths[] = {8, 14, 28, 14, 14, 14, 14, 14, 14};
    // Columns are keyed from 1. Rounding down removes the fraction the writer adds for cell
    // padding, so only whole character widths are compared.
    for (int column = 1; column <= 9; ++column)
        EXPECT_EQ(std::floor(sheet.columnWidths.at(column)), widths[column - 1]) << column;
    // Title, company line and heads take rows 1 to 3, the three accounts rows 4 to 6 at height 18,
    // and the total row 7.
    EXPECT_EQ(sheet.rowHeights, (std::map<int, double>{{1, 28}, {2, 20}, {3, 22}, {4, 18}, {5, 18}, {6, 18}, {7, 20}}));
    EXPECT_EQ(sheet.merges, (QStringList{QStringLiteral("A1:I1"), QStringLiteral("A2:C2"), QStringLiteral("D2:G2"),
                                         QStringLiteral("H2:I2")}));

    EXPECT_EQ(sheet.text("A1"), QStringLiteral("科目余额"));
    EXPECT_EQ(sheet.cell("A1")->fontSize, 16);
    EXPECT_TRUE(sheet.cell("A1")->bold);
    EXPECT_EQ(sheet.cell("A1")->horizontal, QStringLiteral("center"));
    EXPECT_EQ(sheet.text("A2"), QStringLiteral("编制单位：某公司"));
    EXPECT_EQ(sheet.text("D2"), QStringLiteral("2024-01 至 2024-03"));
    EXPECT_EQ(sheet.text("H2"), QStringLiteral("单位：元"));
    EXPECT_EQ(sheet.cell("H2")->horizontal, QStringLiteral("left"));
    EXPECT_EQ(rowTexts(sheet, 3, 9),
              (QStringList{QStringLiteral("级次"), QStringLiteral("科目编码"), QStringLiteral("科目名称"),
                           QStringLiteral("期初借方"), QStringLiteral("期初贷方"), QStringLiteral("本期借方"),
                           QStringLiteral("本期贷方"), QStringLiteral("期末借方"), QStringLiteral("期末贷方")}));
    EXPECT_EQ(sheet.cell("C3")->fontSize, 11);
    EXPECT_TRUE(sheet.cell("C3")->bold);

    EXPECT_TRUE(sheet.cell("A5")->isNumber);
    EXPECT_EQ(sheet.cell("A5")->number, 2);
    EXPECT_EQ(sheet.cell("A5")->horizontal, QStringLiteral("center"));
    EXPECT_EQ(sheet.text("B5"), QStringLiteral("100201")); // a code stays text, leading zeros and all
    EXPECT_EQ(sheet.text("C5"), QStringLiteral("工行"));
    EXPECT_EQ(sheet.cell("C5")->fontName, QStringLiteral("Arial"));
    EXPECT_EQ(sheet.cell("C5")->vertical, QStringLiteral("center"));
    expectAmounts(sheet, 5, {100, std::nullopt, 1234.57, std::nullopt, 1334.57, std::nullopt}, false);

    // 1002 is the parent of 100201 and stays out of the total.
    EXPECT_EQ(sheet.text("C7"), QStringLiteral("合  计"));
    EXPECT_TRUE(sheet.cell("C7")->bold);
    // Only 100201 and 2001 are added: the opening debit is 100 + 0 = 100, where counting 1002 as
    // well would give 200, and the closing credit is 0 + 5000 = 5000.
    expectAmounts(sheet, 7, {100, std::nullopt, 1234.57, 5000, 1334.57, 5000}, true);
    EXPECT_EQ(sheet.lastRow(), 7);
}

TEST_F(BooksWorkbookTest, SubjectBalanceTotalsLevelsAndZeros)
{
    using Amounts = std::array<std::optional<double>, 6>;
    const std::optional<double> none;
    // A code is left out of the total when a longer code starts with it, so the first case gives
    // 100 + 200 = 300 and the second 70, not 140. In the third case levels 0 and 7 are replaced by
    // 1 for the four digits of 1001 and by 2 for the seven of 2221001, while 5602010203 keeps its
    // valid 3 despite its ten digits.
    const struct {
        const char *name;
        std::vector<SubjectBalanceRow> rows;
        std::vector<int> levels; // column A of each data row
        Amounts total;
    } cases[] = {
        {"a parent with two children of two more digits",
         {balanceRow("1002", "银行存款", 1, {300, 0, 0, 0, 300, 0}), balanceRow("100201", "工行", 2, {100, 0, 0, 0, 100, 0}),
          balanceRow("100202", "农行", 2, {200, 0, 0, 0, 200, 0})},
         {1, 2, 2},
         {300, none, none, none, 300, none}},
        {"a child of one more digit still makes a parent",
         {balanceRow("1002", "银行存款", 1, {0, 0, 70, 0, 70, 0}), balanceRow("10021", "工行", 2, {0, 0, 70, 0, 70, 0})},
         {1, 2},
         {none, none, 70, none, 70, none}},
        {"levels outside 1 to 5 are taken from the code",
         {balanceRow("1001", "", 0, {1, 0, 0, 0, 0, 0}), balanceRow("5602010203", "", 3, {0, 2, 0, 0, 0, 0}),
          balanceRow("2221001", "", 7, {0, 0, 4, 0, 0, 0})},
         {1, 3, 2},
         {1, 2, 4, none, none, none}},
        {"exactly zero is empty, -0.004 is the number 0",
         {balanceRow("1001", "", 1, {0, 0, -0.004, 0, 0, 0})},
         {1},
         {none, none, 0, none, none, none}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const XlsxReadSheet sheet = readFirstXlsxSheet(buildSubjectBalanceExcel({}, {}, c.rows));
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(sheet.cell(at("A", 4 + int(i)))->number, c.levels[i]) << i;
        expectAmounts(sheet, 4 + int(c.rows.size()), c.total, true);
    }
    // The zero case's data row: an empty cell for 0, the number 0 for -0.004.
    const XlsxReadSheet zeros = readFirstXlsxSheet(buildSubjectBalanceExcel({}, {}, cases[3].rows));
    expectAmounts(zeros, 4, cases[3].total, false);
}

TEST_F(BooksWorkbookTest, GeneralLedgerIsAPlainSheetOfTexts)
{
    auto row = [](GeneralLedgerRowKind kind, const char *summary, double debit, double credit, double balance,
                  const char *period) {
        GeneralLedgerRow line;
        line.classId = QStringLiteral("1002");
        line.className = QStringLiteral("银行存款");
        line.kind = kind;
        line.summary = QString::fromUtf8(summary);
        line.debit = debit;
        line.credit = credit;
        line.balance = balance;
        line.period = QString::fromUtf8(period);
        return line;
    };
    const std::vector<GeneralLedgerRow> rows = {
        row(GeneralLedgerRowKind::opening, "期初余额", 80, 30, 50, ""),
        row(GeneralLedgerRowKind::periodTotal, "本期合计", 0, 100, -50, "2024-01"),
        row(GeneralLedgerRowKind::yearTotal, "=1+1", 1234.5, 0, 0.00000005, "2024-01"),
    };
    const XlsxReadSheet sheet =
        readFirstXlsxSheet(buildGeneralLedgerExcel(QStringLiteral("某公司"), QStringLiteral("2024-01"), rows));

    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("总账")});
    EXPECT_TRUE(sheet.merges.isEmpty());
    EXPECT_TRUE(sheet.columnWidths.empty());
    EXPECT_TRUE(sheet.rowHeights.empty());
    expectOnlyText(sheet);
    EXPECT_EQ(rowTexts(sheet, 1, 2), (QStringList{QStringLiteral("企业"), QStringLiteral("某公司")}));
    EXPECT_EQ(rowTexts(sheet, 2, 2), (QStringList{QStringLiteral("报表"), QStringLiteral("总账")}));
    EXPECT_EQ(rowTexts(sheet, 3, 2), (QStringList{QStringLiteral("期间"), QStringLiteral("2024-01")}));
    // Row 4 is blank and parts the head lines from the column heads. A null QString equals an
    // empty one, so ten default strings stand for ten empty texts.
    EXPECT_EQ(rowTexts(sheet, 4, 10), QStringList(10));
    EXPECT_EQ(rowTexts(sheet, 5, 10),
              (QStringList{QStringLiteral("科目编码"), QStringLiteral("科目名称"), QStringLiteral("期间"),
                           QStringLiteral("摘要"), QStringLiteral("期初借方"), QStringLiteral("期初贷方"),
                           QStringLiteral("本期借方"), QStringLiteral("本期贷方"), QStringLiteral("期末借方"),
                           QStringLiteral("期末贷方")}));
    // An opening row puts its debit and credit in the opening columns, not in the period's. The
    // balance of 50 is above zero and goes to the closing debit.
    EXPECT_EQ(rowTexts(sheet, 6, 10),
              (QStringList{"1002", "银行存款", "", "期初余额", "80.00", "30.00", "", "", "50.00", ""}));
    // The sign of the balance picks the closing column: -50 is written without its sign as 50.00
    // under credit. Debit 0 stays an empty text.
    EXPECT_EQ(rowTexts(sheet, 7, 10), (QStringList{"1002", "银行存款", "2024-01", "本期合计", "", "", "", "100.00", "", "50.00"}));
    // A summary that begins like a formula has to stay the text that was given. The balance of
    // 0.00000005 counts as zero, so both closing cells are empty.
    EXPECT_EQ(rowTexts(sheet, 8, 10), (QStringList{"1002", "银行存款", "2024-01", "=1+1", "", "", "1234.50", "", "", ""}));
    EXPECT_EQ(sheet.lastRow(), 8);
}

TEST_F(BooksWorkbookTest, DetailLedgerHasTheSubjectRowAndEntriesWithTheirVouchers)
{
    // Every row gets a date and a voucher number, the opening and total rows too, so the test can
    // see that the sheet shows them for entries only.
    auto row = [](DetailLedgerRowKind kind, const char *resume, double debit, double credit, double balance) {
        DetailLedgerRow line;
        line.kind = kind;
        line.date = QStringLiteral("2024-02-15");
        line.voucherNo = QStringLiteral("记-3");
        line.resume = QString::fromUtf8(resume);
        line.debit = debit;
        line.credit = credit;
        line.balance = balance;
        return line;
    };
    const std::vector<DetailLedgerRow> rows = {
        row(DetailLedgerRowKind::opening, "期初余额", 10, 0, 10),
        row(DetailLedgerRowKind::entry, "[100201] 收款", 0, 60, -50),
        row(DetailLedgerRowKind::periodTotal, "本期合计", 0, 60, -50),
    };
    const QString label = QStringLiteral(" 1002 银行存款  ");
    const XlsxReadSheet sheet =
        readFirstXlsxSheet(buildDetailLedgerExcel(QStringLiteral("某公司"), QStringLiteral("2024-02"), DetailLedgerRows(rows), label));

    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("明细账")});
    expectOnlyText(sheet);
    EXPECT_EQ(rowTexts(sheet, 2, 2), (QStringList{QStringLiteral("报表"), QStringLiteral("明细账")}));
    // The label keeps its outer spaces. This extra line pushes the column heads to row 6, one
    // lower than in the general ledger.
    EXPECT_EQ(rowTexts(sheet, 4, 2), (QStringList{QStringLiteral("科目"), label}));
    EXPECT_EQ(rowTexts(sheet, 6, 3), (QStringList{QStringLiteral("日期"), QStringLiteral("凭证号"), QStringLiteral("摘要")}));
    EXPECT_EQ(rowTexts(sheet, 7, 9), (QStringList{"", "", "期初余额", "10.00", "", "", "", "10.00", ""}));
    EXPECT_EQ(rowTexts(sheet, 8, 9), (QStringList{"2024-02-15", "记-3", "[100201] 收款", "", "", "", "60.00", "", "50.00"}));
    EXPECT_EQ(rowTexts(sheet, 9, 9), (QStringList{"", "", "本期合计", "", "", "", "60.00", "", "50.00"}));
}

TEST_F(BooksWorkbookTest, EmptyListsGiveTheHeadOnly)
{
    const XlsxReadSheet balance = readFirstXlsxSheet(buildSubjectBalanceExcel({}, {}, {}));
    EXPECT_EQ(balance.text("C4"), QStringLiteral("合  计"));
    // The braces give six empty expectations: a total over no rows leaves its amount cells out and
    // does not show 0.
    expectAmounts(balance, 4, {}, true);
    EXPECT_EQ(balance.lastRow(), 4);
    EXPECT_EQ(readFirstXlsxSheet(buildGeneralLedgerExcel({}, {}, {})).lastRow(), 5);
    EXPECT_EQ(readFirstXlsxSheet(buildDetailLedgerExcel({}, {}, {}, {})).lastRow(), 6);
}

TEST_F(BooksWorkbookTest, APlainSheetNameIsCutTo31Characters)
{
    // Three characters 13 times plus one make 40, above the 31 that Excel allows for a sheet name.
    const QString name = QStringLiteral("明细账").repeated(13) + QStringLiteral("一"); // 40 characters
    PlainExcelSheet plain{QStringLiteral("某公司"), QStringLiteral("明细账"), QStringLiteral("2024-01"), name,
                          {{QStringLiteral("科目"), QStringLiteral("1002")}, {QStringLiteral("备注"), QString()}},
                          {QStringLiteral("日期")}, {{QStringLiteral("2024-01-15")}}};
    const XlsxReadSheet sheet = readFirstXlsxSheet(encodePlainExcelSheet(plain));
    EXPECT_EQ(sheet.sheetNames, QStringList{name.left(31)});
    // The two extra lines take rows 4 and 5, and the one with no value still shows its label. The
    // heads follow in row 7 and the data in row 8.
    EXPECT_EQ(sheet.text("A5"), QStringLiteral("备注"));
    EXPECT_EQ(sheet.text("A7"), QStringLiteral("日期"));
    EXPECT_EQ(sheet.text("A8"), QStringLiteral("2024-01-15"));
}
