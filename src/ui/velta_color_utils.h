#pragma once

#include <QColor>

namespace velta {

// Small colour rules shared by the screens.
class VeltaColorUtils {
public:
    // Ink for text and icons drawn on a fill of `fill`: dark ink or opaque white, whichever has the
    // higher contrast with it. The fill's own alpha is not taken into account.
    static QColor contrastInkOn(const QColor& fill);

    // WCAG 2.0 contrast ratio, 1 (same luminance) to 21 (black on white); alpha is ignored.
    static double contrastRatio(const QColor& a, const QColor& b);

    // Blends `over` (with its alpha) onto the opaque `under`: the colour the eye sees.
    static QColor composite(const QColor& over, const QColor& under);

    // Relative luminance as WCAG 2.0 defines it, 0 (black) to 1 (white).
    static double relativeLuminance(const QColor& color);

    // `color` with its alpha set to `alpha` (0 to 1).
    static QColor withAlpha(QColor color, qreal alpha);

    static constexpr QRgb kDarkInk = 0xFF0F172A;
};

} // namespace velta
