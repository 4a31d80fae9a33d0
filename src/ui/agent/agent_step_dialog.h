#pragma once

#include <QDialog>

class MacButton;
class QVBoxLayout;

// The frame of every dialog an agent step opens, shown as a sheet over its window: a title, the
// content and a row of "取消" and one confirming button. Only those buttons close it: Escape and a
// close request do nothing, so a job never moves on by a stray key.
class AgentStepDialog : public QDialog {
    Q_OBJECT
public:
    MacButton *cancelButton() const { return _cancel; }
    MacButton *confirmButton() const { return _confirm; }

    // Ignored: the dialog ends only through its buttons.
    void reject() override;

protected:
    AgentStepDialog(const QString &title, const QString &confirmLabel, int contentWidth, QWidget *parent);

    // Where the subclass puts its content, between the title and the buttons.
    QVBoxLayout *content() const { return _content; }
    // What "确认…" does; it closes the dialog with finish(true) once its answer is set.
    virtual void onConfirm() = 0;
    void finish(bool confirmed);

private:
    QVBoxLayout *_content;
    MacButton *_cancel;
    MacButton *_confirm;
};
