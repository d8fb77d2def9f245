#include "ui/velta_color_utils.h"

#include <cmath>

namespace velta {

namespace {

double linearised(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double VeltaColorUtils::relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linearised(rgb.red()) + 0.7152 * linearised(rgb.green()) +
           0.0722 * linearised(rgb.blue());
}

QColor VeltaColorUtils::contrastInkOn(const QColor& fill) {
    if (relativeLuminance(fill) > kLightFillThreshold) {
        return QColor::fromRgba(kDarkInk);
    }
    return QColor::fromRgba(0xFFFFFFFF);
}

} // namespace velta
