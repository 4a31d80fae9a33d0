/*
 * Draws a pill-shaped choice button whose colours follow from the theme palette, its look and
 * whether it is chosen. A click does not change the chosen state; the owner does that through
 * setChosen(), which repaints.
 */
#include "ui/statements/statement_chip.h"

#include "widgets/app_theme.h"

#include <QPainter>

namespace {
constexpr int kChipPaddingX = 14;
constexpr int kChipHeight = 30;
constexpr double kChipTextSize = 13;
} // namespace

StatementChip::StatementChip(const QString &label, Look look, QWidget *parent)
    : QAbstractButton(parent), _look(look)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatementChip::setChosen(bool chosen)
{
    _chosen = chosen;
    update();
}

QColor StatementChip::fillColor() const
{
    const MacPalette &colors = MacColors::of(this);
    if (!_chosen)
        return Qt::transparent;
    return _look == Look::solid ? colors.textPrimary : colors.controlFill;
}

QColor StatementChip::borderColor() const
{
    const MacPalette &colors = MacColors::of(this);
    return _chosen ? colors.textPrimary : colors.separator;
}

QColor StatementChip::labelColor() const
{
    const MacPalette &colors = MacColors::of(this);
    if (!_chosen)
        return colors.textSecondary;
    return _look == Look::solid ? colors.surface : colors.textPrimary;
}

// Measures in the heavier font of the chosen state, so a chip keeps its size when it is chosen. A
// label 30 pixels wide gives 30 + 2 * 14 = 58 by 30.
QSize StatementChip::sizeHint() const
{
    const QFontMetrics metrics(appFont(kChipTextSize, QFont::DemiBold));
    return {metrics.horizontalAdvance(text()) + 2 * kChipPaddingX, kChipHeight};
}

void StatementChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on the path it follows, so the half-pixel inset keeps it inside the
    // widget: 58 by 30 becomes 57 by 29, with an end radius of 14.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(appFont(kChipTextSize, _chosen ? QFont::DemiBold : QFont::Medium));
    painter.setPen(labelColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
