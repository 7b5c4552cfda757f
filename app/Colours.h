#pragma once

#include <QColor>

class QPalette;

namespace app {

// A palette is dark when its window colour has an HSL lightness below 128,
// as dark desktop themes set it.
bool isDark(const QPalette& palette);

// The contrast ratio of two colours, from 1 (equal) to 21 (black on white),
// by their relative luminance.
double contrastRatio(const QColor& a, const QColor& b);

// `design` itself on a light palette, or where it reads at 4.5 : 1 against
// `background`; otherwise, on a dark palette, the nearest lighter shade of
// its hue that does, else the nearest darker one.
QColor textColourOn(const QColor& design, const QPalette& palette, const QColor& background);

} // namespace app
