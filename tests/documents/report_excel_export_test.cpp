/*
 * Checks the balance sheet, income statement and cash flow workbooks by building them, reading the
 * bytes back and comparing layout, fonts and values cell by cell, then checks the suggested file
 * names. The three forms share a look but treat a missing line number differently: the balance
 * sheet shows just the label, the cash flow statement takes the line as a section heading, and the
 * income statement writes 0 and the amounts as usual. In all three, amounts are rounded to two
 * decimals and stored as numbers.
 */
#include "documents/report_excel_export.h"

#include "support/xlsx_reader.h"
#include "util/user_error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A width as stored holds the asked number of characters plus the writer's cell padding.
void expectWidths(const XlsxReadSheet &sheet, const std::vector<double> &widths)
{
    // The list starts at column A; columns beyond its end are not checked.
    for (size_t i = 0; i < widths.size(); ++i) {
        const int column = int(i) + 1;
        // Checked first because at() throws for a missing column.
        ASSERT_TRUE(sheet.columnWidths.count(column)) << "column " << column;
        EXPECT_EQ(std::floor(sheet.columnWidths.at(column)), widths[i]) << "column " << column;
    }
}

// Without the last argument the cell must be plain, because bold is compared in either case. The
// size is passed in since titles, heads and rows differ.
void expectText(const XlsxReadSheet &sheet, const QString &ref, const QString &text, double size,
                const QString &align, bool bold = false)
{
    const auto cell = sheet.cell(ref);
    ASSERT_TRUE(cell) << ref.toStdString();
    EXPECT_FALSE(cell->isNumber) << ref.toStdString();
    EXPECT_EQ(cell->text, text) << ref.toStdString();
    EXPECT_EQ(cell->fontName, QStringLiteral("Arial")) << ref.toStdString();
    EXPECT_EQ(cell->fontSize, size) << ref.toStdString();
    EXPECT_EQ(cell->horizontal, align) << ref.toStdString();
    EXPECT_EQ(cell->vertical, QStringLiteral("center")) << ref.toStdString();
    EXPECT_EQ(cell->bold, bold) << ref.toStdString();
}

// Meant for cells in the rows of a report, where the font size is 9 throughout. The value is
// compared exactly, so it must be the rounded one: 1234.567 is expected as 1234.57.
void expectNumber(const XlsxReadSheet &sheet, const QString &ref, double value, const QString &align,
                  bool bold = false)
{
    const auto cell = sheet.cell(ref);
    ASSERT_TRUE(cell) << ref.toStdString();
    EXPECT_TRUE(cell->isNumber) << ref.toStdString();
    EXPECT_EQ(cell->number, value) << ref.toStdString();
    EXPECT_EQ(cell->fontName, QStringLiteral("Arial")) << ref.toStdString();
    EXPECT_EQ(cell->fontSize, 9) << ref.toStdString();
    EXPECT_EQ(cell->horizontal, align) << ref.toStdString();
    EXPECT_EQ(cell->bold, bold) << ref.toStdString();
}

void expectEmpty(const XlsxReadSheet &sheet, const QStringList &refs)
{
    for (const QString &ref : refs)
        EXPECT_FALSE(sheet.cell(ref)) << ref.toStdString();
}

