/*
 * Computes luminance, contrast and blending for screen colours. Channels are linearised, weighted
 * into a luminance, and two luminances form the contrast ratio that decides between dark and white
 * ink. Blending works directly on the encoded channels instead.
 */
#include "ui/velta_color_utils.h"

#include <algorithm>
#include <cmath>

namespace velta {

namespace {

double linearised(int channel) {
    const double c = channel / 255.0;
    // Channels 0 to 10 take the straight segment (10 / 255 is about 0.0392); from 11 up the power
    // curve applies.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double VeltaColorUtils::relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linearised(rgb.red()) + 0.7152 * linearised(rgb.green()) +
           0.0722 * linearised(rgb.blue());
}

double VeltaColorUtils::contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Max and min make the argument order irrelevant, and 0.05 keeps the divisor above zero for
    // black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor VeltaColorUtils::contrastInkOn(const QColor& fill) {
    const QColor dark = QColor::fromRgba(kDarkInk);
    const QColor white = QColor::fromRgba(0xFFFFFFFF);
    // Whichever ink reads better; a fixed luminance cut-off put white on mid-tone fills such as amber,
    // where dark ink is far more legible.
    return contrastRatio(dark, fill) > contrastRatio(white, fill) ? dark : white;
}

QColor VeltaColorUtils::composite(const QColor& over, const QColor& under) {
    const QColor a = over.toRgb();
    const QColor b = under.toRgb();
    const double alpha = a.alphaF();
    // For example, 200 over 100 at alpha 0.25 gives 50 + 75 = 125.
    auto mix = [alpha](int top, int bottom) { return qRound(top * alpha + bottom * (1.0 - alpha)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QColor VeltaColorUtils::withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace velta
