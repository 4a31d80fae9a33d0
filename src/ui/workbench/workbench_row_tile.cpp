/*
 * Builds one row of the company overview and turns clicks into the callbacks it was given. The
 * constructor lays out the labels, chips and buttons from a WorkbenchRow, and this class sets
 * their texts nowhere else, so the tile shows the row as it was when constructed. The to-do
 * buttons call their own callbacks, while a completed left click on the row itself calls choose.
 * An empty callback makes its click do nothing.
 */
#include "ui/workbench/workbench_row_tile.h"

#include "ui/workbench/todo_button.h"
#include "widgets/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/status_chip.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

WorkbenchRowTile::WorkbenchRowTile(const WorkbenchRow &row, bool inFilingMonth, Actions actions, QWidget *parent)
    : QWidget(parent), _row(row), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("workbenchRow"));
    setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(18, 12, 14, 12);
    line->setSpacing(8);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(new ElidedLabel(row.company.companyName, 15, QFont::DemiBold, this));
    auto *taxId = new ElidedLabel(row.company.taxId, 12, QFont::Normal, this);
    taxId->setTone(ElidedLabel::Tone::secondary);
    text->addWidget(taxId);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const WorkbenchChip &chip : workbenchChips(row, inFilingMonth)) {
        auto *shown = new StatusChip(chip.label, chip.tone, false, this);
        // The tile owns the chips as their parent; this list only keeps pointers so that
        // chipLabels() can read them back in display order.
        _chips.append(shown);
        chips->addWidget(shown);
    }
    chips->addStretch(1);
    text->addLayout(chips);
    // Stretch 1 gives the text column all spare width, so the buttons, added with stretch 0, stay
    // at the right edge.
    line->addLayout(text, 1);

    // A count of zero still gets its button, reading "待分录 0".
    _posting = addTodo(QStringLiteral("待分录 ") + QString::number(row.postingCount), _actions.posting);
    _audit = addTodo(QStringLiteral("待审核 ") + QString::number(row.auditCount), _actions.audit);
    _declare = addTodo(row.declareTodoLabel(inFilingMonth), _actions.declare);
    line->addWidget(_posting, 0, Qt::AlignVCenter);
    line->addWidget(_audit, 0, Qt::AlignVCenter);
    line->addWidget(_declare, 0, Qt::AlignVCenter);
}

TodoButton *WorkbenchRowTile::addTodo(const QString &label, const std::function<void()> &action)
{
    auto *button = new TodoButton(label, this);
    // The callback is captured by copy because the reference parameter need not outlive this call,
    // while the connection does.
    connect(button, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
    return button;
}

QStringList WorkbenchRowTile::chipLabels() const
{
    QStringList labels;
    for (const StatusChip *chip : _chips)
        labels.append(chip->label());
    return labels;
}

void WorkbenchRowTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MacColors::of(this).surface);
}

void WorkbenchRowTile::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // taking the press makes the release come here
}

void WorkbenchRowTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The accepted press also brings releases from outside the tile here, so the position decides:
    // pressing and then dragging off the row before letting go chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _actions.choose)
        _actions.choose();
}