// Four rows for four rules, which land in sheet rows 5 to 8: a heading, a line with both sides
// filled, a line without a number and a bold total. Fields not set here keep the defaults of
// BalanceSheetRow.
BalanceSheetReport balanceSheet()
{
    BalanceSheetReport report;
    report.asOfDate = QStringLiteral("2024-06-30");
    // The form prints a fixed title in A1, so this text must not turn up there.
    report.title = QStringLiteral("不读的标题");
    BalanceSheetRow heading;
    heading.assetLabel = QStringLiteral("流动资产：");
    heading.assetHeading = true;
    // Set to prove that the heading flag wins over a line number and an amount.
    heading.assetLineNo = 5;
    heading.assetEnding = 99;
    heading.liabilityLabel = QStringLiteral("流动负债：");
    heading.liabilityHeading = true;
    BalanceSheetRow cash;
    cash.assetLabel = QStringLiteral("  货币资金");
    cash.assetLineNo = 1;
    cash.assetEnding = 1234.567;
    // Zero is an amount here: D6 must hold the number 0 and not stay empty.
    cash.assetOpening = 0;
    cash.liabilityLabel = QStringLiteral("  短期借款");
    cash.liabilityLineNo = 31;
    cash.liabilityEnding = -50.004;
    cash.liabilityOpening = 10;
    BalanceSheetRow unnumbered;
    unnumbered.assetLabel = QStringLiteral("  其中：原材料");
    // The 7 is not shown: with no line number the row gives up its amounts as well.
    unnumbered.assetEnding = 7;
    BalanceSheetRow total;
    total.assetLabel = QStringLiteral("资产合计");
    total.assetLineNo = 30;
    total.assetBold = true;
    total.assetEnding = 1234.57;
    report.rows = {heading, cash, unnumbered, total};
    return report;
}

} // namespace

TEST(StatementWorkbook, BalanceSheetIsLaidOutLikeThePrintedForm)
{
    const XlsxReadSheet sheet = readFirstXlsxSheet(buildBalanceSheetExcel(QStringLiteral("某公司"), balanceSheet()));

    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("资产负债表")});
    expectWidths(sheet, {28, 6, 14, 14, 32, 6, 14, 14});
    // The title and the form number run across all eight columns; row 3 is shared out between
    // company, date and unit.
    EXPECT_EQ(sheet.merges, (QStringList{"A1:H1", "A2:H2", "A3:C3", "D3:E3", "F3:H3"}));
    expectText(sheet, "A1", QStringLiteral("资产负债表"), 16, "center");
    expectText(sheet, "A2", QStringLiteral("会小企01表"), 10, "center");
    expectText(sheet, "A3", QStringLiteral("编制单位：某公司"), 10, "left");
    expectText(sheet, "D3", QStringLiteral("2024-06-30"), 10, "left");
    expectText(sheet, "F3", QStringLiteral("单位：元"), 10, "left");
    const QStringList heads = {"资产", "行次", "期末余额", "年初余额", "负债和所有者权益", "行次", "期末余额", "年初余额"};
    for (int column = 0; column < heads.size(); ++column)
        expectText(sheet, QChar(u'A' + column) + QStringLiteral("4"), heads[column], 11, "center", true);

    // A heading shows its label in bold and no numbers, even with amounts.
    expectText(sheet, "A5", QStringLiteral("流动资产："), 9, "left", true);
    expectText(sheet, "E5", QStringLiteral("流动负债："), 9, "left", true);
    expectEmpty(sheet, {"B5", "C5", "D5", "F5", "G5", "H5"});

    expectText(sheet, "A6", QStringLiteral("  货币资金"), 9, "left");
    expectNumber(sheet, "B6", 1, "center");
    expectNumber(sheet, "C6", 1234.57, "right");
    expectNumber(sheet, "D6", 0, "right");
    expectNumber(sheet, "F6", 31, "center");
    // -50.004 is rounded to two decimals, and the sign stays in the cell.
    expectNumber(sheet, "G6", -50, "right");
    expectNumber(sheet, "H6", 10, "right");

    // A label without a line number stands alone.
    expectText(sheet, "A7", QStringLiteral("  其中：原材料"), 9, "left");
    expectEmpty(sheet, {"B7", "C7", "D7", "E7", "F7", "G7", "H7"});

    expectText(sheet, "A8", QStringLiteral("资产合计"), 9, "left", true);
    // Bold reaches the label and the amount but not the line number, which the default argument
    // checks as plain.
    expectNumber(sheet, "B8", 30, "center");
    expectNumber(sheet, "C8", 1234.57, "right", true);
    EXPECT_EQ(sheet.lastRow(), 8);
}

