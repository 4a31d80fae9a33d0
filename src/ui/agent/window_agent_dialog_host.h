#pragma once

#include "agent/tools/agent_dialog_host.h"

// The agent steps' dialogs on the main window: each opens as a sheet over the context's window and
// is awaited without a nested event loop. No window behind the context answers as a cancellation,
// and so does a dialog that goes away with its window.
class WindowAgentDialogHost final : public AgentDialogHost {
public:
    QCoro::Task<std::optional<QString>> askQuestion(QObject *context, QString companyName, QString question) override;
    QCoro::Task<bool> confirm(QObject *context, QString title, QString body, QStringList facts) override;
    QCoro::Task<std::optional<OrderedJsonMap>> invoiceForm(QObject *context, QString sellerName,
                                                           OrderedJsonMap prefill) override;
};
