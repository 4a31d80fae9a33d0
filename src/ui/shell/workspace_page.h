#pragma once

#include <QWidget>

class ShellPage;

// What the start-up gate shows to a signed-in user with both contacts bound: the shell.
class WorkspacePage : public QWidget {
    Q_OBJECT
public:
    explicit WorkspacePage(QWidget *parent = nullptr);
    ShellPage *shell() const { return _shell; }

private:
    ShellPage *_shell;
};
