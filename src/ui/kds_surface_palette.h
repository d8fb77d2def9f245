#pragma once

#include "rules/kds_urgency_level.h"

#include <QColor>

namespace velta {

// The colour scheme of the application theme: the seed and the roles the views draw with.
struct KdsColorScheme {
    bool isLight = false;
    QColor seed;
    QColor primary;
    QColor onPrimary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
};

// Floating messages at the bottom of the screen (the board sets the fill per outcome itself).
struct KdsBottomMessageTheme {
    bool floating = true;
    qreal cornerRadius = 10;
    qreal borderWidth = 0;
    QColor background;
    QColor textColor;
    qreal fontSize = 15; // points
    int fontWeight = 700;
};

struct KdsDialogTheme {
    QColor background;
    bool surfaceTint = false;
    qreal cornerRadius = 14;
    QColor border;
    qreal borderWidth = 1;
};

// The whole application theme for one brightness.
struct KdsThemeData {
    bool isLight = false;
    KdsColorScheme colorScheme;
    QColor scaffoldBackground;
    QColor cardColor;
    QColor dividerColor;
    KdsBottomMessageTheme bottomMessage;
    KdsDialogTheme dialog;
};

// The light or the dark look of the board. Views receive a palette and never look at the preferences.
class KdsSurfacePalette {
public:
    explicit constexpr KdsSurfacePalette(bool isLight)
        : _isLight(isLight) {}
    static constexpr KdsSurfacePalette light() { return KdsSurfacePalette(true); }
    static constexpr KdsSurfacePalette dark() { return KdsSurfacePalette(false); }

    constexpr bool isLight() const { return _isLight; }
    constexpr bool operator==(const KdsSurfacePalette&) const = default;

    // Ticket header colour by urgency; the same in both palettes. Its ink: VeltaColorUtils::contrastInkOn.
    QColor headerBarColor(KdsUrgencyLevel level) const;

    // Modifiers without allergen and ticket notes.
    QColor modifierBg() const { return _pick(0xFFFEF3C7, 0xFF2E2311); }
    QColor modifierBorder() const { return _pick(0xFFD97706, 0xFFB45309); }
    QColor modifierInk() const { return _pick(0xFF78350F, 0xFFFDE68A); }

    // Neutral roles.
    QColor screenBackground() const { return _pick(0xFFF5F6F8, 0xFF0E1117); }
    QColor surface() const { return _pick(0xFFFFFFFF, 0xFF151B24); }
    QColor band() const { return _pick(0xFFF1F4F8, 0xFF10151E); }
    QColor line() const { return _pick(0xFFD5DDE8, 0xFF232D3F); }
    QColor strongLine() const { return _pick(0xFFB6C2D2, 0xFF334158); }
    QColor mainInk() const { return _pick(0xFF0F172A, 0xFFF8FAFC); }
    QColor secondaryInk() const { return _pick(0xFF334155, 0xFFCBD5E1); }
    QColor mutedInk() const { return _pick(0xFF475569, 0xFF94A3B8); }
    QColor doneInk() const { return _pick(0xFF556477, 0xFF8A9AB0); }
    QColor neutralChip() const { return _pick(0xFFE2E8F0, 0xFF222C3D); }
    QColor idleButtonFill() const { return _pick(0xFFF1F4F8, 0xFF1B2331); }
    // Label, icon and dashed outline of a control that cannot be used now: still readable (about
    // 4:1 on the bands and surfaces), yet plainly weaker than any ink a usable control carries.
    QColor disabledInk() const { return _pick(0xFF6B7A90, 0xFF718096); }

    // A "sans X" modifier that is not an allergen: an outlined chip of its own, calmer than the red
    // allergen chip and apart from the amber modifiers.
    QColor exclusionFill() const { return _pick(0xFFF8FAFC, 0xFF1B2331); }
    QColor exclusionBorder() const { return _pick(0xFF475569, 0xFF94A3B8); }
    QColor exclusionInk() const { return _pick(0xFF1E293B, 0xFFE2E8F0); }

    // An allergen chip on a ticked line: toned down, but its text still readable.
    QColor tickedAllergenFill() const { return _pick(0xFFFECACA, 0xFF5B1717); }
    QColor tickedAllergenInk() const { return _pick(0xFF7F1D1D, 0xFFFECACA); }

