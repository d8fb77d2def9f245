/*
 * Answers each QML property read on the spot from what the last update left behind: _inputs, the
 * note flags and _bump. Nothing is cached here, so a value changes in QML only when changed()
 * makes the bindings read it again. Colours that depend on the theme come from a palette built for
 * the call with _inputs.isLight; the others come from static palette members.
 */
#include "screens/board/views/kds_ticket_card_view_model.h"

#include "ui/kds_surface_palette.h"
#include "ui/velta_color_utils.h"

// What QML reads off a card that is not worked out per update: the object names its parts are found
// by, and the colours and texts that follow from the card's state.

namespace velta {

// Minutes are enough for the cook to read: a change at 12:07 gives "MODIFIÉ 12:07". A second
// change in that minute reads the same, and changeStamp() tells the two apart.
QString KdsTicketCardViewModel::changeMarkText() const {
    return _inputs.changedAt ? tr("MODIFIÉ %1").arg(_inputs.changedAt->toString(QStringLiteral("HH:mm")))
                             : QString();
}

QString KdsTicketCardViewModel::changeMarkKey() const {
    return hasChangeMark() ? QStringLiteral("kds_ticket_change_mark_") + _inputs.order.id : QString();
}

QColor KdsTicketCardViewModel::changeMarkFill() {
    return KdsSurfacePalette::attention();
}

QColor KdsTicketCardViewModel::changeMarkInk() {
    return QColor::fromRgba(VeltaColorUtils::kDarkInk);
}

QString KdsTicketCardViewModel::cardKey() const {
    return QStringLiteral("kds_ticket_card_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::headerKey() const {
    // Void notices carry no header key: their striped band is not the urgency header.
    return isVoidNotice() ? QString() : QStringLiteral("kds_ticket_header_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::timerKey() const {
    return QStringLiteral("kds_ticket_timer_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::reprintKey() const {
    return QStringLiteral("kds_reprint_btn_") + _inputs.order.id;
}

QString KdsTicketCardViewModel::bumpKey() const {
    return QStringLiteral("kds_bump_btn_") + _inputs.order.id;
}

// Follows _noteIsAllergen, not _noteAsBanner, so a long allergen note drawn as runs has the key as
// well as the short red box.
QString KdsTicketCardViewModel::noteAllergenKey() const {
    return _noteIsAllergen ? QStringLiteral("kds_general_note_allergen_") + _inputs.order.id : QString();
}

// A void notice never counts as ready, whatever its status; waitsAtPass reads this too.
bool KdsTicketCardViewModel::isReady() const {
    return !_inputs.order.isVoidNotice && _inputs.order.status == KitchenStatus::ready;
}

QColor KdsTicketCardViewModel::stripeColor() const {
    return KdsSurfacePalette(_inputs.isLight).hazardStripe();
}

// Asks for the void level outright instead of passing _level.
QColor KdsTicketCardViewModel::stripeBaseColor() const {
    return KdsSurfacePalette(_inputs.isLight).headerBarColor(KdsUrgencyLevel::voidNotice);
}

QColor KdsTicketCardViewModel::stripePulseColor() const {
    return KdsSurfacePalette::dangerBorder();
}

QColor KdsTicketCardViewModel::voidCalloutFill() const {
    return KdsSurfacePalette(_inputs.isLight).voidCalloutFill();
}

QColor KdsTicketCardViewModel::voidCalloutBorder() const {
    return KdsSurfacePalette::danger();
}

QColor KdsTicketCardViewModel::voidCalloutInk() const {
    return KdsSurfacePalette(_inputs.isLight).voidCalloutInk();
}

// Fill, border and ink must agree on _noteAsBanner: white ink belongs on the danger fill, the
// modifier ink on the modifier fill.
QColor KdsTicketCardViewModel::noteFill() const {
    return _noteAsBanner ? KdsSurfacePalette::danger() : KdsSurfacePalette(_inputs.isLight).modifierBg();
}

QColor KdsTicketCardViewModel::noteBorder() const {
    if (_noteAsBanner) {
        return KdsSurfacePalette::dangerBorder();
    }
    // A long note that names an allergen keeps a red frame around its marked words.
    return _noteIsAllergen ? KdsSurfacePalette::danger()
                           : KdsSurfacePalette(_inputs.isLight).modifierBorder();
}

QColor KdsTicketCardViewModel::noteInk() const {
    return _noteAsBanner ? QColor(Qt::white) : KdsSurfacePalette(_inputs.isLight).modifierInk();
}

// The property is CONSTANT, so this must not depend on the current theme; hasShadow() is what
// follows it.
QColor KdsTicketCardViewModel::shadowColor() {
    // Drawn on the light background only.
    return KdsSurfacePalette::light().cardShadow();
}

QString KdsTicketCardViewModel::allergenCaption() {
    return tr("ALLERGÈNE / ATTENTION");
}

QString KdsTicketCardViewModel::reprintTooltip() const {
    return tr("Réimprimer le ticket %1").arg(_inputs.order.orderNumber);
}

// Only the returned colour is faded; _bump keeps the full one, so bumpAction() is the same while
// busy.
QColor KdsTicketCardViewModel::bumpColor() const {
    return _inputs.busy ? VeltaColorUtils::withAlpha(_bump.color, 0.6) : _bump.color;
}

QString KdsTicketCardViewModel::bumpTargetStatusName() const {
    return name(_bump.targetStatus);
}

} // namespace velta
