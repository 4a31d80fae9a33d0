/*
 * Sends "toggleZoom" without arguments through the given channel, doing nothing when the channel
 * is null.
 */
#include "theme/window_chrome.h"

#include "theme/window_theme_channel.h"

QCoro::Task<> WindowChrome::toggleZoom(WindowThemeChannel *windowChannel)
{
    if (!windowChannel)
        co_return;
    try {
        co_await windowChannel->invoke(QString::fromLatin1("toggleZoom"), QVariantMap());
    } catch (...) {
    }
}
