#pragma once

#include <QWidget>

#include <optional>

class StatementChip;

// "科目级次" and the chips 全部, 1级 to 5级 of the account book screens. A click, also on the
// chosen chip, reports its level (0 for 全部); the screen then sets the chosen one.
class SubjectLevelChips : public QWidget {
    Q_OBJECT
public:
    explicit SubjectLevelChips(QWidget *parent = nullptr);

    void setLevel(std::optional<int> level);
    // The chip of a level, 0 for 全部.
    StatementChip *chip(int level) const { return _chips.value(level); }

Q_SIGNALS:
    void picked(int level);

private:
    QList<StatementChip *> _chips;
};
