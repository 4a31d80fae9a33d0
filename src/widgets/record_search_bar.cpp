#include "widgets/record_search_bar.h"

#include "widgets/mac_button.h"
#include "widgets/period_range_bar.h"
#include "widgets/search_field.h"

#include <QHBoxLayout>
#include <QLineEdit>

RecordSearchBar::RecordSearchBar(const Look &look, std::function<void()> search, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (look.rangeMonth) {
        _range = new PeriodRangeBar(this);
        _range->setRange(*look.rangeMonth, *look.rangeMonth);
        connect(_range, &PeriodRangeBar::changed, this, search);
        row->addWidget(_range);
    }
    _field = new SearchField(look.hint, this);
    connect(_field->lineEdit(), &QLineEdit::returnPressed, this, search);
    row->addWidget(_field, 1);
    _button = new MacButton(look.buttonLabel, look.buttonStyle, this);
    _button->setOnPressed(std::move(search));
    row->addWidget(_button);
}

void RecordSearchBar::addButton(QWidget *button)
{
    button->setParent(this);
    layout()->addWidget(button);
}

QString RecordSearchBar::keyword() const
{
    return _field->text();
}
