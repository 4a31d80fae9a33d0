#include "widgets/mac_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace mac_icons {

namespace {

// Icons are designed on a 24-unit grid and scaled to the box.
void paintOnGrid(QPainter &p, MacIcon icon)
{
    switch (icon) {
    case MacIcon::chevronLeft:
        p.drawPolyline(QPolygonF{{15, 5}, {8, 12}, {15, 19}});
        break;
    case MacIcon::chevronRight:
        p.drawPolyline(QPolygonF{{9, 5}, {16, 12}, {9, 19}});
        break;
    case MacIcon::chevronDown:
        p.drawPolyline(QPolygonF{{5, 9}, {12, 16}, {19, 9}});
        break;
    case MacIcon::calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 3, 3);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(p.pen().color());
        for (const QPointF &dot : {QPointF(8, 14), QPointF(12, 14), QPointF(16, 14), QPointF(8, 17.5), QPointF(12, 17.5)})
            p.drawEllipse(dot, 1.1, 1.1);
        p.restore();
        break;
    case MacIcon::eye:
    case MacIcon::eyeSlash: {
        QPainterPath lid;
        lid.moveTo(2, 12);
        lid.cubicTo(5.5, 5.5, 18.5, 5.5, 22, 12);
        lid.cubicTo(18.5, 18.5, 5.5, 18.5, 2, 12);
        p.drawPath(lid);
        p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
        if (icon == MacIcon::eyeSlash)
            p.drawLine(QPointF(4, 3.5), QPointF(20, 20.5));
        break;
    }
    }
}

} // namespace

void paint(QPainter &painter, MacIcon icon, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    const qreal scale = box.width() / 24.0;
    painter.scale(scale, scale);
    // Strokes stay about 1.5 logical pixels wide whatever the icon's size.
    QPen pen(color, std::clamp(1.6 / scale, 1.4, 2.6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    paintOnGrid(painter, icon);
    painter.restore();
}

QPixmap pixmap(MacIcon icon, int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(painter, icon, QRectF(0, 0, size, size), color);
    return pm;
}

} // namespace mac_icons
