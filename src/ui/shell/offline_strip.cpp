/*
 * Paints a full-width button as a filled bar with an icon, one line of text and a separator, and
 * leaves the click to whoever connects to it. The text set in the constructor is both the painted
 * line and the accessible name.
 */
#include "ui/shell/offline_strip.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"

#include <QPainter>

namespace {
constexpr int kStripIconSize = 15;
constexpr int kStripGap = 8;
} // namespace

OfflineStrip::OfflineStrip(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("offlineStrip"));
    setText(QStringLiteral("当前离线：本地做账可用；智能分录、改密等需联网。点击可重试连接"));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize OfflineStrip::sizeHint() const
{
    return {400, kHeight};
}

void OfflineStrip::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.controlFill);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.separator);

    const QFont font = appFont(12.5);
    const QFontMetrics metrics(font);
    // Text gets what is left after 20 px at each side, the icon and the gap: at 400 px wide, 400 -
    // 40 - 15 - 8 = 337. Longer text ends in an ellipsis.
    const int textWidth = std::min(metrics.horizontalAdvance(text()), width() - 40 - kStripIconSize - kStripGap);
    const double left = 20;
    // The separator takes the bottom row, so the content is centred in the rows above it: 33 / 2 =
    // 16.5 at the fixed height.
    const double middle = (height() - 1) / 2.0;
    mac_icons::paint(painter, MacIcon::wifiSlash, QRectF(left, middle - kStripIconSize / 2.0, kStripIconSize, kStripIconSize),
                     colors.textSecondary);
    painter.setFont(font);
    painter.setPen(colors.textSecondary);
    painter.drawText(QRectF(left + kStripIconSize + kStripGap, 0, textWidth, height() - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, textWidth));
}
