/*
 * Turns report models into the bytes of single-sheet Excel workbooks and suggests a name for the
 * file. There are two routes. The three statements and the subject balance place styled cells at
 * fixed positions and write amounts as numbers rounded to cents. The two ledgers first build a
 * PlainExcelSheet of finished text cells and pass it to encodePlainExcelSheet(), which lays it out
 * without styles. Rows and columns count from 0, and each builder ends with finish(), which yields
 * the bytes.
 */
#include "documents/report_excel_export.h"

#include "models/subject_balance_totals.h"
#include "util/amount.h"
#include "documents/xlsx_sheet_writer.h"

#include <QRegularExpression>

namespace {

using Align = XlsxCellStyle::Align;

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
    for (int column = 0; column < heads.size(); ++column)
        sheet.writeText(row, column, heads[column], {fontSize, Align::center, true});
}

// One side of a balance-sheet row, from the given first column: label, line number, ending and
// opening balance. Headings and lines without a number show only their label.
void writeBalanceSide(XlsxSheetWriter &sheet, int row, int column, const QString &label, int lineNo, double ending,
                      double opening, bool bold, bool heading)
{
    // An empty label only skips the label cell; a row with a line number still gets its number and
    // amounts.
    if (!label.isEmpty())
        sheet.writeText(row, column, label, labelStyle(bold || heading));
    // Returning here leaves the number and amount cells unwritten, so a heading does not show
    // zeros.
    if (heading || lineNo <= 0)
        return;
    sheet.writeNumber(row, column + 1, lineNo, lineNoStyle());
    sheet.writeNumber(row, column + 2, roundedToCents(ending), amountStyle(bold));
    sheet.writeNumber(row, column + 3, roundedToCents(opening), amountStyle(bold));
}

// The year-to-date amount goes before the period amount, matching the column heads of both
// statements that use this.
void writeNumberedLine(XlsxSheetWriter &sheet, int row, const IncomeStatementLine &line)
{
    sheet.writeText(row, 0, line.name, labelStyle(line.bold));
    sheet.writeNumber(row, 1, line.rowNo, lineNoStyle());
    sheet.writeNumber(row, 2, roundedToCents(line.ytdAmount), amountStyle(line.bold));
    sheet.writeNumber(row, 3, roundedToCents(line.periodAmount), amountStyle(line.bold));
}

QString cleanedFileNamePart(const QString &text)
{
    // These characters are not allowed in Windows file names.
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|]"));
    // With Unicode properties \s also matches the full-width space common in Chinese text. "A/B
    // 公司" becomes "A_B公司".
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString part = text;
    part.replace(refused, QStringLiteral("_"));
    part.remove(blanks);
    return part.trimmed();
}

} // namespace

// The sheet is two blocks of four columns side by side, assets from column 0 and liabilities with
// equity from column 4. A change to one block's width must be carried into the merges, the heads
// and the first column given to writeBalanceSide().
QByteArray buildBalanceSheetExcel(const QString &companyName, const BalanceSheetReport &report)
{
    XlsxSheetWriter sheet(QStringLiteral("资产负债表"));
    sheet.setColumnWidths({28, 6, 14, 14, 32, 6, 14, 14});
    sheet.mergeText(0, 0, 7, QStringLiteral("资产负债表"), titleStyle);
    sheet.mergeText(1, 0, 7, QStringLiteral("会小企01表"), formStyle);
    // The three merged ranges 0 to 2, 3 to 4 and 5 to 7 fill the eight columns without
    // overlapping, as merged cells must.
    sheet.mergeText(2, 0, 2, companyText(companyName), headStyle);
    sheet.mergeText(2, 3, 4, report.asOfDate, headStyle);
    sheet.mergeText(2, 5, 7, unitText, headStyle);
    writeColumnHeads(sheet, 3,
                     {QStringLiteral("资产"), QStringLiteral("行次"), QStringLiteral("期末余额"),
                      QStringLiteral("年初余额"), QStringLiteral("负债和所有者权益"), QStringLiteral("行次"),
                      QStringLiteral("期末余额"), QStringLiteral("年初余额")},
                     11);
    // Rows 0 to 3 hold the title, the form number, the company line and the column heads.
    int row = 4;
    for (const BalanceSheetRow &line : report.rows) {
        writeBalanceSide(sheet, row, 0, line.assetLabel, line.assetLineNo, line.assetEnding, line.assetOpening,
                         line.assetBold, line.assetHeading);
        // Both sides share one sheet row, so the counter moves on only after the second.
        writeBalanceSide(sheet, row, 4, line.liabilityLabel, line.liabilityLineNo, line.liabilityEnding,
                         line.liabilityOpening, line.liabilityBold, line.liabilityHeading);
        ++row;
    }
    return sheet.finish();
}

QByteArray buildIncomeStatementExcel(const QString &companyName, const IncomeStatementReport &report)
{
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
    // This form has no form number row, so its lines start one row higher than those of the cash
    // flow statement.
    int row = 3;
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
        // Line number 0 marks a section heading here: its name is written in bold whatever
        // line.bold says, with no number or amounts. The income statement has no such case and
        // writes number and amounts for each line.
        if (line.rowNo == 0)
            sheet.writeText(row, 0, line.name, labelStyle(true));
        else
            writeNumberedLine(sheet, row, line);
        ++row;
    }
    return sheet.finish();
}

