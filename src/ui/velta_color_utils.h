#pragma once

#include <QColor>

namespace velta {

// Small colour rules shared by the screens.
class VeltaColorUtils {
public:
    // Ink for text and icons drawn on a fill of `fill`: dark ink when the fill is light (its relative
    // luminance is above 0.42), opaque white otherwise. The fill's own alpha is not taken into account.
    static QColor contrastInkOn(const QColor& fill);

    // Relative luminance as WCAG 2.0 defines it, 0 (black) to 1 (white).
    static double relativeLuminance(const QColor& color);

    static constexpr QRgb kDarkInk = 0xFF0F172A;
    static constexpr double kLightFillThreshold = 0.42;
};

} // namespace velta
