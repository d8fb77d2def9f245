#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velta {

// The pairing screen's layout rules: which layout a width gets, its margins and column widths, and the
// sizes that change with the screen width. Pure functions; also the QML singleton `VeltaPairingMetrics`.
class VeltaPairingMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal wideBreakpoint READ wideBreakpoint CONSTANT)
    Q_PROPERTY(qreal railShare READ railShare CONSTANT)
    Q_PROPERTY(qreal verticalPadding READ verticalPadding CONSTANT)
    Q_PROPERTY(qreal minTouchTarget READ minTouchTarget CONSTANT)
    Q_PROPERTY(qreal connectButtonHeight READ connectButtonHeight CONSTANT)
    Q_PROPERTY(qreal pinPanelButtonHeight READ pinPanelButtonHeight CONSTANT)
    Q_PROPERTY(qreal prominentButtonHeight READ prominentButtonHeight CONSTANT)
    Q_PROPERTY(qreal cardMinHeight READ cardMinHeight CONSTANT)
    Q_PROPERTY(qreal cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(qreal cardActionMaxWidth READ cardActionMaxWidth CONSTANT)
    Q_PROPERTY(qreal statusDotBox READ statusDotBox CONSTANT)
    Q_PROPERTY(qreal statusDotDiameter READ statusDotDiameter CONSTANT)
    Q_PROPERTY(qreal focusBorderWidth READ focusBorderWidth CONSTANT)

public:
    using QObject::QObject;

    static constexpr qreal kWideBreakpoint = 860;
    static constexpr qreal kCappedFrom = 1440;
    static constexpr qreal kCappedContentWidth = 1320;

    static qreal wideBreakpoint() { return kWideBreakpoint; }
    static qreal railShare() { return 0.38; }
    static qreal verticalPadding() { return 36; }
    static qreal minTouchTarget() { return 56; }
    static qreal connectButtonHeight() { return 60; }
    static qreal pinPanelButtonHeight() { return 56; }
    // Banner buttons, the paste button and the demo button.
    static qreal prominentButtonHeight() { return 56; }
    static qreal cardMinHeight() { return 72; }
    static qreal cardRadius() { return 12; }
    static qreal cardActionMaxWidth() { return 140; }
    static qreal statusDotBox() { return 18; }
    static qreal statusDotDiameter() { return 9; }
    static qreal focusBorderWidth() { return 2.4; }

    // The wide two-column layout from 860 logical pixels on, the compact one below.
    Q_INVOKABLE static bool isWide(qreal width) { return width >= kWideBreakpoint; }
    // Wide layout: the centred content is capped at 1320 from 1440 on, else takes the whole width.
    Q_INVOKABLE static qreal wideContentWidth(qreal width);
    Q_INVOKABLE static qreal wideGutter(qreal width) { return width >= kCappedFrom ? 56 : 32; }
    // Left column of the wide layout (38 of 38 : 62); the stage column takes the rest.
    Q_INVOKABLE static qreal railWidth(qreal width) { return wideContentWidth(width) * railShare(); }
    Q_INVOKABLE static qreal railSideMargin(qreal width) { return 0.7 * wideGutter(width); }
    // Compact layout: side margins by screen width.
    Q_INVOKABLE static qreal compactSideMargin(qreal width);
    // A master card is compact on a narrow screen or in a narrow slot.
    Q_INVOKABLE static bool isCompactCard(qreal screenWidth, qreal cardWidth) {
        return screenWidth < 440 || cardWidth < 400;
    }
    // Narrow screens: the paste button shows only its icon; the code is typed a little smaller.
    Q_INVOKABLE static bool isNarrow(qreal screenWidth) { return screenWidth < 420; }
    Q_INVOKABLE static qreal pinFontSize(qreal screenWidth) { return isNarrow(screenWidth) ? 22 : 24; }
    Q_INVOKABLE static qreal pinLetterSpacing(qreal screenWidth) { return isNarrow(screenWidth) ? 6 : 8; }
    // The status dot's ring at animation time t in 0..1: its diameter and the opacity of its edge.
    Q_INVOKABLE static qreal pulseRingDiameter(qreal t) { return statusDotDiameter() + 9 * t; }
    Q_INVOKABLE static qreal pulseRingOpacity(qreal t) { return (1 - t) * 0.55; }
};

} // namespace velta
