/*
 * Draws line icons from code in a given colour and size. paint moves and scales the painter so the
 * box becomes a 24-unit grid, sets a round pen in the wanted colour with no fill, and lets
 * paintOnGrid draw the chosen shape; pixmap runs the same path into a transparent image. The cases
 * start from the pen and brush as paint left them, so a filled detail has to set the brush itself,
 * and does so between save and restore.
 */
#include "widgets/mac_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace mac_icons {

namespace {

// Icons are designed on a 24-unit grid and scaled to the box.
void paintOnGrid(QPainter &p, MacIcon icon)
{
    // There is no default: a new icon needs its own case, or nothing is drawn for it.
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
        // Two curves from corner to corner bulge to about y 7.1 and 16.9, which leaves room for
        // the iris of radius 3.2, reaching from 8.8 to 15.2.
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
    case MacIcon::grid:
        for (const QPointF &corner : {QPointF(4, 4), QPointF(13.5, 4), QPointF(4, 13.5), QPointF(13.5, 13.5)})
            p.drawRoundedRect(QRectF(corner, QSizeF(6.5, 6.5)), 1.8, 1.8);
        break;
    case MacIcon::building:
        p.drawRoundedRect(QRectF(5, 3.5, 10, 17), 1.5, 1.5);
        p.drawPolyline(QPolygonF{{15, 9}, {19, 9}, {19, 20.5}});
        p.drawLine(QPointF(3, 20.5), QPointF(21, 20.5));
        for (double y : {7.5, 11.5, 15.5}) {
            p.drawLine(QPointF(8, y), QPointF(8.8, y));
            p.drawLine(QPointF(11.2, y), QPointF(12, y));
        }
        break;
    case MacIcon::document:
    case MacIcon::richTextDocument: {
        // Runs from the cut corner round the left side to (19, 8); closing the path draws the
        // diagonal cut, and each quadTo rounds one corner by 2 units.
        QPainterPath sheet;
        sheet.moveTo(14, 3);
        sheet.lineTo(7, 3);
        sheet.quadTo(5, 3, 5, 5);
        sheet.lineTo(5, 19);
        sheet.quadTo(5, 21, 7, 21);
        sheet.lineTo(17, 21);
        sheet.quadTo(19, 21, 19, 19);
        sheet.lineTo(19, 8);
        sheet.closeSubpath();
        sheet.moveTo(14, 3);
        sheet.lineTo(19, 8);
        p.drawPath(sheet);
        p.drawPolyline(QPolygonF{{14, 3}, {14, 8}, {19, 8}});
        if (icon == MacIcon::document) {
            p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
            p.drawLine(QPointF(8.5, 15.5), QPointF(15.5, 15.5));
        } else {
            p.drawRect(QRectF(8.5, 11, 3.5, 3.5));
            p.drawLine(QPointF(13.5, 12), QPointF(15.5, 12));
            p.drawLine(QPointF(8.5, 17.5), QPointF(15.5, 17.5));
        }
        break;
    }
    case MacIcon::listBullet:
        for (double y : {6.5, 12.0, 17.5})
            p.drawLine(QPointF(9.5, y), QPointF(20, y));
        p.save();
        // The pen still strokes these dots, so half its width adds to the radius: 0.9 becomes 1.7
        // with a pen of 1.6.
        p.setBrush(p.pen().color());
        for (double y : {6.5, 12.0, 17.5})
            p.drawEllipse(QPointF(5, y), 0.9, 0.9);
        p.restore();
        break;
    case MacIcon::cube:
        p.drawPolygon(QPolygonF{{12, 3}, {20, 7.5}, {20, 16.5}, {12, 21}, {4, 16.5}, {4, 7.5}});
        p.drawPolyline(QPolygonF{{4, 7.5}, {12, 12}, {20, 7.5}});
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
        break;
    case MacIcon::table:
        p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        p.drawLine(QPointF(3.5, 14.5), QPointF(20.5, 14.5));
        p.drawLine(QPointF(9.5, 4.5), QPointF(9.5, 19.5));
        break;
    case MacIcon::book: {
        // One stroke: from the top of the spine round the left page to its foot, back round the
        // right page, and last down the spine.
        QPainterPath pages;
        pages.moveTo(12, 6.5);
        pages.cubicTo(9.5, 4.5, 6, 4.5, 3.5, 5.5);
        pages.lineTo(3.5, 19);
        pages.cubicTo(6, 18, 9.5, 18, 12, 20);
        pages.cubicTo(14.5, 18, 18, 18, 20.5, 19);
        pages.lineTo(20.5, 5.5);
        pages.cubicTo(18, 4.5, 14.5, 4.5, 12, 6.5);
        pages.lineTo(12, 20);
        p.drawPath(pages);
        break;
    }
    case MacIcon::barChart:
        p.drawRoundedRect(QRectF(4.5, 12, 3.5, 8), 1, 1);
        p.drawRoundedRect(QRectF(10.25, 7.5, 3.5, 12.5), 1, 1);
        p.drawRoundedRect(QRectF(16, 4, 3.5, 16), 1, 1);
        break;
    case MacIcon::creditCard:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2.5, 2.5);
        p.drawLine(QPointF(3, 9.5), QPointF(21, 9.5));
        p.drawLine(QPointF(6.5, 14.8), QPointF(10.5, 14.8));
        break;
    case MacIcon::clipboard:
        p.drawRoundedRect(QRectF(5, 5, 14, 16), 2.5, 2.5);
        p.drawRoundedRect(QRectF(9, 3, 6, 4), 1.2, 1.2);
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        p.drawLine(QPointF(8.5, 15), QPointF(15.5, 15));
        p.drawLine(QPointF(8.5, 18.2), QPointF(12.5, 18.2));
        break;
    case MacIcon::paperPlane:
        p.drawPolygon(QPolygonF{{21, 3}, {3, 10.5}, {10.5, 13.5}, {13.5, 21}});
        p.drawLine(QPointF(21, 3), QPointF(10.5, 13.5));
        break;
    case MacIcon::gear: {
        QPainterPath teeth;
        constexpr int kTeeth = 8;
        for (int i = 0; i < kTeeth * 2; ++i) {
            // Sixteen steps of 22.5 degrees, even ones at the tooth radius and odd ones at the gap
            // radius. The start is turned back by 11.25 degrees, so step 0 runs from -11.25 to
            // 11.25 and the first tooth is centred on the right.
            const double angle = (i * std::numbers::pi) / kTeeth - std::numbers::pi / (kTeeth * 2);
            const double r = i % 2 == 0 ? 8.6 : 6.6;
            const double a0 = angle;
            const double a1 = angle + std::numbers::pi / kTeeth;
            const QPointF from(12 + r * std::cos(a0), 12 + r * std::sin(a0));
            const QPointF to(12 + r * std::cos(a1), 12 + r * std::sin(a1));
            // A later step begins at the angle where the last one ended but at the other radius,
            // so lineTo draws the tooth's flank; the first has nothing to join.
            if (i == 0)
                teeth.moveTo(from);
            else
                teeth.lineTo(from);
            teeth.lineTo(to);
        }
        teeth.closeSubpath();
        p.drawPath(teeth);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
        break;
    }
    case MacIcon::sun:
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 8; ++i) {
            const double angle = i * std::numbers::pi / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(angle), 12 + 7 * std::sin(angle)),
                       QPointF(12 + 9.2 * std::cos(angle), 12 + 9.2 * std::sin(angle)));
        }
        break;
    case MacIcon::moon: {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath bite;
        bite.addEllipse(QPointF(17, 7.5), 7.5, 7.5);
        // Cutting one path from the other gives a single crescent outline; drawing the bite over
        // the disc would show both circles, as nothing is filled.
        p.drawPath(disc.subtracted(bite));
        break;
    }
    case MacIcon::person:
        p.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        {
            QPainterPath body;
            body.moveTo(4.5, 20);
            body.cubicTo(5.5, 15.5, 8.5, 13.5, 12, 13.5);
            body.cubicTo(15.5, 13.5, 18.5, 15.5, 19.5, 20);
            p.drawPath(body);
        }
        break;
    case MacIcon::wifiSlash:
        // Both arcs are centred on (12, 15) and run from 40 to 140 degrees, so they open evenly
        // about straight up.
        p.drawArc(QRectF(2, 5, 20, 20), 40 * 16, 100 * 16);
        p.drawArc(QRectF(5.5, 8.5, 13, 13), 40 * 16, 100 * 16);
        p.save();
        p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(12, 18), 1, 1);
        p.restore();
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    case MacIcon::checkCircleFill: {
        p.save();
        p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        // Built after the disc has taken the pen's colour as its brush. The tick is white whatever
        // the icon's colour, so the icon needs a colour that white shows on.
        QPen tick(Qt::white, p.pen().widthF() * 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(tick);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{{7.5, 12.3}, {10.7, 15.3}, {16.5, 9}});
        p.restore();
        break;
    }
    case MacIcon::exclamationCircle:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.save();
        p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(12, 16.6), 0.6, 0.6);
        p.restore();
        break;
    case MacIcon::paperclip: {
        // One wire: down the right, under the bottom, up the left, over the top and down again to
        // the small inner bend. A span of -180 is half a turn clockwise, and arcTo adds a line
        // where an arc starts elsewhere, as from (7.5, 6.5) to (7.5, 5.5).
        QPainterPath clip;
        clip.moveTo(16.5, 8);
        clip.lineTo(16.5, 16.5);
        clip.arcTo(QRectF(7.5, 12, 9, 9), 0, -180);
        clip.lineTo(7.5, 6.5);
        clip.arcTo(QRectF(7.5, 2.5, 6, 6), 180, -180);
        clip.lineTo(13.5, 15.5);
        clip.arcTo(QRectF(10.5, 14, 3, 3), 0, -180);
        clip.lineTo(10.5, 8);
        p.drawPath(clip);
        break;
    }
    case MacIcon::magnifyingGlass:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case MacIcon::plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case MacIcon::xmark:
        p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case MacIcon::pencil: {
        QPainterPath body;
        body.moveTo(15.5, 4.5);
        body.lineTo(19.5, 8.5);
        body.lineTo(8.5, 19.5);
        body.lineTo(4, 20);
        body.lineTo(4.5, 15.5);
        body.closeSubpath();
        p.drawPath(body);
        p.drawLine(QPointF(13, 7), QPointF(17, 11));
        break;
    }
    case MacIcon::trash:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF{{9, 6.5}, {9.5, 3.8}, {14.5, 3.8}, {15, 6.5}});
        p.drawPolyline(QPolygonF{{6, 6.5}, {7, 20}, {17, 20}, {18, 6.5}});
        p.drawLine(QPointF(10, 10), QPointF(10.3, 16.5));
        p.drawLine(QPointF(14, 10), QPointF(13.7, 16.5));
        break;
    case MacIcon::link: {
        // Two rounded links on the diagonal, joined by a short bar.
        p.save();
        // The origin goes to the centre first, so the turn is about the middle of the icon; the
        // two links then overlap by one unit there.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
        p.restore();
        break;
    }
    case MacIcon::arrowsCircle:
        // Two arcs chasing each other round the centre, each ending in an arrow head.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 20 * 16, 140 * 16);
        // The first arc turned by 180 degrees, which leaves gaps of 40 degrees at the left and
        // right; the arrow heads too mirror each other through the centre.
        p.drawArc(QRectF(4.5, 4.5, 15, 15), 200 * 16, 140 * 16);
        p.drawPolyline(QPolygonF{{3.5, 8.5}, {5.5, 11.2}, {8.6, 9.6}});
        p.drawPolyline(QPolygonF{{20.5, 15.5}, {18.5, 12.8}, {15.4, 14.4}});
        break;
    }
}

} // namespace

void paint(QPainter &painter, MacIcon icon, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Only the width sets the scale, so the box is taken as square; in a taller one the icon stays
    // at the top.
    const qreal scale = box.width() / 24.0;
    painter.scale(scale, scale);
    // Strokes stay about 1.5 logical pixels wide whatever the icon's size.
    QPen pen(color, std::clamp(1.6 / scale, 1.4, 2.6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The width is in grid units, as the painter is already scaled: a box of 16 gives 2.4 units,
    // or 1.6 px; one of 12 is held at 2.6, or 1.3 px; one of 48 is raised to 1.4, or 2.8 px.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    paintOnGrid(painter, icon);
    painter.restore();
}

QPixmap pixmap(MacIcon icon, int size, const QColor &color, qreal devicePixelRatio)
{
    // size is in logical pixels: 16 at a ratio of 2 gives a 32 × 32 image, and setting the ratio
    // below lets the painter go on using 16.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    paint(painter, icon, QRectF(0, 0, size, size), color);
    return pm;
}

} // namespace mac_icons
