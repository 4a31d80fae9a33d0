/*
 * Supplies a check with the books of one company and month, and shapes its answer. Month reads go
 * through a MonthReads, either the caller's or one owned here, and each result is also pinned in a
 * shared list so that references handed out stay valid. Revenue and cost come from the income
 * statement first, and from voucher lines when the statement shows nothing. Copies share the
 * pinned results and the open items, so a composite check can vary the arguments without repeating
 * those reads.
 */
#include "agent/checks/check_context.h"

#include "local/bank_flows/bank_flow_records.h"
#include "agent/checks/check_routines.h"
#include "local/invoices/invoice_register.h"
#include "local/reads/month_reads.h"
#include "local/statements/statement_period.h"
#include "util/agent_answer_text.h"
#include "util/period_util.h"

#include <cmath>

// _ownReads is declared before _reads and so is set when _reads takes its raw pointer; the members
// must keep that order. A caller's MonthReads is not owned and, like the database, must outlive
// the context and its copies.
LedgerCheckContext::LedgerCheckContext(SqliteDatabase &db, QString question, CompanyItem company, QString period,
                                       QJsonObject args, MonthReads *reads)
    : _db(&db), _question(std::move(question)), _company(std::move(company)), _period(std::move(period)),
      _args(std::move(args)), _ownReads(reads ? nullptr : std::make_shared<MonthReads>()),
      _reads(reads ? reads : _ownReads.get()), _held(std::make_shared<std::vector<std::shared_ptr<const void>>>()),
      _openItems(std::make_shared<std::optional<std::vector<OpenItem>>>())
{
}

LedgerCheckContext LedgerCheckContext::withArgs(QJsonObject args) const
{
    // The copy shares _held, _openItems and any own MonthReads through shared pointers, so what
    // one context loads also serves the other.
    LedgerCheckContext other = *this;
    other._args = std::move(args);
    return other;
}

const MonthVouchers &LedgerCheckContext::vouchers(const QString &period) const
{
    return held(_reads->vouchers(*_db, taxId(), period));
}

const std::vector<SubjectBalanceRow> &LedgerCheckContext::balances(const QString &period) const
{
    return held(_reads->balances(*_db, taxId(), {period}));
}

const IncomeStatementReport &LedgerCheckContext::incomeStatement(const QString &period, ReportGranularity granularity) const
{
    return held(_reads->incomeStatement(*_db, taxId(), period, granularity));
}

const BalanceSheetReport &LedgerCheckContext::balanceSheet(const QString &period, ReportGranularity granularity) const
{
    return held(_reads->balanceSheet(*_db, taxId(), period, granularity));
}

const CashFlowStatementReport &LedgerCheckContext::cashFlowStatement(const QString &period, ReportGranularity granularity) const
{
    return held(_reads->cashFlowStatement(*_db, taxId(), period, granularity));
}

LedgerCheckContext::RevenueAndCost LedgerCheckContext::periodRevCostFromVouchers(const QString &period) const
{
    RevenueAndCost out;
    for (const MonthVoucher &voucher : vouchers(period)) {
        for (const MonthVoucherLine &line : voucher.entries) {
            // A debit on a revenue subject, such as the month-end transfer to profit, is not
            // subtracted. A sale credited with 1000 and later transferred out still gives 1000
            // instead of 0.
            if (line.classSide == 1 && CheckRoutines::isRevenueCredit(line))
                out.rev += CheckRoutines::entryAmt(line);
            else if (line.classSide == 0 && CheckRoutines::isCogsDebit(line))
                out.cost += CheckRoutines::entryAmt(line);
        }
    }
    return out;
}

