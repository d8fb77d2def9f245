/*
 * Builds tints by replacing a constant's alpha and takes each button ink from the fill under it,
 * so changing a fill changes its ink too.
 */
#include "screens/pairing/velta_pairing_palette.h"

#include "ui/velta_color_utils.h"

namespace velta {

QColor VeltaPairingPalette::withOpacity(QRgb color, qreal opacity) {
    QColor result = QColor::fromRgba(color);
    result.setAlphaF(static_cast<float>(qBound<qreal>(0, opacity, 1)));
    return result;
}

QColor VeltaPairingPalette::accentInk() {
    return VeltaColorUtils::contrastInkOn(accent());
}

QColor VeltaPairingPalette::errorInk() {
    return VeltaColorUtils::contrastInkOn(errorButtonFill());
}

} // namespace velta
