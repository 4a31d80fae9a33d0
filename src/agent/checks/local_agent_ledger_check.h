#pragma once

#include "models/agent_step_local_result.h"
#include "models/company_item.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class LocalLedger;

// The read-only checks of the agent's "ledger_check" steps: one object per step, made with the
// ledger and the job's question, one run, then dropped. run picks the check by its id (the step's
// "check", else "type", else "kind") from the dispatch table (ledger_check_table.cpp) and runs it on
// the ledger's worker in one go; the checks and their shared routines live beside it.
class LocalAgentLedgerCheck {
public:
    LocalAgentLedgerCheck(LocalLedger &ledger, QString question) : _ledger(ledger), _question(std::move(question)) {}

    // Never fails: an empty or unknown id and a failed check are answers with ok false.
    QCoro::Task<AgentStepLocalResult> run(QJsonObject args, CompanyItem company, QString period);

    // The check id of the arguments: the first of "check", "type", "kind" that is not absent or
    // null, as text, trimmed and lower-cased.
    static QString checkIdOf(const QJsonObject &args);

private:
    LocalLedger &_ledger;
    QString _question;
};
