#pragma once

#include "agent/tools/agent_dialog_host.h"
#include "util/wait_clock.h"

#include <QStringList>

#include <chrono>

// Dialogs of agent steps answered from a script: each answers the value set here, after staying
// open for `openFor` on the given clock (none: at once). It records what it was asked.
class ScriptedDialogHost final : public AgentDialogHost {
public:
    std::optional<QString> answer;
    bool confirmed = false;
    std::optional<OrderedJsonMap> invoice;

    WaitClock *clock = nullptr;
    std::chrono::milliseconds openFor{0};

    QStringList questions;
    QList<QObject *> contexts;

    QCoro::Task<std::optional<QString>> askQuestion(QObject *context, QString, QString question) override
    {
        questions << question;
        contexts << context;
        co_await stayOpen();
        co_return answer;
    }

    QCoro::Task<bool> confirm(QObject *context, QString title, QString, QStringList) override
    {
        questions << title;
        contexts << context;
        co_await stayOpen();
        co_return confirmed;
    }

    QCoro::Task<std::optional<OrderedJsonMap>> invoiceForm(QObject *context, QString sellerName,
                                                           OrderedJsonMap) override
    {
        questions << sellerName;
        contexts << context;
        co_await stayOpen();
        co_return invoice;
    }

private:
    QCoro::Task<> stayOpen()
    {
        if (clock && openFor.count() > 0)
            co_await clock->sleep(openFor);
    }
};
