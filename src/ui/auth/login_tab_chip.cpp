/*
 * Paints two small text buttons by hand on QAbstractButton, which supplies the click, keyboard and
 * focus handling. Neither keeps its own copy of the label: text() feeds both the size hint and the
 * painting, so the two must use matching fonts.
 */
#include "ui/auth/login_tab_chip.h"

#include "widgets/app_theme.h"

#include <QPainter>

LoginTabChip::LoginTabChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LoginTabChip::setSelected(bool selected)
{
    // No other chip is touched here, so a caller switching tabs has to set both.
    _selected = selected;
    update();
}

QSize LoginTabChip::sizeHint() const
{
    // Measured in semibold even when unselected, so selecting a chip never changes the width it
    // asks for.
    return {QFontMetrics(appFont(13, QFont::DemiBold)).horizontalAdvance(text()) + 24, kHeight};
}

void LoginTabChip::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from each edge centres the one-pixel outline on whole pixels, keeping it
    // sharp and unclipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // On a white card the selected chip keeps a hairline so it does not melt into the card.
    painter.setPen(_selected ? QPen(colors.separator, 1) : QPen(Qt::NoPen));
    painter.setBrush(_selected ? colors.selectedFill : colors.controlFill);
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(appFont(13, _selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(_selected ? colors.textPrimary : colors.textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

FooterLink::FooterLink(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint on mouse enter and leave, which the colour choice in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FooterLink::sizeHint() const
{
    const QFontMetrics metrics(appFont(12));
    return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
}

void FooterLink::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    QFont font = appFont(12);
    font.setUnderline(true);
    painter.setFont(font);
    painter.setPen(underMouse() ? colors.textSecondary : colors.textTertiary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
