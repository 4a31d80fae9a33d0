#include "widgets/mac_choice_box.h"

#include "widgets/app_theme.h"
#include "widgets/mac_icons.h"

#include <QPainter>

MacChoiceBox::MacChoiceBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("macChoice"));
    setCursor(Qt::PointingHandCursor);
}

void MacChoiceBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The style sheet draws the box; the chevron is ours so it follows the palette.
    QPainter painter(this);
    const QRectF box(width() - kChevronInset - kChevronSize, (height() - kChevronSize) / 2.0, kChevronSize, kChevronSize);
    mac_icons::paint(painter, MacIcon::chevronDown, box,
                     isEnabled() ? MacColors::of(this).textSecondary : MacColors::of(this).textTertiary);
}
