/*
 * Lays out three financial statements as single-sheet XLSX workbooks and suggests a file name for
 * them. Each builder creates the sheet, sets column widths, writes title, header and column heads,
 * then one sheet row per report line, and returns the bytes from finish as its last step. Amounts
 * pass through roundedToCents on the way into a cell, and shared helpers keep labels, line numbers
 * and amounts in the same style across the statements.
 */
#include "util/report_excel_export.h"

#include "util/amount.h"
#include "util/xlsx_sheet_writer.h"

#include <QRegularExpression>

namespace {

using Align = XlsxCellStyle::Align;

// The fields are font size, alignment and a bold flag, which is left at its default here.
const XlsxCellStyle titleStyle{16, Align::center};
const XlsxCellStyle formStyle{10, Align::center};
const XlsxCellStyle headStyle{10, Align::left};

XlsxCellStyle labelStyle(bool bold)
{
    return {9, Align::left, bold};
}

XlsxCellStyle lineNoStyle()
{
    return {9, Align::center};
}

XlsxCellStyle amountStyle(bool bold)
{
    return {9, Align::right, bold};
}

QString companyText(const QString &companyName)
{
    return QStringLiteral("编制单位：") + companyName;
}

const QString unitText = QStringLiteral("单位：元");

void writeColumnHeads(XlsxSheetWriter &sheet, int row, const QStringList &heads, double fontSize)
{
    // Heads fill the columns from 0 in list order, so that order must match the columns the row
    // writers use.
    for (int column = 0; column < heads.size(); ++column)
        sheet.writeText(row, column, heads[column], {fontSize, Align::center, true});
}

// One side of a balance-sheet row, from the given first column: label, line number, ending and
// opening balance. Headings and lines without a number show only their label.
void writeBalanceSide(XlsxSheetWriter &sheet, int row, int column, const QString &label, int lineNo, double ending,
                      double opening, bool bold, bool heading)
{
    // An empty label leaves its cell unwritten. A heading is bold even when its own bold flag is
    // off.
    if (!label.isEmpty())
        sheet.writeText(row, column, label, labelStyle(bold || heading));
    if (heading || lineNo <= 0)
        return;
    sheet.writeNumber(row, column + 1, lineNo, lineNoStyle());
    sheet.writeNumber(row, column + 2, roundedToCents(ending), amountStyle(bold));
    sheet.writeNumber(row, column + 3, roundedToCents(opening), amountStyle(bold));
}

// The year-to-date amount goes before the period amount, matching the heads both callers write:
// 本年累计金额, then the report's own second column title.
void writeNumberedLine(XlsxSheetWriter &sheet, int row, const IncomeStatementLine &line)
{
    sheet.writeText(row, 0, line.name, labelStyle(line.bold));
    sheet.writeNumber(row, 1, line.rowNo, lineNoStyle());
    sheet.writeNumber(row, 2, roundedToCents(line.ytdAmount), amountStyle(line.bold));
    sheet.writeNumber(row, 3, roundedToCents(line.periodAmount), amountStyle(line.bold));
}

QString cleanedFileNamePart(const QString &text)
{
    // These characters are refused in Windows file names; each becomes an underscore.
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|]"));
    // The Unicode option makes \s cover blanks such as the full-width space U+3000. "A/B C" comes
    // out as "A_BC".
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString part = text;
    part.replace(refused, QStringLiteral("_"));
    part.remove(blanks);
    return part.trimmed();
}

} // namespace

