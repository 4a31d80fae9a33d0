/*
 * Fills itself edge to edge with a single ShellPage, which it owns as parent.
 */
#include "ui/shell/workspace_page.h"

#include "ui/shell/shell_page.h"

#include <QVBoxLayout>

WorkspacePage::WorkspacePage(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _shell = new ShellPage(this);
    column->addWidget(_shell);
}
