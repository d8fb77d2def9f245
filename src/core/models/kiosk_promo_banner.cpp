/*
 * Converts one promo banner between a JSON object and a KioskPromoBanner, and builds the built-in
 * banners. Reading is lenient: an absent key takes a default, the media fit, the alignment and the
 * two icon keys are narrowed to accepted words, and the duration and the overlay darkness are
 * clamped to their ranges. Those two numbers are also the strict fields, so a wrong type in either
 * throws out of fromMap and yields no banner. toMap writes under the same key constants that
 * fromMap reads. The icon keys are checked against the option table of kiosk_promo_banner_icons.
 */
#include "core/models/kiosk_promo_banner.h"

#include "core/models/json_readers.h"
#include "core/models/kiosk_promo_banner_icons.h"

#include <QDateTime>

#include <algorithm>
#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
// fromMap and toMap share these constants, so changing one changes both directions at once, and
// banners stored under the former key then read as if the field were absent.
constexpr std::string_view id = "id";
constexpr std::string_view title = "title";
constexpr std::string_view subtitle = "subtitle";
constexpr std::string_view badgeText = "badge_text";
constexpr std::string_view priceText = "price_text";
constexpr std::string_view imagePath = "image_path";
constexpr std::string_view gradientStartHex = "gradient_start_hex";
constexpr std::string_view gradientEndHex = "gradient_end_hex";
constexpr std::string_view linkedCategory = "linked_category";
constexpr std::string_view isActive = "is_active";
constexpr std::string_view mediaType = "media_type";
constexpr std::string_view transitionStyle = "transition_style";
constexpr std::string_view titleAnimation = "title_animation";
constexpr std::string_view durationSeconds = "duration_seconds";
constexpr std::string_view overlayDarkness = "overlay_darkness";
constexpr std::string_view linkedProductId = "linked_product_id";
constexpr std::string_view mediaFit = "media_fit";
constexpr std::string_view mediaAlignment = "media_alignment";
constexpr std::string_view badgeIcon = "badge_icon";
constexpr std::string_view priceIcon = "price_icon";
} // namespace key

// kAuto is both the default media type and the default badge icon; a change to it moves both.
constexpr QStringView kAuto = u"auto";
constexpr QStringView kNone = u"none";
constexpr QStringView kCenter = u"center";

// Off only for the boolean false or a zero number; the text "0" leaves the banner on.
bool readActive(const bj::object& map) {
    const bj::value* v = jr::find(map, key::isActive);
    // A missing key leaves the banner on, so a record has to switch itself off explicitly.
    if (v == nullptr) {
        return true;
    }
    if (v->is_bool()) {
        return v->get_bool();
    }
    // The is_number test comes first because flexibleReal would also read the text "0" as zero.
    // Thus 0 and 0.0 switch the banner off, while 2, null and any text leave it on.
    return !(v->is_number() && jr::flexibleReal(v) == 0.0);
}

// Matches exactly, without trimming or case folding: "top" stays "top", but "Top" and " top"
// become "center".
QString readAlignment(const bj::object& map) {
    const QString text = jr::readText(map, key::mediaAlignment, kCenter.toString());
    if (text == QStringLiteral("top") || text == QStringLiteral("bottom")) {
        return text;
    }
    return kCenter.toString();
}

// Fills only what differs between the built-in banners. The other fields keep the struct's
// initializers, so these banners are active, last 6 seconds and have no image. The arguments are
// all plain strings taken by position, so a swapped pair still compiles.
KioskPromoBanner makeDefault(const char* id, const char* title, const char* subtitle, const char* badge,
                             const char* price, const char* gradientStart, const char* gradientEnd,
                             const char* transition, const char* animation) {
    KioskPromoBanner b;
    b.id = QString::fromUtf8(id);
    b.title = QString::fromUtf8(title);
    b.subtitle = QString::fromUtf8(subtitle);
    b.badgeText = QString::fromUtf8(badge);
    b.priceText = QString::fromUtf8(price);
    b.gradientStartHex = QString::fromUtf8(gradientStart);
    b.gradientEndHex = QString::fromUtf8(gradientEnd);
    b.transitionStyle = QString::fromUtf8(transition);
    b.titleAnimation = QString::fromUtf8(animation);
    return b;
}

} // namespace

// The accepted list is built once, on the first call. The comparison is case-sensitive, so
// "fitWidth" passes and "fitwidth" becomes "cover".
QString KioskPromoBanner::_normalizeMediaFit(const std::optional<QString>& fit) {
    static const QStringList accepted = {QStringLiteral("contain"), QStringLiteral("fill"),
                                         QStringLiteral("fitWidth"), QStringLiteral("fitHeight"),
                                         QStringLiteral("cover")};
    return fit && accepted.contains(*fit) ? *fit : QStringLiteral("cover");
}

QString KioskPromoBanner::_normalizeIconKey(const std::optional<QString>& iconKey, const QString& fallback) {
    if (!iconKey) {
        return fallback;
    }
    // Trimming happens before the lookup and the trimmed text is what gets stored: " star "
    // becomes "star". Case is kept, so "Star" matches no option and gives the fallback.
    const QString trimmed = iconKey->trimmed();
    if (trimmed.isEmpty()) {
        return fallback;
    }
    // "auto" and "none" are not rows of the icon table and have to be accepted here; otherwise a
    // badge stored as "none" would turn into its fallback "auto".
    if (trimmed == kAuto || trimmed == kNone || isKioskPromoIconKey(trimmed)) {
        return trimmed;
    }
    return fallback;
}

