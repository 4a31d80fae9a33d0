#pragma once

#include "models/detail_ledger_rows.h"
#include "models/financial_statements.h"
#include "models/ledger_book_rows.h"
#include "models/subject_balance_row.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The three small-enterprise statements as one-sheet workbooks laid out like the printed forms.
// Amounts are numbers rounded to cents, line numbers integers. Each throws UserError
// "生成 Excel 失败" when the workbook cannot be encoded.
QByteArray buildBalanceSheetExcel(const QString &companyName, const BalanceSheetReport &report);
QByteArray buildIncomeStatementExcel(const QString &companyName, const IncomeStatementReport &report);
QByteArray buildCashFlowStatementExcel(const QString &companyName, const CashFlowStatementReport &report);

// "<company>_<report>_<period>.xlsx" with characters that file systems refuse replaced and blanks
// removed; an empty part becomes "企业", "报表" or "期间". Every workbook of the system is offered
// under this name.
QString suggestedExcelFileName(const QString &companyName, const QString &periodLabel, const QString &reportName);

// The subject balance table as a styled form: the rows as given, then a total over the rows that
// no other row's code extends. Amounts are numbers rounded to cents, an exact zero an empty cell.
QByteArray buildSubjectBalanceExcel(const QString &companyName, const QString &rangeLabel,
                                    const std::vector<SubjectBalanceRow> &rows);
// The two ledgers as plain sheets of text cells, the rows as given.
QByteArray buildGeneralLedgerExcel(const QString &companyName, const QString &rangeLabel,
                                   const std::vector<GeneralLedgerRow> &rows);
QByteArray buildDetailLedgerExcel(const QString &companyName, const QString &rangeLabel,
                                  const DetailLedgerRows &rows, const QString &subjectLabel);

// A sheet of text cells without any style: the rows 企业, 报表 and 期间, the extra meta rows, a
// blank row, the header and the data rows. Every value is written as text, so nothing a user
// typed is ever taken for a formula.
struct PlainExcelSheet {
    QString companyName;
    QString reportName;
    QString periodLabel;
    QString sheetName; // cut to the 31 characters a sheet name may have
    std::vector<QStringList> metaExtra;
    QStringList header;
    std::vector<QStringList> rows;
};
QByteArray encodePlainExcelSheet(const PlainExcelSheet &sheet);
