#pragma once

#include "ui/workbench/workbench_rows.h"

#include <QWidget>

#include <functional>

class ElidedLabel;
class StatusChip;
class TodoButton;

// One company of the overview: name, tax id and declaration chips, and the three to-do buttons.
// A press on the row chooses the company; a to-do button chooses it and leads to its work.
class WorkbenchRowTile : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> choose;
        std::function<void()> posting;
        std::function<void()> audit;
        std::function<void()> declare;
    };

    WorkbenchRowTile(const WorkbenchRow &row, bool inFilingMonth, Actions actions, QWidget *parent = nullptr);

    const WorkbenchRow &row() const { return _row; }
    QStringList chipLabels() const;
    TodoButton *postingButton() const { return _posting; }
    TodoButton *auditButton() const { return _audit; }
    TodoButton *declareButton() const { return _declare; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TodoButton *addTodo(const QString &label, const std::function<void()> &action);

    WorkbenchRow _row;
    Actions _actions;
    QList<StatusChip *> _chips;
    TodoButton *_posting;
    TodoButton *_audit;
    TodoButton *_declare;
};
