#pragma once

#include "widgets/wrapping_tool_row.h"

#include <QList>

class MacTextField;
class PeriodRangeBar;

// The tool row of a list screen: the month range, a search field with a magnifying glass and the
// screen's buttons. The search field gives way first, down to the width that shows its hint whole;
// when the screen is narrower than that, the search field and the buttons move to a row of their
// own below the range.
class PeriodSearchToolRow : public WrappingToolRow {
    Q_OBJECT
public:
    PeriodSearchToolRow(const QString &searchHint, const QList<QWidget *> &buttons, QWidget *parent = nullptr);

    PeriodRangeBar *rangeBar() const { return _range; }
    MacTextField *searchField() const { return _search; }

private:
    PeriodRangeBar *_range;
    MacTextField *_search;
};
