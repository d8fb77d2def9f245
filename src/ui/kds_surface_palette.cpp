/*
 * Maps urgency levels to fills and assembles the application theme from the palette's colour
 * roles. Colours that depend on brightness go through _pick, which takes the light value first;
 * the state colours are shared by both palettes.
 */
#include "ui/kds_surface_palette.h"

namespace velta {

QColor KdsSurfacePalette::headerBarColor(KdsUrgencyLevel level) const {
    switch (level) {
    case KdsUrgencyLevel::normal:
        return accent();
    case KdsUrgencyLevel::attention:
        return attention();
    case KdsUrgencyLevel::critique:
        return late();
    case KdsUrgencyLevel::voidNotice:
        return danger();
    case KdsUrgencyLevel::held:
        return held();
    }
    // Reached only by a value that matches no enumerator above; it then looks like a normal
    // ticket.
    return accent();
}

// ---- Ticket card ----
QColor KdsSurfacePalette::timerChipFill(KdsUrgencyLevel level) const {
    switch (level) {
    case KdsUrgencyLevel::normal:
        // Normal leaves the switch for the final return, so an unlisted value gets the same fill.
        break;
    case KdsUrgencyLevel::attention:
        return _pick(0xFF0F172A, 0xFF0F172A);
    case KdsUrgencyLevel::critique:
    case KdsUrgencyLevel::voidNotice:
        return _pick(0xFF7F1D1D, 0xFF7F1D1D);
    case KdsUrgencyLevel::held:
        return _pick(0xFF1E2942, 0xFF1E2942);
    }
    return _pick(0xFF064E49, 0xFF064E49);
}
// ---- end of the ticket card ----

KdsThemeData KdsSurfacePalette::toThemeData() const {
    // Fields not assigned below, such as corner radii and the message font, keep their struct
    // defaults.
    KdsThemeData theme;
    theme.isLight = _isLight;

    // The scheme's roles that the views use are all fixed here; the seed is kept for the roles a
    // generated scheme would add.
    KdsColorScheme& scheme = theme.colorScheme;
    scheme.isLight = _isLight;
    scheme.seed = accent();
    scheme.primary = accent();
    scheme.onPrimary = Qt::white;
    scheme.error = danger();
    scheme.onError = Qt::white;
    scheme.surface = surface();
    scheme.onSurface = mainInk();

    theme.scaffoldBackground = screenBackground();
    theme.cardColor = surface();
    theme.dividerColor = line();

    // Dark in both palettes, so the white text needs no choice by brightness.
    theme.bottomMessage.background = _pick(0xFF0F172A, 0xFF1F2937);
    theme.bottomMessage.textColor = Qt::white;

    theme.dialog.background = surface();
    theme.dialog.border = strongLine();
    return theme;
}

} // namespace velta
