/*
 * Gathers a company's income statement, balance sheet and cash flow statement for one period into
 * the payload of a declaration. buildFromLedger normalises the period, lets resolveGranularity
 * pick month or quarter, awaits the three statements in turn and hands them to payloadOf, which
 * copies the numbered, labelled lines. requireBookFigures is a separate check on a finished
 * payload; buildFromLedger does not run it.
 */
#include "local/statements/declare_reports_builder.h"

#include "local/local_ledger.h"
#include "util/period_util.h"
#include "util/user_error.h"

#include <algorithm>

namespace {

QString granularityName(ReportGranularity granularity)
{
    switch (granularity) {
    case ReportGranularity::month: return QStringLiteral("month");
    case ReportGranularity::quarter: return QStringLiteral("quarter");
    case ReportGranularity::year: return QStringLiteral("year");
    }
    return {};
}

std::vector<DeclareReportLinePayload> numberedLines(const std::vector<IncomeStatementLine> &lines)
{
    // Rows without a positive number or with a blank label are dropped. Trimming serves the test
    // alone: the payload gets the label with its leading spaces.
    std::vector<DeclareReportLinePayload> payload;
    for (const IncomeStatementLine &line : lines)
        if (line.rowNo > 0 && !line.name.trimmed().isEmpty())
            payload.push_back({line.name, line.rowNo, line.periodAmount, line.ytdAmount});
    return payload;
}

} // namespace

ReportGranularity DeclareReportsBuilder::resolveGranularity(const CompanyItem &company, const QString &period)
{
    // The company name is searched along with the tax type, so either may carry the words; the
    // space keeps a match from forming across the two. The general taxpayer is tested first and
    // wins when both words occur.
    const QString kind = company.taxType + QLatin1Char(' ') + company.companyName;
    if (kind.contains(QStringLiteral("一般纳税")))
        return ReportGranularity::month;
    if (kind.contains(QStringLiteral("小规模")))
        return ReportGranularity::quarter;
    // Month 6 gives 6 % 3 = 0 and so quarter; month 7 gives 1 and so month.
    return PeriodUtil::monthOf(period) % 3 == 0 ? ReportGranularity::quarter : ReportGranularity::month;
}

// ledger is held by reference across the awaits and must outlive the task; the other arguments are
// copies owned by the coroutine.
QCoro::Task<DeclareReportsPayload> DeclareReportsBuilder::buildFromLedger(CompanyItem company, LocalLedger &ledger,
                                                                          QString period, QString taxId)
{
    const QString anchor = PeriodUtil::normalize(period);
    if (anchor.isEmpty())
        throw UserError(QStringLiteral("属期无效"));
    const ReportGranularity granularity = resolveGranularity(company, anchor);
    auto incomeTask = ledger.buildIncomeStatement(anchor, granularity, taxId);
    const IncomeStatementReport income = co_await incomeTask;
    auto balanceTask = ledger.buildBalanceSheet(anchor, granularity, taxId);
    const BalanceSheetReport balance = co_await balanceTask;
    auto cashTask = ledger.buildCashFlowStatement(anchor, granularity, taxId);
    const CashFlowStatementReport cashFlow = co_await cashTask;
    co_return payloadOf(granularity, anchor, income, balance, cashFlow);
}

void DeclareReportsBuilder::requireBookFigures(const DeclareReportsPayload &payload)
{
    // One amount other than exactly 0 is enough, negative ones included. Empty lists count as no
    // figures and lead to the error.
    const auto lineHasFigure = [](const DeclareReportLinePayload &line) {
        return line.periodAmount != 0 || line.ytdAmount != 0;
    };
    const auto rowHasFigure = [](const DeclareBalanceRowPayload &row) { return row.ending != 0 || row.opening != 0; };
    if (std::any_of(payload.income.begin(), payload.income.end(), lineHasFigure)
        || std::any_of(payload.cashFlow.begin(), payload.cashFlow.end(), lineHasFigure)
        || std::any_of(payload.balance.begin(), payload.balance.end(), rowHasFigure))
        return;
    throw UserError(QStringLiteral("账本暂无可用报表数据，请先录入凭证后再申报"));
}

DeclareReportsPayload DeclareReportsBuilder::payloadOf(ReportGranularity granularity, const QString &anchor,
                                                       const IncomeStatementReport &income,
                                                       const BalanceSheetReport &balance,
                                                       const CashFlowStatementReport &cashFlow)
{
    DeclareReportsPayload payload;
    payload.granularity = granularityName(granularity);
    payload.anchor = anchor;
    payload.income = numberedLines(income.lines);
    payload.cashFlow = numberedLines(cashFlow.lines);
    // A row has an asset side and a liability side, each with its own line number and label, so it
    // yields two payload rows, one or none.
    for (const BalanceSheetRow &row : balance.rows) {
        if (row.assetLineNo > 0 && !row.assetLabel.trimmed().isEmpty())
            payload.balance.push_back({QStringLiteral("asset"), row.assetLabel, row.assetLineNo, row.assetEnding, row.assetOpening});
        if (row.liabilityLineNo > 0 && !row.liabilityLabel.trimmed().isEmpty())
            payload.balance.push_back({QStringLiteral("liability"), row.liabilityLabel, row.liabilityLineNo,
                                       row.liabilityEnding, row.liabilityOpening});
    }
    return payload;
}
