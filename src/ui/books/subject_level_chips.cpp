/*
 * Builds a row of six chips whose index in the list equals the level they stand for. A click only
 * emits that number; the highlight moves when setLevel is called, which the constructor does once
 * to start on 全部.
 */
#include "ui/books/subject_level_chips.h"

#include "ui/statements/statement_chip.h"

#include <QHBoxLayout>
#include <QLabel>

SubjectLevelChips::SubjectLevelChips(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *caption = new QLabel(QStringLiteral("科目级次"));
    caption->setObjectName(QStringLiteral("booksLevelCaption"));
    row->addWidget(caption);
    for (int level = 0; level <= 5; ++level) {
        const QString label = level == 0 ? QStringLiteral("全部") : QStringLiteral("%1级").arg(level);
        auto *chip = new StatementChip(label, StatementChip::Look::tinted);
        connect(chip, &QAbstractButton::clicked, this, [this, level] { Q_EMIT picked(level); });
        _chips << chip;
        row->addWidget(chip);
    }
    row->addStretch();
    setLevel(std::nullopt);
}

// No level and level 0 both choose chip 0.
void SubjectLevelChips::setLevel(std::optional<int> level)
{
    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setChosen(i == level.value_or(0));
}
