#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velta {

// The pairing screen's own colours. The screen is always dark, whatever the board's light or dark
// choice, so that a display that lost its master register looks the same in every kitchen. Also the
// QML singleton `VeltaPairingPalette`; the tints the views need are roles of their own here, so that no
// colour is made up in QML.
class VeltaPairingPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(QColor raisedSurface READ raisedSurface CONSTANT)
    Q_PROPERTY(QColor cardSurface READ cardSurface CONSTANT)
    Q_PROPERTY(QColor highlightedCardSurface READ highlightedCardSurface CONSTANT)
    Q_PROPERTY(QColor inputFill READ inputFill CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor primaryText READ primaryText CONSTANT)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor connected READ connected CONSTANT)
    Q_PROPERTY(QColor darkInk READ darkInk CONSTANT)

    // Ink on the filled buttons and on a highlighted card's action.
    Q_PROPERTY(QColor accentInk READ accentInk CONSTANT)
    Q_PROPERTY(QColor errorInk READ errorInk CONSTANT)
    // Fill of the "danger" buttons: a deeper red than `error`, which stays bright for text on the page.
    Q_PROPERTY(QColor errorButtonFill READ errorButtonFill CONSTANT)

    // Tints.
    Q_PROPERTY(QColor accentTileFill READ accentTileFill CONSTANT)       // accent 14 %
    Q_PROPERTY(QColor accentTileEdge READ accentTileEdge CONSTANT)       // accent 45 %
    Q_PROPERTY(QColor accentSoftFill READ accentSoftFill CONSTANT)       // accent 16 %: outlined, idle action
    Q_PROPERTY(QColor accentPressedFill READ accentPressedFill CONSTANT) // accent 18 %: outlined, pressed
    Q_PROPERTY(QColor accentHoverEdge READ accentHoverEdge CONSTANT)     // accent 55 %: hovered card
    Q_PROPERTY(QColor errorNoticeFill READ errorNoticeFill CONSTANT)     // error 10 %
    Q_PROPERTY(QColor errorNoticeEdge READ errorNoticeEdge CONSTANT)     // error 45 %
    Q_PROPERTY(QColor revokedEdge READ revokedEdge CONSTANT)             // error 55 %
    Q_PROPERTY(QColor pinPanelEdge READ pinPanelEdge CONSTANT)           // warning 70 %
    Q_PROPERTY(QColor hintText READ hintText CONSTANT)                   // muted 90 %

public:
    using QObject::QObject;

    static constexpr QRgb kPageBackground = 0xFF090D14;
    static constexpr QRgb kRaisedSurface = 0xFF0F1520;
    static constexpr QRgb kCardSurface = 0xFF151D2B;
    static constexpr QRgb kHighlightedCardSurface = 0xFF1C2638;
    static constexpr QRgb kInputFill = 0xFF0D131D;
    static constexpr QRgb kHairline = 0xFF243146;
    static constexpr QRgb kPrimaryText = 0xFFF8FAFC;
    static constexpr QRgb kSecondaryText = 0xFFA9B8CE;
    static constexpr QRgb kMutedText = 0xFF8395B0;
    static constexpr QRgb kAccent = 0xFFD97706;
    static constexpr QRgb kWarning = 0xFFF59E0B;
    static constexpr QRgb kError = 0xFFF87171;
    static constexpr QRgb kErrorButtonFill = 0xFFB91C1C;
    static constexpr QRgb kConnected = 0xFF10B981;
    static constexpr QRgb kDarkInk = 0xFF0F172A;

    // `color` with its alpha replaced by `opacity` (0..1).
    static QColor withOpacity(QRgb color, qreal opacity);

    static QColor pageBackground() { return QColor::fromRgba(kPageBackground); }
    static QColor raisedSurface() { return QColor::fromRgba(kRaisedSurface); }
    static QColor cardSurface() { return QColor::fromRgba(kCardSurface); }
    static QColor highlightedCardSurface() { return QColor::fromRgba(kHighlightedCardSurface); }
    static QColor inputFill() { return QColor::fromRgba(kInputFill); }
    static QColor hairline() { return QColor::fromRgba(kHairline); }
    static QColor primaryText() { return QColor::fromRgba(kPrimaryText); }
    static QColor secondaryText() { return QColor::fromRgba(kSecondaryText); }
    static QColor mutedText() { return QColor::fromRgba(kMutedText); }
    static QColor accent() { return QColor::fromRgba(kAccent); }
    static QColor warning() { return QColor::fromRgba(kWarning); }
    static QColor error() { return QColor::fromRgba(kError); }
    static QColor errorButtonFill() { return QColor::fromRgba(kErrorButtonFill); }
    static QColor connected() { return QColor::fromRgba(kConnected); }
    static QColor darkInk() { return QColor::fromRgba(kDarkInk); }

    static QColor accentInk();
    static QColor errorInk();

    static QColor accentTileFill() { return withOpacity(kAccent, 0.14); }
    static QColor accentTileEdge() { return withOpacity(kAccent, 0.45); }
    static QColor accentSoftFill() { return withOpacity(kAccent, 0.16); }
    static QColor accentPressedFill() { return withOpacity(kAccent, 0.18); }
    static QColor accentHoverEdge() { return withOpacity(kAccent, 0.55); }
    static QColor errorNoticeFill() { return withOpacity(kError, 0.10); }
    static QColor errorNoticeEdge() { return withOpacity(kError, 0.45); }
    static QColor revokedEdge() { return withOpacity(kError, 0.55); }
    static QColor pinPanelEdge() { return withOpacity(kWarning, 0.70); }
    static QColor hintText() { return withOpacity(kMutedText, 0.90); }
};

} // namespace velta