// Company "甲 公司", an empty report name and period "2024/1" give "甲公司_报表_2024_1.xlsx".
QString suggestedExcelFileName(const QString &companyName, const QString &periodLabel, const QString &reportName)
{
    const auto orDefault = [](const QString &text, const QString &fallback) {
        const QString part = cleanedFileNamePart(text);
        // The fallback is chosen after cleaning, so a text of blanks alone gets it too, while "?"
        // has become "_" and is kept.
        return part.isEmpty() ? fallback : part;
    };
    return orDefault(companyName, QStringLiteral("企业")) + u'_' + orDefault(reportName, QStringLiteral("报表")) + u'_'
        + orDefault(periodLabel, QStringLiteral("期间")) + QStringLiteral(".xlsx");
}

namespace report_excel_books {

// Sums of doubles can leave tiny remainders; a balance within this distance of zero shows on
// neither side.
constexpr double kBalanceThreshold = 0.0000001;

// An amount of the subject balance form: a number rounded to cents, or an empty cell for an exact 0.
void writeBalanceAmount(XlsxSheetWriter &sheet, int row, int column, double amount, bool bold)
{
    const XlsxCellStyle style{10, Align::right, bold};
    // The test is on the unrounded amount: 0 leaves the cell empty but styled, while 0.001 is
    // written as the number 0.
    if (amount == 0)
        sheet.writeText(row, column, QString(), style);
    else
        sheet.writeNumber(row, column, roundedToCents(amount), style);
}

void writeBalanceAmounts(XlsxSheetWriter &sheet, int row, const SubjectBalanceRow &amounts, bool bold)
{
    // The order must match ledgerAmountHeads(), because position alone ties a value to its head.
    // Index 0 lands in column 3, after level, code and name, and index 5 in column 8.
    const double values[] = {amounts.openingDebit, amounts.openingCredit, amounts.periodDebit,
                             amounts.periodCredit,  amounts.closingDebit,  amounts.closingCredit};
    for (int i = 0; i < 6; ++i)
        writeBalanceAmount(sheet, row, 3 + i, values[i], bold);
}

QString debitBalanceText(double balance)
{
    // A positive balance is a debit and a negative one a credit. 1250.5 fills the debit cell only;
    // -80 fills the credit cell only, as 80 without its sign.
    return balance > kBalanceThreshold ? twoDecimalTextOrBlank(balance) : QString();
}

QString creditBalanceText(double balance)
{
    return balance < -kBalanceThreshold ? twoDecimalTextOrBlank(-balance) : QString();
}

// 期初借方 and 期初贷方 on an opening row, 本期借方 and 本期贷方 on any other, then the balance by side.
void appendLedgerAmounts(QStringList &cells, bool opening, double debit, double credit, double balance)
{
    const QString debitText = twoDecimalTextOrBlank(debit);
    const QString creditText = twoDecimalTextOrBlank(credit);
    // Six cells are added in every case, blank where nothing applies, so later cells never slide
    // under the wrong head. An opening row with debit 100, credit 0 and balance 100 has its amount
    // in the first and fifth cells.
    cells << (opening ? debitText : QString()) << (opening ? creditText : QString())
          << (opening ? QString() : debitText) << (opening ? QString() : creditText)
          << debitBalanceText(balance) << creditBalanceText(balance);
}

// Three sheets put these heads after their own leading columns, so a change here needs the same
// change in writeBalanceAmounts() and appendLedgerAmounts().
const QStringList &ledgerAmountHeads()
{
    static const QStringList heads = {QStringLiteral("期初借方"), QStringLiteral("期初贷方"),
                                      QStringLiteral("本期借方"), QStringLiteral("本期贷方"),
                                      QStringLiteral("期末借方"), QStringLiteral("期末贷方")};
    return heads;
}

} // namespace report_excel_books

