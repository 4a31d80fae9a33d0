#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The line icons of the controls and the shell, drawn here so they stay crisp at any scale and
// take the palette's colours.
enum class MacIcon {
    chevronLeft, chevronRight, chevronDown, calendar, eye, eyeSlash,
    // sidebar sections
    grid, building, document, listBullet, cube, table, book, barChart, creditCard, richTextDocument,
    clipboard, paperPlane, gear,
    // shell and account screens
    sun, moon, person, wifiSlash, checkCircleFill, exclamationCircle,
    // vouchers
    paperclip, magnifyingGlass, plus, xmark,
    // row actions
    pencil, trash, link,
    // uploads
    arrowsCircle
};

namespace mac_icons {

// A pixmap of size × size logical pixels for the given device pixel ratio.
QPixmap pixmap(MacIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// Draws the icon into the square `box` of an active painter.
void paint(class QPainter &painter, MacIcon icon, const QRectF &box, const QColor &color);

} // namespace mac_icons