TEST(StatementWorkbook, IncomeStatementKeepsEveryLineNumberAndAmount)
{
    IncomeStatementReport report;
    report.title = QStringLiteral("利润表月报");
    report.periodLabel = QStringLiteral("2024年3月");
    report.secondColumnTitle = QStringLiteral("本月金额");
    // Each line holds a label, line number, year-to-date amount, second-column amount and bold.
    // The second one has the number 0 to test that such a line is not cut short.
    report.lines = {{QStringLiteral("一、营业收入"), 1, 1000.006, 200, false},
                    {QStringLiteral("  无行次的行"), 0, 3, 4, false},
                    {QStringLiteral("二、营业利润"), 21, 0, -12.345, true}};

    const XlsxReadSheet sheet = readFirstXlsxSheet(buildIncomeStatementExcel(QStringLiteral("某公司"), report));

    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("利润表月报")});
    expectWidths(sheet, {42, 8, 16, 16});
    EXPECT_EQ(sheet.merges, (QStringList{"A1:D1", "B2:C2"}));
    expectText(sheet, "A1", QStringLiteral("利润表月报"), 16, "center");
    expectText(sheet, "A2", QStringLiteral("编制单位：某公司"), 10, "left");
    expectText(sheet, "B2", QStringLiteral("2024年3月"), 10, "left");
    expectText(sheet, "D2", QStringLiteral("单位：元"), 10, "left");
    // The fourth head is the report's own secondColumnTitle.
    const QStringList heads = {"项目", "行次", "本年累计金额", "本月金额"};
    for (int column = 0; column < heads.size(); ++column)
        expectText(sheet, QChar(u'A' + column) + QStringLiteral("3"), heads[column], 13, "center", true);

    expectText(sheet, "A4", QStringLiteral("一、营业收入"), 9, "left");
    expectNumber(sheet, "B4", 1, "center");
    expectNumber(sheet, "C4", 1000.01, "right");
    expectNumber(sheet, "D4", 200, "right");
    // Line number 0 is written like any other here, and the amounts 3 and 4 stay.
    expectNumber(sheet, "B5", 0, "center");
    expectNumber(sheet, "C5", 3, "right");
    expectNumber(sheet, "D5", 4, "right");
    expectText(sheet, "A6", QStringLiteral("二、营业利润"), 9, "left", true);
    expectNumber(sheet, "B6", 21, "center");
    expectNumber(sheet, "C6", 0, "right", true);
    // The half cent goes away from zero: -12.345 becomes -12.35 and not -12.34.
    expectNumber(sheet, "D6", -12.35, "right", true);
    EXPECT_EQ(sheet.lastRow(), 6);
}

TEST(StatementWorkbook, CashFlowSectionHeadingsShowOnlyTheirLabel)
{
    CashFlowStatementReport report;
    report.title = QStringLiteral("现金流量表季报");
    report.periodLabel = QStringLiteral("2024年第2季度");
    report.secondColumnTitle = QStringLiteral("本季金额");
    // The first line has number 0, so it must come out as a heading: its amounts 5 and 6 vanish
    // and its label turns bold although the flag is false.
    report.lines = {{QStringLiteral("一、经营活动产生的现金流量："), 0, 5, 6, false},
                    {QStringLiteral("  销售产成品、商品、提供劳务收到的现金"), 1, 300.5, 0, false},
                    {QStringLiteral("  经营活动产生的现金流量净额"), 7, 300.5, 0, true}};

    const XlsxReadSheet sheet = readFirstXlsxSheet(buildCashFlowStatementExcel(QStringLiteral("某公司"), report));

    EXPECT_EQ(sheet.sheetNames, QStringList{QStringLiteral("现金流量表季报")});
    expectWidths(sheet, {48, 8, 16, 16});
    EXPECT_EQ(sheet.merges, (QStringList{"A1:D1", "A2:D2", "B3:C3"}));
    expectText(sheet, "A1", QStringLiteral("现金流量表季报"), 16, "center");
    expectText(sheet, "A2", QStringLiteral("会小企03表"), 10, "center");
    expectText(sheet, "A3", QStringLiteral("编制单位：某公司"), 10, "left");
    expectText(sheet, "B3", QStringLiteral("2024年第2季度"), 10, "left");
    expectText(sheet, "D3", QStringLiteral("单位：元"), 10, "left");
    const QStringList heads = {"项目", "行次", "本年累计金额", "本季金额"};
    for (int column = 0; column < heads.size(); ++column)
        expectText(sheet, QChar(u'A' + column) + QStringLiteral("4"), heads[column], 12, "center", true);

    expectText(sheet, "A5", QStringLiteral("一、经营活动产生的现金流量："), 9, "left", true);
    expectEmpty(sheet, {"B5", "C5", "D5"});
    expectText(sheet, "A6", QStringLiteral("  销售产成品、商品、提供劳务收到的现金"), 9, "left");
    expectNumber(sheet, "B6", 1, "center");
    expectNumber(sheet, "C6", 300.5, "right");
    expectNumber(sheet, "D6", 0, "right");
    expectText(sheet, "A7", QStringLiteral("  经营活动产生的现金流量净额"), 9, "left", true);
    // A zero on a numbered line is written, unlike the blank cells of a heading.
    expectNumber(sheet, "D7", 0, "right", true);
}

