#include "local/checks/check_context.h"

#include "local/books/subject_balance_table.h"
#include "local/checks/check_routines.h"
#include "local/vouchers/voucher_reads.h"
#include "util/agent_answer_text.h"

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
    QString out = headline + QStringLiteral("：");
    for (const QString &line : lines)
        out += QStringLiteral("\n· ") + line;
    return out;
}
