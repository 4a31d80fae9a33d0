/*
 * Paints one status line, an icon and bold text, where text() supplies the drawn words, the
 * measured width and the accessible name alike, so the three agree.
 */
#include "ui/auth/bind_status_row.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"

#include <QPainter>

namespace {
constexpr int kGap = 8;
const QColor kBoundGreen = QColor::fromRgba(0xFF34C759);
} // namespace

BindStatusRow::BindStatusRow(const QString &label, QWidget *parent) : QWidget(parent), _label(label)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void BindStatusRow::setBound(bool bound)
{
    _bound = bound;
    setAccessibleName(text());
    // The two wordings differ in length, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

QString BindStatusRow::text() const
{
    return _label + (_bound ? QStringLiteral("已绑定") : QStringLiteral("未绑定（必填）"));
}

QSize BindStatusRow::sizeHint() const
{
    // Must be the font that paintEvent draws with, or the measured width would not fit the text.
    const QFontMetrics metrics(appFont(14, QFont::DemiBold));
    return {kIconSize + kGap + metrics.horizontalAdvance(text()), std::max(kIconSize, metrics.height()) + 2};
}

void BindStatusRow::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the icon vertically: a height of 22 gives (22 - 18) / 2.0 = 2.
    const QRectF icon(0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (_bound)
        mac_icons::paint(painter, MacIcon::checkCircleFill, icon, kBoundGreen);
    else
        mac_icons::paint(painter, MacIcon::exclamationCircle, icon, colors.textSecondary);
    painter.setFont(appFont(14, QFont::DemiBold));
    painter.setPen(colors.textPrimary);
    painter.drawText(QRectF(kIconSize + kGap, 0, width() - kIconSize - kGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}
