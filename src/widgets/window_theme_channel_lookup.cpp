/*
 * Asks the service registry on each call, so a channel provided later replaces the static one,
 * built on first fallback.
 */
#include "widgets/window_theme_channel_lookup.h"

#include "theme/window_theme_method_channel.h"
#include "util/service_registry.h"

WindowThemeChannel *windowThemeChannel()
{
    if (auto *provided = services().find<WindowThemeChannel>())
        return provided;
    static WindowThemeMethodChannel processChannel;
    return &processChannel;
}
