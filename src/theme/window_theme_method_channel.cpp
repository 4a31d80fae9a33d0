/*
 * Forwards each call to the method channel named kName; exceptions pass through to the caller.
 */
#include "theme/window_theme_method_channel.h"

#include "util/method_channel.h"

QCoro::Task<> WindowThemeMethodChannel::invoke(QString method, QVariantMap arguments)
{
    co_await MethodChannel::named(QString::fromLatin1(kName)).invokeMethod(method, arguments);
}
