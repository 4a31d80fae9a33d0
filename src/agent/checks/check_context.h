#pragma once

#include "local/reads/month_vouchers.h"
#include "models/agent_step_local_result.h"
#include "models/bank_flow_item.h"
#include "models/company_item.h"
#include "models/financial_statements.h"
#include "models/local_invoice.h"
#include "models/open_item.h"
#include "models/subject_balance_row.h"
#include "util/ordered_json_map.h"
#include "util/report_granularity.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class MonthReads;
class SqliteDatabase;

// One check's view of the books: the open database on the ledger's worker, the job's question,
// company, period and (for the checks that take them) the step's arguments. Checks are plain
// synchronous code over it; they only read. The composite checks run their members on the same
// context, or on withArgs of it. The month reads come from the ledger's kept reads when given (the
// same answers as reading afresh), else from reads of the context's own.
class LedgerCheckContext {
public:
    LedgerCheckContext(SqliteDatabase &db, QString question, CompanyItem company, QString period, QJsonObject args = {},
                       MonthReads *reads = nullptr);

    SqliteDatabase &db() const { return *_db; }
    const QString &question() const { return _question; }
    const CompanyItem &company() const { return _company; }
    const QString &taxId() const { return _company.taxId; }
    const QString &period() const { return _period; }
    const QJsonObject &args() const { return _args; }
    LedgerCheckContext withArgs(QJsonObject args) const;

    // ---- Reads ----

    // Each read stays valid as long as the context (and its copies) lives.

    // The company's live vouchers of the month with their lines, newest period and number first.
    const MonthVouchers &vouchers() const { return vouchers(_period); }
    const MonthVouchers &vouchers(const QString &period) const;
    // The subject balance table of the one month, parent codes included, by code.
    const std::vector<SubjectBalanceRow> &balances() const { return balances(_period); }
    const std::vector<SubjectBalanceRow> &balances(const QString &period) const;
    // The statements of the check's month, or of a period and granularity; an unreadable period fails
    // with "请选择有效的会计期间".
    const IncomeStatementReport &incomeStatement() const { return incomeStatement(_period, ReportGranularity::month); }
    const IncomeStatementReport &incomeStatement(const QString &period, ReportGranularity granularity) const;
    const BalanceSheetReport &balanceSheet() const { return balanceSheet(_period, ReportGranularity::month); }
    const BalanceSheetReport &balanceSheet(const QString &period, ReportGranularity granularity) const;
    const CashFlowStatementReport &cashFlowStatement() const { return cashFlowStatement(_period, ReportGranularity::month); }
    const CashFlowStatementReport &cashFlowStatement(const QString &period, ReportGranularity granularity) const;
    // Revenue (credit lines of revenue subjects) and cost of sales (debit lines of cost subjects)
    // of the month straight from its vouchers, not rounded.
    struct RevenueAndCost {
        double rev = 0;
        double cost = 0;
    };
    RevenueAndCost periodRevCostFromVouchers(const QString &period) const;
    // Revenue ("营业收入" or "主营业务收入") and cost ("营业成本" or "主营业务成本") of the month's income
    // statement, month column; both from its vouchers when the statement shows neither.
    RevenueAndCost monthRevCost(const QString &period) const;
    // The rule of monthRevCost on a month's stated figures: those, or its vouchers' when both are zero.
    RevenueAndCost withVoucherFallback(const QString &period, RevenueAndCost stated) const;
    // Profit, revenue and cost of the check month and the months before it, newest first, from the
    // month columns of their income statements read in one pass over the books: the profit as
    // preferProfit gives it, revenue and cost as stated (without the voucher fallback). Periods run
    // back from period() by PeriodUtil::shift; one that is no month fails as incomeStatement does.
    struct MonthProfitRevCost {
        QString period;
        double profit = 0;
        RevenueAndCost stated;
    };
    std::vector<MonthProfitRevCost> lookBack(int months) const;
    // The company's invoices of the month, both directions, latest date first.
    std::vector<LocalInvoice> invoices() const;
    // The company's bank flows traded in the month, latest first.
    std::vector<BankFlowItem> bankFlows() const;
    // The company's open items not fully written off, newest month first; read once for the context
    // and its copies, since several checks of a composite ask for them.
    const std::vector<OpenItem> &openItems() const;
    // The month's revenue from its income statement lines ("营业收入" or "主营业务收入", month column),
    // or from its vouchers when the statement shows none.
    double monthRevenue(const std::vector<IncomeStatementLine> &monthLines) const;

    // ---- Wording ----

    // The check period in Chinese: 2024-03 → 2024年3月.
    QString periodZh() const;
    // The no-data message for the detail (which normally begins with periodZh()).
    QString empty(const QString &detail) const;

    // ---- Answers ----

    // A check that ran: ok true, whatever it found.
    static AgentStepLocalResult answer(QString message, OrderedJsonMap summary);
    // The no-data answer: empty(periodZh() + detail), summary check and hit_count 0.
    AgentStepLocalResult noDataAnswer(const QString &checkId, const QString &detailAfterPeriod) const;
    // headline + "：\n" + one "· " line per finding, joined by "\n".
    static QString withFindingLines(const QString &headline, const QStringList &lines);
    // One "· " line per text, joined by "\n"; empty for no texts.
    static QString bulletLines(const QStringList &texts);

private:
    // Holds what the reads handed out, so that a reference outlives a drop of the kept reads.
    template <class T> const T &held(std::shared_ptr<const T> read) const
    {
        const T &value = *read;
        _held->push_back(std::move(read));
        return value;
    }

    SqliteDatabase *_db;
    QString _question;
    CompanyItem _company;
    QString _period;
    QJsonObject _args;
    std::shared_ptr<MonthReads> _ownReads; // when no kept reads were given
    MonthReads *_reads;
    std::shared_ptr<std::vector<std::shared_ptr<const void>>> _held;
    std::shared_ptr<std::optional<std::vector<OpenItem>>> _openItems;
};
