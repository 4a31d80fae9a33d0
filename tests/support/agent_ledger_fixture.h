#pragma once

#include "agent/queries/local_agent_ledger_query.h"
#include "agent/checks/local_agent_ledger_check.h"
#include "local/local_ledger.h"
#include "support/async.h"
#include "support/ledger_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// A LocalLedger on a temporary folder, bound to a user, with helpers that seed it through
// LedgerFixture on the ledger's worker and run the agent's query and check tools against it.
class AgentLedgerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        await(ledger.bindOwner(7));
    }

    void seed(std::function<void(LedgerFixture &books)> write)
    {
        const QString id = taxId;
        auto task = ledger.withDb([write = std::move(write), id](SqliteDatabase &db) {
            LedgerFixture books(db, id);
            write(books);
        });
        await(std::move(task));
    }

    CompanyItem company() const
    {
        return CompanyItem{.companyName = QStringLiteral("杭州测试有限公司"), .taxId = taxId, .taxType = taxType, .companyPerson = companyPerson};
    }

    static QJsonObject args(const char *json) { return QJsonDocument::fromJson(json).object(); }

    AgentStepLocalResult query(const QJsonObject &stepArgs, const QString &period = QStringLiteral("2024-03"))
    {
        LocalAgentLedgerQuery tool(ledger, question);
        return await(tool.run(stepArgs, company(), period));
    }

    AgentStepLocalResult check(const QJsonObject &stepArgs, const QString &period = QStringLiteral("2024-03"))
    {
        LocalAgentLedgerCheck tool(ledger, question);
        return await(tool.run(stepArgs, company(), period));
    }

    AgentStepLocalResult check(const char *id, const QString &period = QStringLiteral("2024-03"))
    {
        return check(QJsonObject{{"check", QString::fromUtf8(id)}}, period);
    }

    QTemporaryDir dir;
    LocalLedger ledger{dir.path()};
    QString taxId = QStringLiteral("91330100AGENT0001");
    QString companyPerson; // the legal person's name
    QString question;
    QString taxType; // the company's taxpayer type as registered; empty when not recorded
};
