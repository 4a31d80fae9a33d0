/*
 * Holds the two fixed colour sets and blends between palettes. light() and dark() each build their
 * set once, on first use, and then keep handing out the same object, while lerp() returns a new
 * palette by value, sending each field through lerpColor and each channel through lerpChannel.
 * Palettes are filled by position, so the values must stay in the order in which the struct
 * declares its fields.
 */
#include "theme/mac_palette.h"

#include <algorithm>

namespace {

QColor argb(QRgb value)
{
    // fromRgba keeps the top byte as alpha; QColor's constructor from a QRgb would ignore it.
    return QColor::fromRgba(value);
}

int lerpChannel(int from, int to, double t)
{
    // The cast drops the fraction instead of rounding: from 0 to 255 at t = 0.5 gives 127. The
    // clamp keeps a t outside 0..1 from producing a channel value QColor rejects.
    return std::clamp(static_cast<int>(from + (to - from) * t), 0, 255);
}

} // namespace

QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    return QColor(lerpChannel(from.red(), to.red(), t), lerpChannel(from.green(), to.green(), t),
                  lerpChannel(from.blue(), to.blue(), t), lerpChannel(from.alpha(), to.alpha(), t));
}

const MacPalette &MacPalette::light()
{
    static const MacPalette palette{
        argb(0xFF1D1D1F), argb(0xFF2C2C2E), argb(0xFF3A3A3C), argb(0xFF8E8E93), argb(0xFFAEAEB2),
        argb(0xFFD1D1D6), argb(0xFFE5E5EA), argb(0xFFF2F2F7), argb(0xFFF5F5F7), argb(0xFFECECEF),
        argb(0xFFFFFFFF), argb(0xFFFFFFFF),
        argb(0xFF3A3A3C), // a dark grey, not a red: warnings stay quiet in the light look
    };
    return palette;
}

const MacPalette &MacPalette::dark()
{
    static const MacPalette palette{
        argb(0xFFF5F5F7), argb(0xFFE5E5EA), argb(0xFFC7C7CC), argb(0xFF8E8E93), argb(0xFF636366),
        argb(0xFF48484A), argb(0xFF38383A), argb(0xFF3A3A3C), argb(0xFF1C1C1E), argb(0xFF2C2C2E),
        argb(0xFF2C2C2E), argb(0xFF3A3A3C), argb(0xFFFF453A),
    };
    return palette;
}

const MacPalette &MacPalette::of(Brightness brightness)
{
    return brightness == Brightness::dark ? dark() : light();
}

MacPalette MacPalette::lerp(const MacPalette &other, double t) const
{
    return MacPalette{
        lerpColor(textPrimary, other.textPrimary, t),
        lerpColor(textEmphasis, other.textEmphasis, t),
        lerpColor(textSecondary, other.textSecondary, t),
        lerpColor(textTertiary, other.textTertiary, t),
        lerpColor(textQuaternary, other.textQuaternary, t),
        lerpColor(outline, other.outline, t),
        lerpColor(separator, other.separator, t),
        lerpColor(controlFill, other.controlFill, t),
        lerpColor(windowBackground, other.windowBackground, t),
        lerpColor(sidebarBackground, other.sidebarBackground, t),
        lerpColor(surface, other.surface, t),
        lerpColor(selectedFill, other.selectedFill, t),
        lerpColor(danger, other.danger, t),
    };
}
