/*
 * Sizes the pairing layouts in steps: width 1439 stays 1439, 1440 gives 1320.
 */
#include "screens/pairing/velta_pairing_metrics.h"

namespace velta {

qreal VeltaPairingMetrics::wideContentWidth(qreal width) {
    return width >= kCappedFrom ? kCappedContentWidth : width;
}

qreal VeltaPairingMetrics::compactSideMargin(qreal width) {
    // Bounds are exclusive: 420 gets 20.
    if (width < 420) {
        return 14;
    }
    if (width < 600) {
        return 20;
    }
    return 28;
}

} // namespace velta
