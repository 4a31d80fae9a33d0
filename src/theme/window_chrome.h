#pragma once

#include <QCoroTask>

class WindowThemeChannel;

// The window's zoom, asked for by double-clicking the empty top strip of a screen (the native
// title bar is hidden).
class WindowChrome {
public:
    // Errors of the window are ignored: without an answer the window simply stays as it is.
    static QCoro::Task<> toggleZoom(WindowThemeChannel *windowChannel);
};
