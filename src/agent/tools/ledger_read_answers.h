#pragma once

#include "models/agent_step_local_result.h"

#include <QString>
#include <QStringList>

#include <vector>

struct BalanceSheetReport;
struct IncomeStatementLine;
struct LocalVoucher;
struct OpenItem;
struct SubjectBalanceRow;

// The subjects a balance query asks for: codes, names, and a keyword searched only when those find
// nothing.
struct SubjectBalanceAsk {
    QStringList classIds;
    QStringList classNames;
    QString keyword;

    bool namesSubjects() const { return !classIds.isEmpty() || !classNames.isEmpty(); }
};

// The answers of the read tools, built from what the books gave. `period` is the job's period,
// written into messages as periodZh writes it; `question` is the job's question, which the no-data
// sentences quote. Amounts are two-decimal text in messages and that text read back in summaries.
struct LedgerReadAnswers {
    static AgentStepLocalResult subjectBalances(const std::vector<SubjectBalanceRow> &table, const SubjectBalanceAsk &ask,
                                                const QString &period, const QString &question);

    // Income or cash flow statement lines; `statementName` is how messages name the statement.
    static AgentStepLocalResult statementLines(const std::vector<IncomeStatementLine> &lines, const QString &statementName,
                                               const QString &reportType, const QString &keyword, const QString &period,
                                               const QString &question);
    static AgentStepLocalResult balanceSheetLines(const BalanceSheetReport &sheet, const QString &reportType,
                                                  const QString &keyword, const QString &period, const QString &question);

    static AgentStepLocalResult cashBalances(const std::vector<SubjectBalanceRow> &table, const QString &period);

    // `side` as read: trimmed and lower-cased, "both" when the step gave none.
    static AgentStepLocalResult counterparties(const std::vector<SubjectBalanceRow> &table,
                                               const std::vector<OpenItem> &openItems, const QString &side,
                                               const QString &period, const QString &question);

    static AgentStepLocalResult vouchers(const std::vector<LocalVoucher> &vouchers, const QString &keyword,
                                         const QString &period, const QString &question);

    // An account's name without its "银行存款" or "其他货币资金" prefix; the fallback when nothing is left.
    static QString bankDisplayName(const QString &name, const QString &fallbackPrefix = QStringLiteral("银行存款"));
    // The trimmed name without the first of the prefixes it begins with, trimmed again.
    static QString stripSubjectPrefix(const QString &name, const QStringList &prefixes);
};
