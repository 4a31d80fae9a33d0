/*
 * Fills the two halves of a wrapping tool row: the month range stands in the lead, the search
 * field and the caller's buttons in the tail.
 */
#include "widgets/period_search_tool_row.h"

#include "widgets/period_range_bar.h"
#include "widgets/search_field.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// The field's padding, frame and the magnifying glass beside the hint.
constexpr int kSearchChrome = 64;

} // namespace

PeriodSearchToolRow::PeriodSearchToolRow(const QString &searchHint, const QList<QWidget *> &buttons, QWidget *parent)
    : WrappingToolRow(Grows::tail, 10, parent), _range(new PeriodRangeBar(this)), _search(new SearchField(searchHint, this))
{
    // Measured in the line edit's own font: a hint 100 wide gives a minimum of 164.
    _search->setMinimumWidth(_search->lineEdit()->fontMetrics().horizontalAdvance(searchHint) + kSearchChrome);

    lead()->addWidget(_range);
    lead()->addStretch(1);
    tail()->addWidget(_search, 1);
    for (QWidget *button : buttons)
        tail()->addWidget(button);
}
