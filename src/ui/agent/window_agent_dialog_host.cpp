/*
 * Shows the agent's question, confirmation and invoice form as dialogs and hands their results
 * back to awaiting coroutines. Each method finds the window behind the context, opens its dialog
 * through a helper, suspends until the outcome reports the dialog closed, and then returns the
 * outcome's value. Without a window nothing is opened and the answer is the same as for a
 * cancelled dialog.
 */
#include "ui/agent/window_agent_dialog_host.h"

#include "ui/agent/agent_confirm_dialog.h"
#include "ui/agent/agent_question_dialog.h"
#include "ui/agent/invoice_args_form.h"
#include "widgets/dialog_outcome.h"

#include <QWidget>

#include <memory>

namespace {

// Resolves a widget inside a window to its top-level window. A null context, or an object that is
// no widget, gives null, which the callers treat as a cancellation.
QWidget *agentDialogOwner(QObject *context)
{
    auto *widget = qobject_cast<QWidget *>(context);
    return widget ? widget->window() : nullptr;
}

// Kept out of the coroutines so that no lambda lives in their frames.
std::shared_ptr<DialogOutcome<QString>> openAgentQuestion(QWidget *owner, const QString &companyName,
                                                          const QString &question)
{
    auto *dialog = new AgentQuestionDialog(companyName, question, owner);
    // The callback uses the bare dialog pointer, so it may only run while the dialog still exists.
    return openDialogForOutcome<QString>(dialog, [dialog](int) { return dialog->answer(); });
}

std::shared_ptr<DialogOutcome<bool>> openAgentConfirm(QWidget *owner, const QString &title, const QString &body,
                                                      const QStringList &facts)
{
    auto *dialog = new AgentConfirmDialog(title, body, facts, owner);
    // Only Accepted counts as a yes; every other result code becomes false.
    return openDialogForOutcome<bool>(dialog, [](int result) { return result == QDialog::Accepted; });
}

std::shared_ptr<DialogOutcome<OrderedJsonMap>> openInvoiceArgsForm(QWidget *owner, const QString &sellerName,
                                                                   const OrderedJsonMap &prefill)
{
    auto *dialog = new InvoiceArgsForm(sellerName, prefill, owner);
    // submitted() is itself optional, so a cancelled form yields no map rather than an empty one.
    return openDialogForOutcome<OrderedJsonMap>(dialog, [dialog](int) { return dialog->submitted(); });
}

} // namespace

QCoro::Task<std::optional<QString>> WindowAgentDialogHost::askQuestion(QObject *context, QString companyName,
                                                                      QString question)
{
    QWidget *owner = agentDialogOwner(context);
    if (!owner)
        co_return std::nullopt;
    // The coroutine holds its own share of the outcome, so the value can still be read after the
    // suspension, whatever has become of the dialog.
    const std::shared_ptr<DialogOutcome<QString>> outcome = openAgentQuestion(owner, companyName, question);
    co_await outcome->closed;
    co_return outcome->value;
}

QCoro::Task<bool> WindowAgentDialogHost::confirm(QObject *context, QString title, QString body, QStringList facts)
{
    QWidget *owner = agentDialogOwner(context);
    if (!owner)
        co_return false;
    const std::shared_ptr<DialogOutcome<bool>> outcome = openAgentConfirm(owner, title, body, facts);
    co_await outcome->closed;
    // No value means that the dialog went away without a result, which must not pass for consent.
    co_return outcome->value.value_or(false);
}

QCoro::Task<std::optional<OrderedJsonMap>> WindowAgentDialogHost::invoiceForm(QObject *context, QString sellerName,
                                                                             OrderedJsonMap prefill)
{
    QWidget *owner = agentDialogOwner(context);
    if (!owner)
        co_return std::nullopt;
    const std::shared_ptr<DialogOutcome<OrderedJsonMap>> outcome = openInvoiceArgsForm(owner, sellerName, prefill);
    co_await outcome->closed;
    co_return outcome->value;
}
