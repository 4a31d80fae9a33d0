/*
 * Centres the framed window, then derives the content rectangle from it; framePosition goes back
 * the other way.
 */
#include "window_placement.h"

WindowPlacement WindowPlacement::within(const QRect &available, const QMargins &frame, QSize wanted, QSize least)
{
    // A frame larger than the area would give a negative size.
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    WindowPlacement placement;
    placement.minimum = least.boundedTo(room);
    const QSize size = wanted.expandedTo(least).boundedTo(room);
    const QSize framed = size.grownBy(frame);
    // In a 1920 x 1040 area, a 30 pixel title bar puts 1280 x 800 content at (320, 135).
    const QPoint frameCorner(available.x() + (available.width() - framed.width()) / 2,
                             available.y() + (available.height() - framed.height()) / 2);
    placement.geometry = QRect(frameCorner + QPoint(frame.left(), frame.top()), size);
    return placement;
}

QPoint WindowPlacement::framePosition(const QMargins &frame) const
{
    return geometry.topLeft() - QPoint(frame.left(), frame.top());
}
