/*
 * Shows a single icon as a button, centred in a square that asks for at least the minimum side.
 * Changing the icon or tint only repaints; changing the minimum side makes the layout ask for the
 * size again.
 */
#include "widgets/mac_icon_button.h"

#include "widgets/app_theme.h"

#include <QPainter>

MacIconButton::MacIconButton(MacIcon icon, int iconSize, const QString &toolTip, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _iconSize(iconSize)
{
    setToolTip(toolTip);
    // There is no caption, so the tooltip text also names the button for screen readers.
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MacIconButton::setIcon(MacIcon icon)
{
    _icon = icon;
    update();
}

void MacIconButton::setTint(Tint tint)
{
    _tint = tint;
    update();
}

void MacIconButton::setMinimumSide(int side)
{
    _minimumSide = side;
    updateGeometry();
}

QSize MacIconButton::sizeHint() const
{
    // An icon of 16 asks for 24 and is raised to the default 28; one of 24 asks for 32.
    const int side = std::max(_minimumSide, _iconSize + 8);
    return {side, side};
}

void MacIconButton::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus shows as the same wash as hovering; no separate ring is drawn.
    if (isEnabled() && (underMouse() || isDown() || hasFocus())) {
        QColor wash = colors.textPrimary;
        wash.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    QColor ink = _tint == Tint::secondary ? colors.textSecondary : colors.textTertiary;
    if (!isEnabled())
        ink.setAlphaF(0.4);
    const QRectF box((width() - _iconSize) / 2.0, (height() - _iconSize) / 2.0, _iconSize, _iconSize);
    mac_icons::paint(painter, _icon, box, ink);
}