TEST(StatementWorkbook, LongTitlesNameTheSheetByTheirFirst31Characters)
{
    // 13 times 3 plus 1 is 40, so the sheet name loses the last nine characters while A1 keeps the
    // full title.
    const QString title = QStringLiteral("利润表").repeated(13) + QStringLiteral("月"); // 40 characters
    IncomeStatementReport income;
    income.title = title;
    CashFlowStatementReport cashFlow;
    cashFlow.title = title;

    for (const QByteArray &bytes : {buildIncomeStatementExcel({}, income), buildCashFlowStatementExcel({}, cashFlow)}) {
        const XlsxReadSheet sheet = readFirstXlsxSheet(bytes);
        EXPECT_EQ(sheet.sheetNames, QStringList{title.left(31)});
        EXPECT_EQ(sheet.text("A1"), title);
    }
}

TEST(StatementWorkbook, ReportsWithoutLinesGiveOnlyTheHead)
{
    // Each form ends at its column heads. The income statement has no line for a form number, so
    // its heads are in row 3 and not 4.
    EXPECT_EQ(readFirstXlsxSheet(buildBalanceSheetExcel({}, BalanceSheetReport{})).lastRow(), 4);
    EXPECT_EQ(readFirstXlsxSheet(buildIncomeStatementExcel({}, IncomeStatementReport{})).lastRow(), 3);
    EXPECT_EQ(readFirstXlsxSheet(buildCashFlowStatementExcel({}, CashFlowStatementReport{})).lastRow(), 4);
    EXPECT_EQ(readFirstXlsxSheet(buildBalanceSheetExcel({}, BalanceSheetReport{})).text("A3"),
              QStringLiteral("编制单位："));
}

TEST(StatementWorkbook, AWorkbookTheWriterRefusesFailsWithTheMessage)
{
    IncomeStatementReport report;
    report.title = QStringLiteral("利润表[月报]"); // brackets are not allowed in sheet names
    try {
        buildIncomeStatementExcel({}, report);
        // Reached only if the builder throws nothing.
        FAIL() << "expected a failure";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("生成 Excel 失败"));
    }
}

TEST(StatementWorkbook, SuggestedFileNames)
{
    // The arguments run company, period, report, but the name puts the report before the period.
    // White space is removed inside the parts too, the wide ideographic space included, and each
    // forbidden character becomes one underscore: "  A/B 公司 " gives A_B公司. A part with nothing
    // left falls back to a fixed word, as the second case shows for all three.
    const struct {
        const char *company;
        const char *period;
        const char *report;
        const char *name;
    } cases[] = {
        {"  A/B 公司 ", "2024-03", "利润表月报", "A_B公司_利润表月报_2024-03.xlsx"},
        {"", " ", "\t", "企业_报表_期间.xlsx"},
        {"某公司", "2024-06-30", "资产负债表", "某公司_资产负债表_2024-06-30.xlsx"},
        {"a\\b:c*d?e\"f<g>h|i", "2024年 第2季度", "现金流量表\u3000季报", "a_b_c_d_e_f_g_h_i_现金流量表季报_2024年第2季度.xlsx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(suggestedExcelFileName(QString::fromUtf8(c.company), QString::fromUtf8(c.period),
                                         QString::fromUtf8(c.report)),
                  QString::fromUtf8(c.name));
}
