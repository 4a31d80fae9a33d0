/*
 * Paints a rounded, filled button sized to its label, with an outline only while the pointer is
 * over it. Measuring and painting use the same font, so the text fits the fixed size.
 */
#include "ui/workbench/todo_button.h"

#include "widgets/app_theme.h"

#include <QPainter>

namespace {
constexpr int kTodoPaddingX = 10;
constexpr int kTodoPaddingY = 5;
constexpr double kTodoRadius = 7;
constexpr double kTodoTextSize = 12;
} // namespace

TodoButton::TodoButton(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // the outline follows the pointer
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TodoButton::sizeHint() const
{
    const QFontMetrics metrics(appFont(kTodoTextSize, QFont::Medium));
    // Padding counts on both sides: text 40 wide and 15 high gives 60 by 25.
    return {metrics.horizontalAdvance(text()) + 2 * kTodoPaddingX, metrics.height() + 2 * kTodoPaddingY};
}

void TodoButton::paintEvent(QPaintEvent *)
{
    const MacPalette &colors = MacColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(underMouse() ? QPen(colors.separator) : Qt::NoPen);
    painter.setBrush(colors.controlFill);
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTodoRadius, kTodoRadius);
    painter.setFont(appFont(kTodoTextSize, QFont::Medium));
    painter.setPen(colors.textPrimary);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
