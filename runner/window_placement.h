#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where the main window goes on a screen: its content rectangle and its least content size, so that
// the window with the frame the window manager adds (title bar and borders) lies inside the
// screen's available area (the screen less its panels).
struct WindowPlacement {
    QRect geometry; // the content, without the frame
    QSize minimum;  // the least content size

    // The wanted size grown to the least size, then both bounded by the room the area leaves for
    // the content once the frame is added; the framed window is centred in the area.
    static WindowPlacement within(const QRect &available, const QMargins &frame, QSize wanted, QSize least);

    // The top-left corner of the frame around the content.
    QPoint framePosition(const QMargins &frame) const;
};
