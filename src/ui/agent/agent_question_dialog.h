#pragma once

#include "ui/agent/agent_step_dialog.h"

#include <optional>

class AgentAnswerField;

// "需要补充信息": the company whose job asks, the agent's question over the answer box, with "取消"
// and "提交".
class AgentQuestionDialog : public AgentStepDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420;

    AgentQuestionDialog(const QString &companyName, const QString &question, QWidget *parent = nullptr);

    AgentAnswerField *answerField() const { return _field; }
    // The answer "提交" handed back, trimmed; none after "取消".
    const std::optional<QString> &answer() const { return _answer; }

protected:
    void onConfirm() override;

private:
    AgentAnswerField *_field;
    std::optional<QString> _answer;
};
