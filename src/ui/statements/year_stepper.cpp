#include "ui/statements/year_stepper.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>

YearStepper::YearStepper(int year, QWidget *parent)
    : QWidget(parent), _year(year),
      _previous(new MacIconButton(MacIcon::chevronLeft, 14, QStringLiteral("上一年"))),
      _label(new QLabel),
      _next(new MacIconButton(MacIcon::chevronRight, 14, QStringLiteral("下一年")))
{
    _label->setAlignment(Qt::AlignCenter);
    _label->setFont(appFont(13, QFont::DemiBold));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(_previous);
    row->addWidget(_label, 1);
    row->addWidget(_next);
    connect(_previous, &QAbstractButton::clicked, this, [this] { Q_EMIT changed(_year - 1); });
    connect(_next, &QAbstractButton::clicked, this, [this] { Q_EMIT changed(_year + 1); });
    setYear(year);
}

void YearStepper::setYear(int year)
{
    _year = year;
    _label->setText(shownText());
}

QString YearStepper::shownText() const
{
    return QString::number(_year) + QStringLiteral("年");
}
