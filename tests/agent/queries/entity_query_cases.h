#pragma once

#include "support/agent_ledger_fixture.h"

// Ledger queries checked case by case: (arguments, period) → the whole message and, unless left
// empty, the whole summary as JSON.
class EntityQueryTest : public AgentLedgerTest {
protected:
    void insertRows(std::function<void(SqliteDatabase &db)> write)
    {
        auto writing = ledger.withDb(std::move(write));
        await(std::move(writing));
    }

    struct Case {
        const char *args;
        QString message;
        QString summary; // empty: not compared
        QString period = QStringLiteral("2024-03");
    };

    void expectCases(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases)
            expectAnswer(c, query(args(c.args), c.period));
    }

    // The same for queries that must succeed.
    void expectAnsweredCases(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases) {
            const AgentStepLocalResult answer = query(args(c.args), c.period);
            EXPECT_TRUE(answer.ok) << c.args;
            expectAnswer(c, answer);
        }
    }

private:
    static void expectAnswer(const Case &c, const AgentStepLocalResult &answer)
    {
        EXPECT_EQ(answer.message, c.message) << c.args;
        if (!c.summary.isEmpty()) {
            EXPECT_EQ(answer.summary.toJsonText(), c.summary) << c.args;
        }
    }
};
