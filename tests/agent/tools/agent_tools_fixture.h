#pragma once

#include "api/api_client.h"
#include "api/declare_api.h"
#include "api/posting_api.h"
#include "agent/tools/local_agent_executor.h"
#include "support/agent_ledger_fixture.h"

// What a tool that needs a company answers without one.
inline AgentStepLocalResult noCompanyResult(const char *tool)
{
    return {.ok = false, .message = "未选择企业", .missing = {"企业"}, .summary = {{"tool", tool}}, .errorCode = "missing_context"};
}

// The executor's book tools, each step run by a fresh executor holding the job's question. The
// server APIs point at a closed port: these tools only read and write the ledger.
class AgentToolsTest : public AgentLedgerTest {
protected:
    AgentStepLocalResult runStep(const AgentJobStep &step, std::optional<CompanyItem> of, const QString &period)
    {
        LocalAgentExecutor executor(ledger, postingApi, declareApi, question);
        return await(executor.run(std::move(of), nullptr, period, QStringLiteral("agent"), {}, step));
    }

    ApiClient client{QStringLiteral("http://127.0.0.1:9"), nullptr};
    PostingApi postingApi{client};
    DeclareApi declareApi{client};
};
