#include "ui/vouchers/choice_chip.h"

#include "widgets/app_theme.h"

#include <QPainter>

ChoiceChip::ChoiceChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceChip::setChosen(bool chosen)
{
    _chosen = chosen;
    update();
}

void ChoiceChip::setOutlined(bool outlined)
{
    _outlined = outlined;
    update();
}

QSize ChoiceChip::sizeHint() const
{
    return {QFontMetrics(appFont(13, QFont::DemiBold)).horizontalAdvance(text()) + 28, kHeight};
}

void ChoiceChip::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool bordered = _outlined && !_chosen;
    painter.setPen(bordered ? QPen(colors.separator, 1) : QPen(Qt::NoPen));
    painter.setBrush(_chosen ? colors.textPrimary : colors.controlFill);
    const QRectF box = bordered ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    painter.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    painter.setFont(appFont(13, _chosen ? QFont::DemiBold : QFont::Normal));
    painter.setPen(_chosen ? AppTheme::inEffect().onPrimary() : colors.textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
