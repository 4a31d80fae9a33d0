#pragma once

#include "models/financial_statements.h"

#include <QByteArray>
#include <QString>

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
