/*
 * Attaches a black shadow of the given blur, downward offset and opacity (0 to 255), replacing any
 * graphics effect the widget had.
 */
#include "widgets/drop_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

void setDropShadow(QWidget *widget, double blurRadius, double offsetY, int alpha)
{
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blurRadius);
    shadow->setOffset(0, offsetY);
    shadow->setColor(QColor(0, 0, 0, alpha));
    widget->setGraphicsEffect(shadow);
}
