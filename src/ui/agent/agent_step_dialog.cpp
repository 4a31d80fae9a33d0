/*
 * Lays out the title, an empty column for the subclass and the button row. Cancel calls
 * finish(false) directly, while confirm goes through the subclass's onConfirm(), which has to call
 * finish(true) itself or the dialog stays open.
 */
#include "ui/agent/agent_step_dialog.h"

#include "widgets/mac_button.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AgentStepDialog::AgentStepDialog(const QString &title, const QString &confirmLabel, int contentWidth, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);

    QLabel *heading = wrappedLabel(title, "dialogTitle", this);
    heading->setFixedWidth(contentWidth);
    column->addWidget(heading);

    auto *body = new QWidget(this);
    body->setFixedWidth(contentWidth);
    _content = new QVBoxLayout(body);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(12);
    column->addWidget(body);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    _cancel = new MacButton(QStringLiteral("取消"), MacButtonStyle::plain, this);
    _cancel->setOnPressed([this] { finish(false); });
    _confirm = new MacButton(confirmLabel, MacButtonStyle::primary, this);
    // Calls the virtual method at the press, not during construction, so the subclass's override
    // is reached.
    _confirm->setOnPressed([this] { onConfirm(); });
    actions->addWidget(_cancel);
    actions->addWidget(_confirm);
    column->addLayout(actions);
}

// QDialog routes Escape and close requests here, so the empty body keeps the dialog open.
void AgentStepDialog::reject()
{
}

void AgentStepDialog::finish(bool confirmed)
{
    // Calls done() directly, because reject() is empty and would leave the cancel button without
    // effect.
    done(confirmed ? QDialog::Accepted : QDialog::Rejected);
}