    // State colours, the same in both palettes.
    // White text sits on accent, ready, late, danger, held and readyAtPass (all at least 4.5:1); dark
    // ink on attention. The three cooking states also differ in lightness (attention lightest, late
    // darkest), so they stay apart for a reader who cannot tell red from green.
    static QColor accent() { return QColor::fromRgba(0xFF0F766E); }       // also on time, seed and primary
    static QColor ready() { return QColor::fromRgba(0xFF047857); }        // ready and done
    static QColor attention() { return QColor::fromRgba(0xFFD97706); }    // newly arrived, attention
    static QColor danger() { return QColor::fromRgba(0xFFDC2626); }       // danger, allergen, cancellation
    static QColor late() { return QColor::fromRgba(0xFF6B1010); }         // a ticket past its urgent time
    static QColor readyAtPass() { return QColor::fromRgba(0xFF6D28D9); }  // how long a ready ticket waits
    static QColor dangerBorder() { return QColor::fromRgba(0xFF991B1B); } // borders on red
    static QColor dangerFill() { return QColor::fromRgba(0xFF7F1D1D); }   // dark red fills
    static QColor connected() { return QColor::fromRgba(0xFF10B981); }    // status dot only, never under text
    static QColor held() { return QColor::fromRgba(0xFF3B4D7A); }
    static QColor scrim() { return QColor::fromRgba(0xB8000000); } // black at 72 %

    // ---- Ticket card ----
    // What only the ticket card draws. White text sits on every fill here except the inverted timer
    // chip (late ink on white) and the cancellation reason (its own ink on its own wash).
    // The waiting-time chip in the header, by urgency; a ready ticket's wait at the pass; past the
    // urgent time the chip turns light.
    QColor timerChipFill(KdsUrgencyLevel level) const;
    QColor timerChipReadyFill() const { return _pick(0xFF4C1D95, 0xFF4C1D95); }
    QColor timerChipInvertedFill() const { return _pick(0xFFFFFFFF, 0xFFFFFFFF); }
    // The bump button for what it does: ready at the pass, served, next course, cancellation seen.
    QColor bumpReadyFill() const { return _pick(0xFF0F766E, 0xFF0F766E); }
    QColor bumpServedFill() const { return _pick(0xFF047857, 0xFF047857); }
    QColor bumpNextCourseFill() const { return _pick(0xFF374775, 0xFF374775); }
    QColor bumpAcknowledgeFill() const { return _pick(0xFFB91C1C, 0xFFB91C1C); }
    // The "PAYÉ" badge of the facts strip.
    QColor paidFill() const { return _pick(0xFF065F46, 0xFF065F46); }
    QColor paidBorder() const { return _pick(0xFF047857, 0xFF34D399); }
    // A cancellation's reason: a wash of the danger colour over the card, in an ink of its own.
    QColor voidCalloutFill() const {
        QColor fill = danger();
        fill.setAlphaF(_isLight ? 0.12f : 0.22f);
        return fill;
    }
    QColor voidCalloutInk() const { return _pick(0xFF991B1B, 0xFFFECACA); }
    // The bar at the start of each course band.
    QColor courseBarDrinks() const { return _pick(0xFF0284C7, 0xFF0284C7); }
    QColor courseBarStarter() const { return _pick(0xFF059669, 0xFF059669); }
    QColor courseBarMain() const { return _pick(0xFFD97706, 0xFFD97706); }
    QColor courseBarSide() const { return _pick(0xFF475569, 0xFF475569); }
    QColor courseBarDessert() const { return _pick(0xFF9333EA, 0xFF9333EA); }
    // The hazard stripes over a cancellation's header, and the soft lift of a card off the light
    // background (slate ink, faint).
    QColor hazardStripe() const { return _pick(0x29000000, 0x29000000); }
    QColor cardShadow() const { return _pick(0x1C0F172A, 0x1C0F172A); }
    // ---- end of the ticket card ----

    KdsThemeData toThemeData() const;

private:
    QColor _pick(QRgb light, QRgb dark) const { return QColor::fromRgba(_isLight ? light : dark); }

    bool _isLight;
};

} // namespace velta