namespace {

LedgerCheckContext::RevenueAndCost statedRevCostOf(const std::vector<IncomeStatementLine> &monthLines)
{
    return {CheckRoutines::lineAmount(monthLines, {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")}),
            CheckRoutines::lineAmount(monthLines, {QStringLiteral("营业成本"), QStringLiteral("主营业务成本")})};
}

} // namespace

LedgerCheckContext::RevenueAndCost LedgerCheckContext::monthRevCost(const QString &period) const
{
    return withVoucherFallback(period, statedRevCostOf(incomeStatement(period, ReportGranularity::month).lines));
}

LedgerCheckContext::RevenueAndCost LedgerCheckContext::withVoucherFallback(const QString &period, RevenueAndCost stated) const
{
    // One stated figure is enough to keep both: revenue 0 with cost 300 is returned as it stands,
    // so the pair never mixes statement and voucher sources.
    if (std::abs(stated.rev) >= CheckRoutines::zeroTolerance || std::abs(stated.cost) >= CheckRoutines::zeroTolerance)
        return stated;
    return periodRevCostFromVouchers(period);
}

std::vector<LedgerCheckContext::MonthProfitRevCost> LedgerCheckContext::lookBack(int months) const
{
    // The two lists run in step: periods holds what the result reports, read the form
    // statementPeriod gives, which is also the key of the columns. Three months from 2024-01 cover
    // 2024-01, 2023-12 and 2023-11.
    QStringList periods;
    QStringList read;
    QString period = _period;
    for (int i = 0; i < months; ++i) {
        periods << period;
        read << statementPeriod(period);
        period = PeriodUtil::shift(period, -1);
    }
    const auto &columns = held(_reads->incomeMonthColumns(*_db, taxId(), read));
    std::vector<MonthProfitRevCost> out;
    // months must not be negative, because it is converted to an unsigned size here.
    out.reserve(size_t(months));
    for (qsizetype i = 0; i < periods.size(); ++i) {
        const std::vector<IncomeStatementLine> &lines = *columns.constFind(read[i]);
        out.push_back({periods[i], CheckRoutines::preferProfit(lines, false), statedRevCostOf(lines)});
    }
    return out;
}

std::vector<LocalInvoice> LedgerCheckContext::invoices() const
{
    return InvoiceRegister::list(*_db, {.taxId = taxId(), .period = _period});
}

std::vector<BankFlowItem> LedgerCheckContext::bankFlows() const
{
    return BankFlows::listBankFlows(*_db, taxId(), _period);
}

const std::vector<OpenItem> &LedgerCheckContext::openItems() const
{
    // An empty result also fills the optional, so a company without open items is not queried
    // again.
    if (!*_openItems)
        *_openItems = BankFlows::listOpenItems(*_db, taxId(), true);
    return **_openItems;
}

double LedgerCheckContext::monthRevenue(const std::vector<IncomeStatementLine> &monthLines) const
{
    // The lines must belong to the check's own month, since the fallback reads the vouchers of
    // _period. Cost plays no part here: with stated revenue 0 and cost 300 this goes to the
    // vouchers, while monthRevCost keeps the 0.
    const double stated =
        CheckRoutines::lineAmount(monthLines, {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")});
    if (std::abs(stated) >= CheckRoutines::zeroTolerance)
        return stated;
    return periodRevCostFromVouchers(_period).rev;
}

QString LedgerCheckContext::periodZh() const
{
    return AgentAnswerText::periodZh(_period);
}

QString LedgerCheckContext::empty(const QString &detail) const
{
    return AgentAnswerText::noData(_question, detail);
}

AgentStepLocalResult LedgerCheckContext::answer(QString message, OrderedJsonMap summary)
{
    return {.ok = true, .message = std::move(message), .summary = std::move(summary)};
}

AgentStepLocalResult LedgerCheckContext::noDataAnswer(const QString &checkId, const QString &detailAfterPeriod) const
{
    return answer(empty(periodZh() + detailAfterPeriod), {{"check", checkId}, {"hit_count", 0}});
}

QString LedgerCheckContext::withFindingLines(const QString &headline, const QStringList &lines)
{
    // Each finding brings its own leading line break, so an empty list leaves just the headline
    // and its colon.
    QString out = headline + QStringLiteral("：");
    for (const QString &line : lines)
        out += QStringLiteral("\n· ") + line;
    return out;
}

QString LedgerCheckContext::bulletLines(const QStringList &texts)
{
    QStringList lines;
    lines.reserve(texts.size());
    for (const QString &text : texts)
        lines << QStringLiteral("· ") + text;
    return lines.join(QLatin1Char('\n'));
}
