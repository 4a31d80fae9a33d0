/*
 * Moves two fixed boxes between the cells of one grid. Each resize compares the new width with the
 * least one-row width and rearranges only when the answer changes.
 */
#include "widgets/wrapping_tool_row.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>

WrappingToolRow::WrappingToolRow(Grows grows, int spacing, QWidget *parent)
    : QWidget(parent), _grows(grows), _spacing(spacing), _leadBox(new QWidget(this)), _tailBox(new QWidget(this)),
      _lead(new QHBoxLayout(_leadBox)), _tail(new QHBoxLayout(_tailBox)), _grid(new QGridLayout(this))
{
    for (QHBoxLayout *part : {_lead, _tail}) {
        part->setContentsMargins(0, 0, 0, 0);
        part->setSpacing(spacing);
    }
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(spacing);
    arrange(false);
}

QSize WrappingToolRow::minimumSizeHint() const
{
    // Wrapped, the wider part decides.
    return {std::max(_lead->minimumSize().width(), _tail->minimumSize().width()), QWidget::minimumSizeHint().height()};
}

void WrappingToolRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With least widths 200 and 150 and a spacing of 8, the row wraps at 357 and not at 358.
    const bool wrapped = event->size().width() < _lead->minimumSize().width() + _spacing + _tail->minimumSize().width();
    if (wrapped != _wrapped)
        arrange(wrapped);
}

void WrappingToolRow::arrange(bool wrapped)
{
    _wrapped = wrapped;
    // Both boxes leave the grid first, so that neither keeps its old cell.
    _grid->removeWidget(_leadBox);
    _grid->removeWidget(_tailBox);
    _grid->addWidget(_leadBox, 0, 0);
    _grid->addWidget(_tailBox, wrapped ? 1 : 0, wrapped ? 0 : 1);
    // Wrapped, column 0 takes all the width whichever part grows.
    _grid->setColumnStretch(0, wrapped || _grows == Grows::lead ? 1 : 0);
    _grid->setColumnStretch(1, !wrapped && _grows == Grows::tail ? 1 : 0);
}
