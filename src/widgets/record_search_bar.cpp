#include "widgets/record_search_bar.h"

#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"
#include "widgets/period_search_tool_row.h"
#include "widgets/search_field.h"

#include <QHBoxLayout>
#include <QLineEdit>

RecordSearchBar::RecordSearchBar(const Look &look, std::function<void()> search, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (look.rangeMonth) {
        auto *tools = new PeriodSearchToolRow(look.hint, {}, this);
        _range = tools->rangeBar();
        _range->setRange(*look.rangeMonth, *look.rangeMonth);
        connect(_range, &PeriodRangeBar::changed, this, search);
        _field = tools->searchField();
        _buttons = tools->tail();
        row->addWidget(tools);
    } else {
        _field = new SearchField(look.hint, this);
        _buttons = row;
        row->addWidget(_field, 1);
    }
    connect(_field->lineEdit(), &QLineEdit::returnPressed, this, search);
    _button = new MacButton(look.buttonLabel, look.buttonStyle, this);
    _button->setOnPressed(std::move(search));
    _buttons->addWidget(_button);
}

void RecordSearchBar::addButton(QWidget *button)
{
    _buttons->addWidget(button);
}

QString RecordSearchBar::keyword() const
{
    return _field->text();
}
