/*
 * Stacks the company line, the question and the answer box in the base dialog's content column,
 * and keeps the typed text when confirmed.
 */
#include "ui/agent/agent_question_dialog.h"

#include "ui/agent/agent_answer_field.h"
#include "widgets/plain_label.h"

#include <QLabel>
#include <QVBoxLayout>

AgentQuestionDialog::AgentQuestionDialog(const QString &companyName, const QString &question, QWidget *parent)
    : AgentStepDialog(QStringLiteral("需要补充信息"), QStringLiteral("提交"), kContentWidth, parent)
{
    setObjectName(QStringLiteral("agentQuestionDialog"));
    content()->addWidget(wrappedLabel(QStringLiteral("企业：") + companyName, "agentCompanyLine", this));
    content()->addWidget(wrappedLabel(question, "agentDialogText", this));
    _field = new AgentAnswerField(this);
    content()->addWidget(_field);
    _field->setFocus();
}

void AgentQuestionDialog::onConfirm()
{
    // Set before finish(), so code that runs as the dialog ends can read it. Blank input gives an
    // empty string, still distinct from no answer.
    _answer = _field->toPlainText().trimmed();
    finish(true);
}
