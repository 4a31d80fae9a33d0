/*
 * A button that paints itself from two flags, selected and collapsed. The setters store a flag and
 * request a repaint, and paintEvent() draws background, icon and label from the result. Clicks do
 * not change the selection; the owner sets it.
 */
#include "ui/shell/nav_tile.h"

#include "widgets/app_theme.h"
#include "widgets/delayed_tool_tip.h"

#include <QPainter>

namespace {
constexpr int kPaddingX = 10;
constexpr int kLabelGap = 10;
} // namespace

NavTile::NavTile(const MacNavItem &item, QWidget *parent) : QAbstractButton(parent), _item(item)
{
    setObjectName(QStringLiteral("navTile_") + item.key);
    setText(item.label);
    setAccessibleName(item.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which the hover wash in paintEvent()
    // relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    DelayedToolTip::install(this, kToolTipDelayMs);
}

void NavTile::setSelected(bool selected)
{
    _selected = selected;
    update();
}

void NavTile::setCollapsed(bool collapsed)
{
    _collapsed = collapsed;
    // Collapsed, the label is only a tooltip.
    setToolTip(collapsed ? _item.label : QString());
    // The size hint depends on the flag, 34 high expanded and 36 collapsed, so the layout must ask
    // again.
    updateGeometry();
    update();
}

QColor NavTile::iconColor() const
{
    const MacPalette &colors = MacColors::of(this);
    return _selected ? colors.textPrimary : colors.textTertiary;
}

QColor NavTile::labelColor() const
{
    const MacPalette &colors = MacColors::of(this);
    return _selected ? colors.textPrimary : colors.textSecondary;
}

QSize NavTile::sizeHint() const
{
    return {_collapsed ? kCollapsedHeight : 200, _collapsed ? kCollapsedHeight : kExpandedHeight};
}

void NavTile::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Selection wins over hover, focus and press: a selected tile gets no wash. For the others the
    // wash deepens from 5 to 9 percent while pressed.
    if (_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.selectedFill);
        painter.drawRoundedRect(box, 8, 8);
    } else if (underMouse() || hasFocus()) {
        QColor wash = colors.textPrimary;
        wash.setAlphaF(isDown() ? 0.09 : 0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(box, 8, 8);
    }

    if (_collapsed) {
        const QRectF icon((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
        mac_icons::paint(painter, _item.icon, icon, iconColor());
        return;
    }
    const QRectF icon(kPaddingX, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    mac_icons::paint(painter, _item.icon, icon, iconColor());
    const QFont font = appFont(13, _selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(labelColor());
    // The label starts at 10 + 18 + 10 = 38, so a tile 208 wide leaves 208 - 38 - 10 = 160 for it.
    const double x = kPaddingX + kIconSize + kLabelGap;
    const QRectF text(x, 0, width() - x - kPaddingX, height());
    // Eliding measures with the font being drawn, because the heavier selected label can need more
    // room.
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(_item.label, Qt::ElideRight, int(text.width())));
}
