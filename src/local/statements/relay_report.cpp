/*
 * Builds the short income, balance or cash view of one month from the subject balance table. The
 * rows are first cut down to leaf codes, so that a parent and its children are not both summed,
 * and the chosen view then adds them up in one loop. The views hold only pointers into the rows,
 * which buildFinancialReport keeps alive until the view returns.
 */
#include "local/statements/relay_report.h"

#include "local/books/subject_balance_table.h"
#include "local/statements/cash_flow_rules.h"
#include "local/statements/profit_loss_rules.h"

namespace {

std::vector<ReportLine> incomeView(const std::vector<const SubjectBalanceRow *> &leaves)
{
    double revenue = 0;
    double costs = 0;
    for (const SubjectBalanceRow *row : leaves) {
        // No class type is passed, so code and name alone decide.
        switch (ProfitLossRules::plKind(row->classId, row->name)) {
        // Each kind is taken on its normal side, so an opposite entry lowers it: credits of 1000
        // and debits of 200 give revenue of 800.
        case PlKind::income: revenue += row->periodCredit - row->periodDebit; break;
        case PlKind::expense: costs += row->periodDebit - row->periodCredit; break;
        case PlKind::other: break;
        }
    }
    // No income-tax step: net profit is the total profit.
    return {{"一", "营业收入", revenue, 1, false},
            {"二", "营业成本及费用", costs, 1, false},
            {"三", "利润总额", revenue - costs, 1, true},
            {"四", "净利润", revenue - costs, 1, true}};
}

std::vector<ReportLine> balanceView(const std::vector<const SubjectBalanceRow *> &leaves)
{
    double assets = 0;
    double liabilities = 0;
    double equity = 0;
    for (const SubjectBalanceRow *row : leaves) {
        // Debit less credit, hence the subtraction for liabilities and equity: a payable with a
        // credit balance of 500 has net -500 and adds 500. A credit balance under class 1 lowers
        // the assets.
        const double net = row->closingDebit - row->closingCredit;
        // front() needs a non-empty string; an empty code gets a null character that matches no
        // class.
        const QChar kind = row->classId.isEmpty() ? QChar() : row->classId.front();
        if (kind == QLatin1Char('1'))
            assets += net;
        else if (kind == QLatin1Char('2'))
            liabilities -= net;
        else if (kind == QLatin1Char('3') || kind == QLatin1Char('4'))
            equity -= net;
    }
    // Balances on codes 5 and 6 enter none of the sums, so profit not yet carried to equity shows
    // in the last line: assets 1000, liabilities 400 and equity 500 leave 100.
    return {{"一", "资产合计", assets, 1, true},
            {"二", "负债合计", liabilities, 1, true},
            {"三", "所有者权益合计", equity, 1, true},
            {"四", "负债和所有者权益合计", liabilities + equity, 1, true},
            {"校", "平衡差（资产-权益负债）", assets - (liabilities + equity), 2, false}};
}

std::vector<ReportLine> cashView(const std::vector<const SubjectBalanceRow *> &leaves)
{
    double in = 0;
    double out = 0;
    for (const SubjectBalanceRow *row : leaves) {
        // A transfer of 300 between two cash subjects adds 300 to both inflow and outflow and
        // leaves the net unchanged.
        if (CashFlowRules::isCashSubject(row->classId, row->name)) {
            in += row->periodDebit;
            out += row->periodCredit;
        }
    }
    return {{"一", "现金流入小计", in, 1, false},
            {"二", "现金流出小计", out, 1, false},
            {"三", "现金净增加额", in - out, 1, true},
            {"注", "简化口径：库存现金/银行存款本期借贷发生额", 0, 2, false}};
}

} // namespace

QStringList expandPeriods(const QString &period)
{
    const QString trimmed = period.trimmed();
    // "2024-03-15" becomes "2024-03".
    return {trimmed.size() < 7 ? trimmed : trimmed.left(7)};
}

std::vector<ReportLine> buildFinancialReport(SqliteDatabase &db, const QString &period, const QString &taxId,
                                             FinancialReportType type)
{
    const std::vector<SubjectBalanceRow> rows = subjectBalanceSheet(db, expandPeriods(period), taxId);
    // Leaves are judged among this month's rows, so a parent code without any child row here still
    // counts.
    const QSet<QString> leafCodes = ProfitLossRules::leafBalanceClassIds(rows);
    std::vector<const SubjectBalanceRow *> leaves;
    for (const SubjectBalanceRow &row : rows)
        if (leafCodes.contains(row.classId))
            leaves.push_back(&row);
    switch (type) {
    case FinancialReportType::income: return incomeView(leaves);
    case FinancialReportType::balance: return balanceView(leaves);
    case FinancialReportType::cashFlow: return cashView(leaves);
    }
    return {};
}
