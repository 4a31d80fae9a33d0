/*
 * Gives a check its view of one company's ledger: vouchers, balances, invoices, bank flows and the
 * income statement, each fetched when asked for and not kept in the context. Vouchers and balances
 * take a month from the caller, while invoices, flows and statement lines use the context's own
 * period. What a check finds then goes back through the answer helpers, which build the message
 * and its summary.
 */
#include "local/checks/check_context.h"

#include "local/bank_flows/bank_flow_records.h"
#include "local/books/subject_balance_table.h"
#include "local/checks/check_routines.h"
#include "local/invoices/invoice_register.h"
#include "local/statements/income_statement.h"
#include "local/statements/statement_period.h"
#include "local/vouchers/voucher_reads.h"
#include "util/agent_answer_text.h"

#include <cmath>

// The copy uses the same database pointer, so the ledger must outlive it too; the original keeps
// its arguments.
LedgerCheckContext LedgerCheckContext::withArgs(QJsonObject args) const
{
    LedgerCheckContext other = *this;
    other._args = std::move(args);
    return other;
}

std::vector<LocalVoucher> LedgerCheckContext::vouchers(const QString &period) const
{
    return Vouchers::listVouchers(*_db, taxId(), std::nullopt, period);
}

std::vector<SubjectBalanceRow> LedgerCheckContext::balances(const QString &period) const
{
    return subjectBalanceSheet(*_db, {period}, taxId());
}

LedgerCheckContext::RevenueAndCost LedgerCheckContext::periodRevCostFromVouchers(const QString &period) const
{
    RevenueAndCost out;
    // Lines on the other side are passed over, not subtracted: a 1,000 revenue credit and a 200
    // revenue debit give rev 1,000. A carry voucher that debits revenue therefore leaves rev
    // unchanged.
    for (const LocalVoucher &voucher : vouchers(period)) {
        for (const LocalVoucherEntry &line : voucher.entries) {
            if (line.classSide == 1 && CheckRoutines::isRevenueCredit(line))
                out.rev += CheckRoutines::entryAmt(line);
            else if (line.classSide == 0 && CheckRoutines::isCogsDebit(line))
                out.cost += CheckRoutines::entryAmt(line);
        }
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

std::vector<IncomeStatementLine> LedgerCheckContext::incomeStatement(ReportGranularity granularity) const
{
    return buildIncomeStatement(*_db, statementPeriod(_period), granularity, taxId()).lines;
}

double LedgerCheckContext::monthRevenue(const std::vector<IncomeStatementLine> &monthLines) const
{
    const double stated =
        CheckRoutines::lineAmount(monthLines, {QStringLiteral("营业收入"), QStringLiteral("主营业务收入")});
    // The sign is ignored here, so a stated -50 is returned as it is, while 0.004 counts as zero
    // and the vouchers decide.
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
    // Finding no data is still a successful step: ok is true and hit_count is 0.
    return answer(empty(periodZh() + detailAfterPeriod), {{"check", checkId}, {"hit_count", 0}});
}

QString LedgerCheckContext::withFindingLines(const QString &headline, const QStringList &lines)
{
    // The colon is added before the lines are looked at, so an empty list still gives a headline
    // ending in one.
    QString out = headline + QStringLiteral("：");
    for (const QString &line : lines)
        out += QStringLiteral("\n· ") + line;
    return out;
}
