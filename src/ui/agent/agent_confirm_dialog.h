#pragma once

#include "ui/agent/agent_step_dialog.h"

#include <QStringList>

// What a job is about to do, before a step that writes: the text of the job's playbook above a
// framed list "确认要点" of the facts gathered so far, with "取消" and "确认执行".
class AgentConfirmDialog : public AgentStepDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420;

    AgentConfirmDialog(const QString &title, const QString &body, const QStringList &facts, QWidget *parent = nullptr);

protected:
    void onConfirm() override;
};
