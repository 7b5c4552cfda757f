/*
 * Keeps a design colour legible against a dark window. textColourOn returns the colour as it is
 * when the palette is light or contrastRatio suffices; otherwise it varies only the HSL lightness.
 * The functions keep no state between calls.
 */
#include "Colours.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kReadableContrast = 4.5;

// Turns an sRGB component from 0 to 255 into linear light from 0 to 1, which luminance needs
// before weighting.
double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) +
           0.0722 * channel(rgb.blue());
}

} // namespace

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 also keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColourOn(const QColor& design, const QPalette& palette, const QColor& background) {
    if (!isDark(palette) || contrastRatio(design, background) >= kReadableContrast)
        return design;
    const QColor hsl = design.toHsl();
    // A grey has hue -1, which fromHsl accepts, so its shades stay grey.
    auto shade = [&hsl](int lightness) {
        return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
    };
    // Lighter first, as dark themes draw text; a mid grey window may need
    // a darker shade instead.
    for (int lightness = hsl.lightness(); lightness <= 255; ++lightness) {
        if (contrastRatio(shade(lightness), background) >= kReadableContrast)
            return shade(lightness);
    }
    // Restarts at the design's lightness, so the first hit is the nearest darker shade.
    for (int lightness = hsl.lightness(); lightness >= 0; --lightness) {
        if (contrastRatio(shade(lightness), background) >= kReadableContrast)
            return shade(lightness);
    }
    // No shade reads at 4.5 : 1 (impossible for any colour): the one that
    // reads best.
    const QColor white = shade(255);
    const QColor black = shade(0);
    return contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
}

} // namespace app