QByteArray buildBalanceSheetExcel(const QString &companyName, const BalanceSheetReport &report)
{
    XlsxSheetWriter sheet(QStringLiteral("资产负债表"));
    // Eight columns, four for assets and four for liabilities and equity; each side has label,
    // line number, ending and opening balance.
    sheet.setColumnWidths({28, 6, 14, 14, 32, 6, 14, 14});
    sheet.mergeText(0, 0, 7, QStringLiteral("资产负债表"), titleStyle);
    sheet.mergeText(1, 0, 7, QStringLiteral("会小企01表"), formStyle);
    // The three spans of this row, 0 to 2, 3 to 4 and 5 to 7, cover the eight columns without
    // overlapping.
    sheet.mergeText(2, 0, 2, companyText(companyName), headStyle);
    sheet.mergeText(2, 3, 4, report.asOfDate, headStyle);
    sheet.mergeText(2, 5, 7, unitText, headStyle);
    writeColumnHeads(sheet, 3,
                     {QStringLiteral("资产"), QStringLiteral("行次"), QStringLiteral("期末余额"),
                      QStringLiteral("年初余额"), QStringLiteral("负债和所有者权益"), QStringLiteral("行次"),
                      QStringLiteral("期末余额"), QStringLiteral("年初余额")},
                     11);
    int row = 4;
    // Both sides of a report line share one sheet row, assets from column 0 and liabilities from
    // column 4, so the row advances only after both are written.
    for (const BalanceSheetRow &line : report.rows) {
        writeBalanceSide(sheet, row, 0, line.assetLabel, line.assetLineNo, line.assetEnding, line.assetOpening,
                         line.assetBold, line.assetHeading);
        writeBalanceSide(sheet, row, 4, line.liabilityLabel, line.liabilityLineNo, line.liabilityEnding,
                         line.liabilityOpening, line.liabilityBold, line.liabilityHeading);
        ++row;
    }
    return sheet.finish();
}

QByteArray buildIncomeStatementExcel(const QString &companyName, const IncomeStatementReport &report)
{
    // Excel limits the length and characters of sheet names, so the report's title goes through
    // sheetNameFrom before it is used as one.
    XlsxSheetWriter sheet(XlsxSheetWriter::sheetNameFrom(report.title));
    sheet.setColumnWidths({42, 8, 16, 16});
    sheet.mergeText(0, 0, 3, report.title, titleStyle);
    sheet.writeText(1, 0, companyText(companyName), headStyle);
    sheet.mergeText(1, 1, 2, report.periodLabel, headStyle);
    sheet.writeText(1, 3, unitText, headStyle);
    writeColumnHeads(sheet, 2,
                     {QStringLiteral("项目"), QStringLiteral("行次"), QStringLiteral("本年累计金额"),
                      report.secondColumnTitle},
                     13);
    // The heads are in row 2, so lines start at 3. This sheet has no form-number row, which puts
    // them one row higher than in the other two.
    int row = 3;
    // Every line gets its number and amounts here; a rowNo of 0 is not treated as a heading,
    // unlike in the cash flow statement.
    for (const IncomeStatementLine &line : report.lines)
        writeNumberedLine(sheet, row++, line);
    return sheet.finish();
}

QByteArray buildCashFlowStatementExcel(const QString &companyName, const CashFlowStatementReport &report)
{
    XlsxSheetWriter sheet(XlsxSheetWriter::sheetNameFrom(report.title));
    sheet.setColumnWidths({48, 8, 16, 16});
    sheet.mergeText(0, 0, 3, report.title, titleStyle);
    sheet.mergeText(1, 0, 3, QStringLiteral("会小企03表"), formStyle);
    sheet.writeText(2, 0, companyText(companyName), headStyle);
    sheet.mergeText(2, 1, 2, report.periodLabel, headStyle);
    sheet.writeText(2, 3, unitText, headStyle);
    writeColumnHeads(sheet, 3,
                     {QStringLiteral("项目"), QStringLiteral("行次"), QStringLiteral("本年累计金额"),
                      report.secondColumnTitle},
                     12);
    int row = 4;
    for (const IncomeStatementLine &line : report.lines) {
        // Row number 0 marks a line that shows only its name, in bold whatever its own flag says,
        // with the number and amount cells left unwritten.
        if (line.rowNo == 0)
            sheet.writeText(row, 0, line.name, labelStyle(true));
        else
            writeNumberedLine(sheet, row, line);
        ++row;
    }
    return sheet.finish();
}

QString suggestedExcelFileName(const QString &companyName, const QString &periodLabel, const QString &reportName)
{
    // The fallback is chosen after cleaning, so a name made only of blanks also gets the default.
    // A name of just "?" becomes "_" and is kept.
    const auto orDefault = [](const QString &text, const QString &fallback) {
        const QString part = cleanedFileNamePart(text);
        return part.isEmpty() ? fallback : part;
    };
    // The report name comes before the period here, although the parameters are in the other
    // order: 甲公司, 2024-03 and 利润表 give 甲公司_利润表_2024-03.xlsx.
    return orDefault(companyName, QStringLiteral("企业")) + u'_' + orDefault(reportName, QStringLiteral("报表")) + u'_'
        + orDefault(periodLabel, QStringLiteral("期间")) + QStringLiteral(".xlsx");
}
