#pragma once

#include "models/company_item.h"
#include "models/declare_reports_payload.h"
#include "models/financial_statements.h"
#include "util/report_granularity.h"

#include <QCoroTask>
#include <QString>

class LocalLedger;

// Turns the three statements of a company and period into the statements payload of a declaration.
class DeclareReportsBuilder {
public:
    // Monthly for a general taxpayer, quarterly for a small-scale one; otherwise quarterly at a
    // quarter's end and monthly in between. Never year.
    static ReportGranularity resolveGranularity(const CompanyItem &company, const QString &period);

    // Builds the income statement, the balance sheet and the cash flow statement one after the other.
    // Fails with "属期无效" when the period does not normalise; passes on any error of the statements.
    static QCoro::Task<DeclareReportsPayload> buildFromLedger(CompanyItem company, LocalLedger &ledger, QString period,
                                                              QString taxId);

    // Fails with "账本暂无可用报表数据，请先录入凭证后再申报" when every amount of the three statements is
    // zero: books with nothing entered would be declared as all zeros.
    static void requireBookFigures(const DeclareReportsPayload &payload);

    // The numbered lines of the three statements, labels exactly as printed.
    static DeclareReportsPayload payloadOf(ReportGranularity granularity, const QString &anchor,
                                           const IncomeStatementReport &income, const BalanceSheetReport &balance,
                                           const CashFlowStatementReport &cashFlow);
};
