/*
 * Paints a one-line label on a rounded fill, with both colours worked out from the tone and the
 * highlight at each paint. The setters store the new state and ask for a repaint; a new label also
 * asks for a new layout, since the size rests on the text and the font. sizeHint() and
 * paintEvent() build the same font, so the text measured is the text drawn.
 */
#include "widgets/status_chip.h"

#include "widgets/app_theme.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int kStatusChipPaddingX = 8;
constexpr int kStatusChipPaddingY = 3;
constexpr double kRadius = 6;
constexpr double kTextSize = 11;
} // namespace

StatusChip::StatusChip(const QString &label, StatusChipTone tone, bool highlighted, QWidget *parent)
    : QWidget(parent), _label(label), _tone(tone), _highlighted(highlighted)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void StatusChip::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    // With a fixed size policy the layout gives the chip its hint and no more, so a longer label
    // needs the hint read again.
    updateGeometry();
    update();
}

void StatusChip::setTone(StatusChipTone tone)
{
    _tone = tone;
    update();
}

void StatusChip::setHighlighted(bool highlighted)
{
    _highlighted = highlighted;
    update();
}

QColor StatusChip::fillColor() const
{
    switch (_tone) {
    case StatusChipTone::positive:
        return QColor::fromRgba(0xFF1D7A46);
    case StatusChipTone::warning:
        return QColor::fromRgba(0xFFB45309);
    case StatusChipTone::neutral:
        break;
    }
    return _highlighted ? MacColors::of(this).textPrimary : MacColors::of(this).controlFill;
}

QColor StatusChip::textColor() const
{
    if (_tone != StatusChipTone::neutral)
        return Qt::white;
    return _highlighted ? AppTheme::inEffect().onPrimary() : MacColors::of(this).textSecondary;
}

QSize StatusChip::sizeHint() const
{
    const QFontMetrics metrics(appFont(kTextSize, QFont::Medium));
    // A text 40 pixels wide gives a chip of 40 + 2 * 8 = 56 pixels.
    return {metrics.horizontalAdvance(_label) + 2 * kStatusChipPaddingX, metrics.height() + 2 * kStatusChipPaddingY};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setFont(appFont(kTextSize, QFont::Medium));
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, _label);
}

void StatusChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        updateGeometry();
}
