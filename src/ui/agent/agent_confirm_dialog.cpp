/*
 * Fills the base dialog's content column with the body text and a framed box holding one wrapped,
 * bulleted line per fact, in the order given. An empty list still shows the box with its heading.
 */
#include "ui/agent/agent_confirm_dialog.h"

#include "widgets/plain_label.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

AgentConfirmDialog::AgentConfirmDialog(const QString &title, const QString &body, const QStringList &facts,
                                       QWidget *parent)
    : AgentStepDialog(title, QStringLiteral("确认执行"), kContentWidth, parent)
{
    setObjectName(QStringLiteral("agentConfirmDialog"));
    content()->addWidget(wrappedLabel(body, "agentDialogText", this));

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("agentConfirmFacts"));
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(14, 12, 14, 12);
    lines->setSpacing(6);
    lines->addWidget(plainLabel(QStringLiteral("确认要点"), "dialogSectionTitle", box));
    for (const QString &fact : facts)
        lines->addWidget(wrappedLabel(QStringLiteral("· ") + fact, "agentConfirmFact", box));
    content()->addWidget(box);
}

void AgentConfirmDialog::onConfirm()
{
    // There is no input to collect, so pressing the button closes the dialog as accepted at once.
    finish(true);
}
