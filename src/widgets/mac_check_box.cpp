/*
 * Paints a check box and its text by hand on top of QAbstractButton, which keeps the checked state
 * and flips it on a click. sizeHint and paintEvent share the font and the box and gap sizes, so
 * they must change together.
 */
#include "widgets/mac_check_box.h"

#include "widgets/app_theme.h"

#include <QPainter>

MacCheckBox::MacCheckBox(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by mouse, so a click flips the box without moving the focus to
    // it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MacCheckBox::sizeHint() const
{
    const QFontMetrics metrics(appFont(13));
    return {kBoxSize + kGap + metrics.horizontalAdvance(text()), std::max(kBoxSize + 4, metrics.height())};
}

void MacCheckBox::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    const AppTheme &theme = AppTheme::inEffect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically; the half pixel keeps the 1 px outline sharp. In a row 30 high the box is
    // 19 wide and starts at y 5.5.
    const QRectF box(0.5, (height() - kBoxSize) / 2.0 + 0.5, kBoxSize - 1, kBoxSize - 1);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.textPrimary);
        painter.drawRoundedRect(box, 5, 5);
        QPen tick(theme.onPrimary(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        // The tick's points are laid out on a 20-unit square; with the box at 19 a unit is 0.95.
        const double s = box.width() / 20.0;
        painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(5.5 * s, 10.2 * s),
                                       box.topLeft() + QPointF(8.6 * s, 13.2 * s),
                                       box.topLeft() + QPointF(14.5 * s, 7 * s)});
    } else {
        painter.setPen(QPen(underMouse() || hasFocus() ? colors.textTertiary : colors.outline, 1));
        painter.setBrush(colors.surface);
        painter.drawRoundedRect(box, 5, 5);
    }
    painter.setFont(appFont(13));
    painter.setPen(colors.textSecondary);
    painter.drawText(QRectF(kBoxSize + kGap, 0, width() - kBoxSize - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}
