/*
 * Paints an icon and a title as one centred block, without child widgets or a layout. Palette and
 * font are fetched on each paint, and an empty title leaves the page blank, even if there is an
 * icon.
 */
#include "ui/shell/empty_section_page.h"

#include "widgets/app_theme.h"

#include <QPainter>

namespace {
constexpr int kIconSize = 44;
constexpr int kGap = 14;
} // namespace

EmptySectionPage::EmptySectionPage(const QString &title, std::optional<MacIcon> icon, QWidget *parent)
    : QWidget(parent), _title(title), _icon(icon)
{
    setObjectName(QStringLiteral("emptySectionPage"));
    setAccessibleName(title);
}

void EmptySectionPage::paintEvent(QPaintEvent *)
{
    if (_title.isEmpty())
        return;
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = appFont(17, QFont::DemiBold);
    const int textHeight = QFontMetrics(font).height();
    // The gap counts only when there is an icon. With a text height of 21 the block is 44 + 14 +
    // 21 = 79, so on a page 600 high it starts at 260.5 - 24 = 236.5.
    const int total = (_icon ? kIconSize + kGap : 0) + textHeight;
    double y = (height() - total) / 2.0 - 24; // a little above the middle reads as centred
    if (_icon) {
        mac_icons::paint(painter, *_icon, QRectF((width() - kIconSize) / 2.0, y, kIconSize, kIconSize),
                         colors.textQuaternary);
        y += kIconSize + kGap;
    }
    painter.setFont(font);
    painter.setPen(colors.textTertiary);
    painter.drawText(QRectF(0, y, width(), textHeight), Qt::AlignCenter, _title);
}