KioskPromoBanner KioskPromoBanner::fromMap(const bj::object& map) {
    return fromMap(map, QDateTime::currentMSecsSinceEpoch());
}

KioskPromoBanner KioskPromoBanner::fromMap(const bj::object& map, qint64 nowMsSinceEpoch) {
    KioskPromoBanner b;
    // The generated id depends on the clock passed in, for example "banner_1700000000000", so
    // reading the same map later gives another id. An "id" that is present but empty is kept as it
    // is.
    b.id = jr::readText(map, key::id, QStringLiteral("banner_") + QString::number(nowMsSinceEpoch));
    b.title = jr::readText(map, key::title, QString());
    b.subtitle = jr::readText(map, key::subtitle, QString());
    b.badgeText = jr::readText(map, key::badgeText, QString());
    b.priceText = jr::readText(map, key::priceText, QString());
    b.imagePath = jr::readOptionalText(map, key::imagePath);
    b.gradientStartHex = jr::readText(map, key::gradientStartHex, QStringLiteral("#B91C1C"));
    b.gradientEndHex = jr::readText(map, key::gradientEndHex, QStringLiteral("#7F1D1D"));
    b.linkedCategory = jr::readOptionalText(map, key::linkedCategory);
    b.isActive = readActive(map);
    // The media type, the transition and the title animation are not checked against a list;
    // unknown words pass through and are written back by toMap.
    b.mediaType = jr::readText(map, key::mediaType, kAuto.toString());
    b.transitionStyle = jr::readText(map, key::transitionStyle, QStringLiteral("kenBurns"));
    b.titleAnimation = jr::readText(map, key::titleAnimation, QStringLiteral("slideUp"));
    // The fraction is cut before the clamp: 7.9 gives 7, 45 gives 20 and 0 gives 3.
    b.durationSeconds = std::clamp<qint64>(jr::readIntegerNumber(map, key::durationSeconds, 6), 3, 20);
    b.overlayDarkness = std::clamp(jr::readNumber(map, key::overlayDarkness, 0.48), 0.0, 0.85);
    // Unlike the two numbers above, an unreadable value here gives no product instead of failing
    // the banner; the text "42" is read as 42.
    b.linkedProductId = jr::readOptionalFlexibleInteger(map, key::linkedProductId);
    b.mediaFit = _normalizeMediaFit(jr::readOptionalText(map, key::mediaFit));
    b.mediaAlignment = readAlignment(map);
    b.badgeIcon = _normalizeIconKey(jr::readOptionalText(map, key::badgeIcon), kAuto.toString());
    b.priceIcon = _normalizeIconKey(jr::readOptionalText(map, key::priceIcon), kNone.toString());
    return b;
}

// Writes every key, with null for an absent optional, and fromMap reads that null back as none. A
// banner that came from fromMap therefore survives the round trip unchanged.
bj::object KioskPromoBanner::toMap() const {
    bj::object m;
    m[key::id] = jr::toJsonValue(id);
    m[key::title] = jr::toJsonValue(title);
    m[key::subtitle] = jr::toJsonValue(subtitle);
    m[key::badgeText] = jr::toJsonValue(badgeText);
    m[key::priceText] = jr::toJsonValue(priceText);
    m[key::imagePath] = jr::toJsonValue(imagePath);
    m[key::gradientStartHex] = jr::toJsonValue(gradientStartHex);
    m[key::gradientEndHex] = jr::toJsonValue(gradientEndHex);
    m[key::linkedCategory] = jr::toJsonValue(linkedCategory);
    m[key::isActive] = isActive;
    m[key::mediaType] = jr::toJsonValue(mediaType);
    m[key::transitionStyle] = jr::toJsonValue(transitionStyle);
    m[key::titleAnimation] = jr::toJsonValue(titleAnimation);
    m[key::durationSeconds] = static_cast<std::int64_t>(durationSeconds);
    m[key::overlayDarkness] = overlayDarkness;
    m[key::linkedProductId] =
        linkedProductId ? bj::value(static_cast<std::int64_t>(*linkedProductId)) : bj::value(nullptr);
    m[key::mediaFit] = jr::toJsonValue(mediaFit);
    m[key::mediaAlignment] = jr::toJsonValue(mediaAlignment);
    m[key::badgeIcon] = jr::toJsonValue(badgeIcon);
    m[key::priceIcon] = jr::toJsonValue(priceIcon);
    return m;
}

// Builds a new list on each call, so a caller may edit its copy. The ids are fixed texts and,
// unlike the generated ones, the same on each call.
QList<KioskPromoBanner> KioskPromoBanner::defaultBanners() {
    return {
        makeDefault("promo_signature_menu", "MENU SIGNATURE XL",
                    "Préparé à la commande avec ingrédients frais, accompagnement croustillant et boisson",
                    "OFFRE SIGNATURE", "Menu Complet", "#DC2626", "#7F1D1D", "kenBurns", "slideUp"),
        makeDefault("promo_chef_special", "CRÉATION DU CHEF",
                    "Personnalisez votre recette avec nos sauces maison et suppléments affinés", "NOUVEAUTÉ",
                    "Édition Limitée", "#EA580C", "#7C2D12", "zoomFade", "popImpact"),
        makeDefault("promo_fast_pickup", "COMMANDE EXPRESS SUR BORNE",
                    "Commandez en quelques secondes sans file d'attente et suivez votre numéro à l'écran",
                    "ZÉRO ATTENTE", "Sur Place & À Emporter", "#059669", "#064E3B", "slide", "shimmer"),
    };
}

} // namespace velta
