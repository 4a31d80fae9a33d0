/*
 * Assembles the search controls in one of two arrangements, chosen by whether look.rangeMonth is
 * set. With a range, a wrapping row holds the range in its lead and the field and buttons in its
 * tail; without one, the field and buttons sit in the bar's own layout. _buttons points at
 * whichever layout takes the buttons, so addButton need not know the arrangement. The triggers
 * share one callback without arguments, and keyword gives the field's current text.
 */
#include "widgets/record_search_bar.h"

#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"
#include "widgets/search_field.h"
#include "widgets/wrapping_tool_row.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// The field's padding, frame and the magnifying glass beside the hint.
constexpr int kSearchChrome = 64;

} // namespace

RecordSearchBar::RecordSearchBar(const Look &look, std::function<void()> search, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(look.spacing);
    if (look.rangeMonth) {
        // The field gives way first, down to the width that shows its hint whole; narrower than
        // that, the field and the buttons move below the range.
        auto *tools = new WrappingToolRow(WrappingToolRow::Grows::tail, look.spacing, this);
        _range = new PeriodRangeBar(tools);
        // Set before changed is connected, so the starting month does not run a search during
        // construction.
        _range->setRange(*look.rangeMonth, *look.rangeMonth);
        connect(_range, &PeriodRangeBar::changed, this, search);
        tools->lead()->addWidget(_range);
        tools->lead()->addStretch(1);
        _field = new SearchField(look.hint, tools);
        // A hint 90 wide gives a minimum of 154.
        _field->setMinimumWidth(_field->lineEdit()->fontMetrics().horizontalAdvance(look.hint) + kSearchChrome);
        tools->tail()->addWidget(_field, 1);
        _buttons = tools->tail();
        row->addWidget(tools);
    } else {
        _field = new SearchField(look.hint, this);
        _buttons = row;
        row->addWidget(_field, 1);
    }
    // Stays connected when searching as typed, so Enter can repeat a search with the text
    // unchanged.
    connect(_field->lineEdit(), &QLineEdit::returnPressed, this, search);
    if (look.searchAsTyped)
        connect(_field->lineEdit(), &QLineEdit::textChanged, this, search);
    _button = new MacButton(look.buttonLabel, look.buttonStyle, this);
    // The move comes last because the connections above take copies of the callback.
    _button->setOnPressed(std::move(search));
    _buttons->addWidget(_button);
}

RecordSearchBar::Look RecordSearchBar::bookLook(const QString &hint)
{
    return {.hint = hint,
            .buttonLabel = QStringLiteral("搜索"),
            .buttonStyle = MacButtonStyle::surface,
            .searchAsTyped = true,
            .spacing = 8};
}

void RecordSearchBar::addButton(QWidget *button)
{
    _buttons->addWidget(button);
}

QString RecordSearchBar::keyword() const
{
    return _field->text();
}