QByteArray buildSubjectBalanceExcel(const QString &companyName, const QString &rangeLabel,
                                    const std::vector<SubjectBalanceRow> &rows)
{
    XlsxSheetWriter sheet(QStringLiteral("科目余额"));
    sheet.setColumnWidths({8, 14, 28, 14, 14, 14, 14, 14, 14});
    sheet.mergeText(0, 0, 8, QStringLiteral("科目余额"), {16, Align::center, true});
    sheet.setRowHeight(0, 28);
    const XlsxCellStyle head{10, Align::left};
    sheet.mergeText(1, 0, 2, QStringLiteral("编制单位：") + companyName, head);
    sheet.mergeText(1, 3, 6, rangeLabel, head);
    sheet.mergeText(1, 7, 8, QStringLiteral("单位：元"), head);
    sheet.setRowHeight(1, 20);
    const QStringList heads = QStringList{QStringLiteral("级次"), QStringLiteral("科目编码"), QStringLiteral("科目名称")}
        + report_excel_books::ledgerAmountHeads();
    for (int column = 0; column < heads.size(); ++column)
        sheet.writeText(2, column, heads[column], {11, Align::center, true});
    sheet.setRowHeight(2, 22);

    // Rows 0 to 2 are the title, the company line and the heads. Without any subjects the total
    // row lands directly on row 3.
    int row = 3;
    for (const SubjectBalanceRow &line : rows) {
        sheet.writeNumber(row, 0, line.effectiveLevel(), {10, Align::center});
        sheet.writeText(row, 1, line.classId, {10, Align::left});
        sheet.writeText(row, 2, line.name, {10, Align::left});
        report_excel_books::writeBalanceAmounts(sheet, row, line, false);
        sheet.setRowHeight(row, 18);
        ++row;
    }
    // The empty texts give the first two cells of the total row a style of their own.
    sheet.writeText(row, 0, QString(), {10, Align::center, true});
    sheet.writeText(row, 1, QString(), {10, Align::left, true});
    sheet.writeText(row, 2, QStringLiteral("合  计"), {10, Align::left, true});
    // The total is worked out from the rows as they came in, not from the rounded cells, so it
    // need not equal the sum of the figures shown.
    report_excel_books::writeBalanceAmounts(sheet, row, subjectBalanceTotal(rows), true);
    sheet.setRowHeight(row, 20);
    return sheet.finish();
}

QByteArray buildGeneralLedgerExcel(const QString &companyName, const QString &rangeLabel,
                                   const std::vector<GeneralLedgerRow> &rows)
{
    // Header and rows start empty and are filled below; the extra lines above the header stay
    // empty for this ledger.
    PlainExcelSheet sheet{companyName, QStringLiteral("总账"), rangeLabel, QStringLiteral("总账"), {}, {}, {}};
    sheet.header = QStringList{QStringLiteral("科目编码"), QStringLiteral("科目名称"), QStringLiteral("期间"),
                               QStringLiteral("摘要")}
        + report_excel_books::ledgerAmountHeads();
    sheet.rows.reserve(rows.size());
    for (const GeneralLedgerRow &line : rows) {
        QStringList cells{line.classId, line.className, line.period, line.summary};
        // Only the opening kind moves debit and credit to the opening columns; rows of any other
        // kind use the period columns.
        report_excel_books::appendLedgerAmounts(cells, line.kind == GeneralLedgerRowKind::opening, line.debit,
                                                line.credit, line.balance);
        sheet.rows.push_back(std::move(cells));
    }
    return encodePlainExcelSheet(sheet);
}

QByteArray buildDetailLedgerExcel(const QString &companyName, const QString &rangeLabel,
                                  const DetailLedgerRows &rows, const QString &subjectLabel)
{
    PlainExcelSheet sheet{companyName, QStringLiteral("明细账"), rangeLabel, QStringLiteral("明细账"),
                          {{QStringLiteral("科目"), subjectLabel}}, {}, {}};
    sheet.header = QStringList{QStringLiteral("日期"), QStringLiteral("凭证号"), QStringLiteral("摘要")}
        + report_excel_books::ledgerAmountHeads();
    sheet.rows.reserve(rows.size());
    for (const DetailLedgerRow &line : rows) {
        // Rows that are not entries keep blank date and voucher cells instead of dropping them, so
        // the summary and amounts stay in their columns.
        const bool entry = line.kind == DetailLedgerRowKind::entry;
        QStringList cells{entry ? line.date : QString(), entry ? line.voucherNo : QString(), line.resume};
        report_excel_books::appendLedgerAmounts(cells, line.kind == DetailLedgerRowKind::opening, line.debit,
                                                line.credit, line.balance);
        sheet.rows.push_back(std::move(cells));
    }
    return encodePlainExcelSheet(sheet);
}

// Three fixed lines come first, then the extra lines, a blank row, the header and the data. With
// no extra line the header is on row 4 and data starts on row 5; with one, as in the detail
// ledger, they are on rows 5 and 6.
QByteArray encodePlainExcelSheet(const PlainExcelSheet &sheet)
{
    XlsxSheetWriter writer(XlsxSheetWriter::sheetNameFrom(sheet.sheetName));
    int row = 0;
    // The counter is captured by reference, so the order of the calls below is the order of the
    // rows. A short list leaves the rest of its row unwritten.
    const auto writeRow = [&](const QStringList &cells) {
        for (int column = 0; column < cells.size(); ++column)
            writer.writePlainText(row, column, cells[column]);
        ++row;
    };
    writeRow({QStringLiteral("企业"), sheet.companyName});
    writeRow({QStringLiteral("报表"), sheet.reportName});
    writeRow({QStringLiteral("期间"), sheet.periodLabel});
    for (const QStringList &meta : sheet.metaExtra)
        writeRow(meta);
    // One empty cell stands for the blank row that separates the lines about the report from the
    // table.
    writeRow({QString()});
    writeRow(sheet.header);
    for (const QStringList &cells : sheet.rows)
        writeRow(cells);
    return writer.finish();
}
