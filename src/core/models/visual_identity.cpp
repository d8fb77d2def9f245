/*
 * Reads the restaurant's visual identity from a JSON object, writes it back, and makes altered
 * copies of it. Reading is lenient field by field: fallbacks come from a default-constructed
 * identity, while switches, banners and the keyed maps have helper readers with rules of their
 * own. The same key constants serve fromMap() and toMap(), and toJson() is the text of toMap(). A
 * new field therefore needs a key and a line in each of fromMap(), copyWith() and toMap(), since
 * nothing links these lists together.
 */
#include "core/models/visual_identity.h"

#include "core/models/json_readers.h"

#include <QDateTime>

#include <algorithm>
#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
// These texts are the stored and transmitted names. Changing one alters reading and writing at
// once, and data written under the old name would then fall back to the default.
constexpr std::string_view brandName = "brand_name";
constexpr std::string_view brandSlogan = "brand_slogan";
constexpr std::string_view logoPath = "logo_path";
constexpr std::string_view presetId = "preset_id";
constexpr std::string_view primaryColorHex = "primary_color_hex";
constexpr std::string_view secondaryColorHex = "secondary_color_hex";
constexpr std::string_view backgroundStyle = "background_style";
constexpr std::string_view cardBorderRadius = "card_border_radius";
constexpr std::string_view welcomeHeadline = "welcome_headline";
constexpr std::string_view ctaButtonText = "cta_button_text";
constexpr std::string_view dineInTitle = "dine_in_title";
constexpr std::string_view dineInSubtitle = "dine_in_subtitle";
constexpr std::string_view takeawayTitle = "takeaway_title";
constexpr std::string_view takeawaySubtitle = "takeaway_subtitle";
constexpr std::string_view showAttractCarousel = "show_attract_carousel";
constexpr std::string_view showCatalogTopBanner = "show_catalog_top_banner";
constexpr std::string_view carouselIntervalSeconds = "carousel_interval_seconds";
constexpr std::string_view promoBanners = "promo_banners";
constexpr std::string_view categoryEmojis = "category_emojis";
constexpr std::string_view categorySubtitles = "category_subtitles";
constexpr std::string_view productBadges = "product_badges";
constexpr std::string_view showCaloriesOrPrepTime = "show_calories_or_prep_time";
constexpr std::string_view upsellEnabled = "upsell_enabled";
constexpr std::string_view upsellTitle = "upsell_title";
constexpr std::string_view upsellCategory = "upsell_category";
constexpr std::string_view logoFrameStyle = "logo_frame_style";
constexpr std::string_view logoScale = "logo_scale";
constexpr std::string_view showBrandNameUnderLogo = "show_brand_name_under_logo";
constexpr std::string_view attractLayout = "attract_layout";
constexpr std::string_view kioskMenuLayout = "kiosk_menu_layout";
constexpr std::string_view typographyStyle = "typography_style";
constexpr std::string_view ctaButtonStyle = "cta_button_style";
constexpr std::string_view attractBackgroundImagePath = "attract_background_image_path";
constexpr std::string_view attractOverlayOpacity = "attract_overlay_opacity";
constexpr std::string_view tvUseBrandIdentity = "tv_use_brand_identity";
constexpr std::string_view tvTickerMessage = "tv_ticker_message";
} // namespace key

// Switches the back office only ever turns off with an explicit false.
bool readFlagUnlessFalse(const bj::object& map, std::string_view k) {
    const bj::value* v = jr::find(map, k);
    // Only the JSON boolean false gives false. A missing key, null, the number 0 and the text
    // "false" all leave the switch on. The null pointer test must come first, as it guards the two
    // calls after it.
    return !(v != nullptr && v->is_bool() && !v->get_bool());
}

// A missing key, a value that is not an array and an empty array all give the default banners, so
// a list cannot be emptied by sending []. The caller's nowMs is handed to each banner, so all of
// them are read against the same moment.
QList<KioskPromoBanner> readBanners(const bj::object& map, qint64 nowMs) {
    const bj::value* v = jr::find(map, key::promoBanners);
    if (v == nullptr || !v->is_array() || v->get_array().empty()) {
        return KioskPromoBanner::defaultBanners();
    }
    QList<KioskPromoBanner> banners;
    for (const bj::value& element : v->get_array()) {
        // Elements that are not objects are dropped without failing the rest: [1, {}] gives one
        // banner. An array holding only such elements gives an empty list, not the defaults,
        // because the fallback above looks at the raw array.
        if (element.is_object()) {
            banners.append(KioskPromoBanner::fromMap(element.get_object(), nowMs));
        }
    }
    return banners;
}

// Reads an object as text pairs; a missing key or another kind of value gives an empty map.
QMap<QString, QString> readTextMap(const bj::object& map, std::string_view k) {
    QMap<QString, QString> result;
    const bj::value* v = jr::find(map, k);
    if (v == nullptr || !v->is_object()) {
        return result;
    }
    for (const auto& entry : v->get_object()) {
        // Null values are left out, so a lookup finds no entry rather than an empty text. Values
        // that are not texts are kept in their text form.
        if (!entry.value().is_null()) {
            result.insert(jr::toQString(std::string_view(entry.key())), jr::textForm(entry.value()));
        }
    }
    return result;
}

// JSON keys are texts, so each product id has to be parsed from its key. Entries with a key that
// is no decimal integer, a null value or an empty badge are skipped one by one: {"12": "Top", "x":
// "New", "13": ""} keeps only 12 with "Top".
QMap<qint64, QString> readBadges(const bj::object& map) {
    QMap<qint64, QString> result;
    const bj::value* v = jr::find(map, key::productBadges);
    if (v == nullptr || !v->is_object()) {
        return result;
    }
    for (const auto& entry : v->get_object()) {
        const auto productId = jr::parseDecimalInteger(jr::toQString(std::string_view(entry.key())));
        if (!productId || entry.value().is_null()) {
            continue;
        }
        const QString badge = jr::textForm(entry.value());
        if (!badge.isEmpty()) {
            // Should two key texts parse to the same id, insert() lets the later entry replace the
            // earlier one.
            result.insert(*productId, badge);
        }
    }
    return result;
}

// QMap iterates in ascending key order, so the output is sorted by key and does not depend on the
// order in which entries were read or added.
bj::object writeTextMap(const QMap<QString, QString>& map) {
    bj::object m;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        m[jr::toJsonString(it.key())] = jr::toJsonValue(it.value());
    }
    return m;
}

// Ids go out as decimal text because JSON object keys must be strings: 12 becomes "12", which
// readBadges() parses back. Entries come out in numeric order, so 9 precedes 10.
bj::object writeBadges(const QMap<qint64, QString>& map) {
    bj::object m;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        m[jr::toJsonString(QString::number(it.key()))] = jr::toJsonValue(it.value());
    }
    return m;
}

// Keeps the banners in list order. An empty list becomes an empty array, which readBanners()
// answers with the default banners.
bj::array writeBanners(const QList<KioskPromoBanner>& banners) {
    bj::array a;
    a.reserve(static_cast<std::size_t>(banners.size()));
    for (const KioskPromoBanner& b : banners) {
        a.emplace_back(b.toMap());
    }
    return a;
}

// A change of none means "leave as is", so an empty text, a zero or a false that is set still
// replaces the field.
template <typename T> void replaceIfSet(T& field, const std::optional<T>& change) {
    if (change) {
        field = *change;
    }
}

// Serves fields that are themselves optional. When the field and the change are both
// std::optional<T>, the overload above cannot deduce a single T and drops out. A none change keeps
// the old value here as well, so this overload can set a field but not clear it.
template <typename T> void replaceIfSet(std::optional<T>& field, const std::optional<T>& change) {
    if (change) {
        field = change;
    }
}

} // namespace

// Takes the clock once and passes it on; the overload with an explicit time gives repeatable
// results for the same input.
RestaurantVisualIdentity RestaurantVisualIdentity::fromMap(const bj::object& map) {
    return fromMap(map, QDateTime::currentMSecsSinceEpoch());
}

// Reads each field independently, so a missing one does not affect its neighbours. The time is
// used only for the banners.
RestaurantVisualIdentity RestaurantVisualIdentity::fromMap(const bj::object& map, qint64 nowMs) {
    // Stays untouched as the source of fallbacks, which keeps the default values in the struct and
    // out of this function.
    const RestaurantVisualIdentity d;
    RestaurantVisualIdentity r;
    r.brandName = jr::readText(map, key::brandName, d.brandName);
    r.brandSlogan = jr::readText(map, key::brandSlogan, d.brandSlogan);
    // The optional paths and the upsell category take no fallback from d, unlike the plain texts
    // around them.
    r.logoPath = jr::readOptionalText(map, key::logoPath);
    r.presetId = jr::readText(map, key::presetId, d.presetId);
    r.primaryColorHex = jr::readText(map, key::primaryColorHex, d.primaryColorHex);
    r.secondaryColorHex = jr::readText(map, key::secondaryColorHex, d.secondaryColorHex);
    r.backgroundStyle = jr::readText(map, key::backgroundStyle, d.backgroundStyle);
    r.cardBorderRadius = jr::readNumber(map, key::cardBorderRadius, d.cardBorderRadius);
    r.welcomeHeadline = jr::readText(map, key::welcomeHeadline, d.welcomeHeadline);
    r.ctaButtonText = jr::readText(map, key::ctaButtonText, d.ctaButtonText);
    r.dineInTitle = jr::readText(map, key::dineInTitle, d.dineInTitle);
    r.dineInSubtitle = jr::readText(map, key::dineInSubtitle, d.dineInSubtitle);
    r.takeawayTitle = jr::readText(map, key::takeawayTitle, d.takeawayTitle);
    r.takeawaySubtitle = jr::readText(map, key::takeawaySubtitle, d.takeawaySubtitle);
    // The switches do not consult d: readFlagUnlessFalse() gives true for a missing key whatever
    // the struct's default says.
    r.showAttractCarousel = readFlagUnlessFalse(map, key::showAttractCarousel);
    r.showCatalogTopBanner = readFlagUnlessFalse(map, key::showCatalogTopBanner);
    r.carouselIntervalSeconds =
        jr::readIntegerNumber(map, key::carouselIntervalSeconds, d.carouselIntervalSeconds);
    r.promoBanners = readBanners(map, nowMs);
    r.categoryEmojis = readTextMap(map, key::categoryEmojis);
    r.categorySubtitles = readTextMap(map, key::categorySubtitles);
    r.productBadges = readBadges(map);
    r.showCaloriesOrPrepTime = readFlagUnlessFalse(map, key::showCaloriesOrPrepTime);
    r.upsellEnabled = readFlagUnlessFalse(map, key::upsellEnabled);
    r.upsellTitle = jr::readText(map, key::upsellTitle, d.upsellTitle);
    r.upsellCategory = jr::readOptionalText(map, key::upsellCategory);
    r.logoFrameStyle = jr::readText(map, key::logoFrameStyle, d.logoFrameStyle);
    r.logoScale = jr::readText(map, key::logoScale, d.logoScale);
    r.showBrandNameUnderLogo = readFlagUnlessFalse(map, key::showBrandNameUnderLogo);
    r.attractLayout = jr::readText(map, key::attractLayout, d.attractLayout);
    r.kioskMenuLayout = jr::readText(map, key::kioskMenuLayout, d.kioskMenuLayout);
    r.typographyStyle = jr::readText(map, key::typographyStyle, d.typographyStyle);
    r.ctaButtonStyle = jr::readText(map, key::ctaButtonStyle, d.ctaButtonStyle);
    r.attractBackgroundImagePath = jr::readOptionalText(map, key::attractBackgroundImagePath);
    // The clamp wraps the whole read, so the fallback is bounded too. An input of 1.0 becomes 0.85
    // and -0.2 becomes 0.0, which keeps the overlay from being read as fully opaque.
    r.attractOverlayOpacity =
        std::clamp(jr::readNumber(map, key::attractOverlayOpacity, d.attractOverlayOpacity), 0.0, 0.85);
    r.tvUseBrandIdentity = readFlagUnlessFalse(map, key::tvUseBrandIdentity);
    r.tvTickerMessage = jr::readText(map, key::tvTickerMessage, d.tvTickerMessage);
    return r;
}

// Starts from a full copy and overwrites only what the change set holds; this object stays as it
// was. A field without a line here would keep its old value even when a change for it is given,
// with no error.
RestaurantVisualIdentity RestaurantVisualIdentity::copyWith(const RestaurantVisualIdentityChanges& c) const {
    RestaurantVisualIdentity r = *this;
    replaceIfSet(r.brandName, c.brandName);
    replaceIfSet(r.brandSlogan, c.brandSlogan);
    replaceIfSet(r.logoPath, c.logoPath);
    replaceIfSet(r.presetId, c.presetId);
    replaceIfSet(r.primaryColorHex, c.primaryColorHex);
    replaceIfSet(r.secondaryColorHex, c.secondaryColorHex);
    replaceIfSet(r.backgroundStyle, c.backgroundStyle);
    replaceIfSet(r.cardBorderRadius, c.cardBorderRadius);
    replaceIfSet(r.welcomeHeadline, c.welcomeHeadline);
    replaceIfSet(r.ctaButtonText, c.ctaButtonText);
    replaceIfSet(r.dineInTitle, c.dineInTitle);
    replaceIfSet(r.dineInSubtitle, c.dineInSubtitle);
    replaceIfSet(r.takeawayTitle, c.takeawayTitle);
    replaceIfSet(r.takeawaySubtitle, c.takeawaySubtitle);
    replaceIfSet(r.showAttractCarousel, c.showAttractCarousel);
    replaceIfSet(r.showCatalogTopBanner, c.showCatalogTopBanner);
    replaceIfSet(r.carouselIntervalSeconds, c.carouselIntervalSeconds);
    // Banners and the three maps below are replaced whole, not merged. To add one badge, the
    // caller must pass the existing badges together with the new one.
    replaceIfSet(r.promoBanners, c.promoBanners);
    replaceIfSet(r.categoryEmojis, c.categoryEmojis);
    replaceIfSet(r.categorySubtitles, c.categorySubtitles);
    replaceIfSet(r.productBadges, c.productBadges);
    replaceIfSet(r.showCaloriesOrPrepTime, c.showCaloriesOrPrepTime);
    replaceIfSet(r.upsellEnabled, c.upsellEnabled);
    replaceIfSet(r.upsellTitle, c.upsellTitle);
    replaceIfSet(r.upsellCategory, c.upsellCategory);
    replaceIfSet(r.logoFrameStyle, c.logoFrameStyle);
    replaceIfSet(r.logoScale, c.logoScale);
    replaceIfSet(r.showBrandNameUnderLogo, c.showBrandNameUnderLogo);
    replaceIfSet(r.attractLayout, c.attractLayout);
    replaceIfSet(r.kioskMenuLayout, c.kioskMenuLayout);
    replaceIfSet(r.typographyStyle, c.typographyStyle);
    replaceIfSet(r.ctaButtonStyle, c.ctaButtonStyle);
    replaceIfSet(r.attractBackgroundImagePath, c.attractBackgroundImagePath);
    replaceIfSet(r.attractOverlayOpacity, c.attractOverlayOpacity);
    replaceIfSet(r.tvUseBrandIdentity, c.tvUseBrandIdentity);
    replaceIfSet(r.tvTickerMessage, c.tvTickerMessage);
    return r;
}

// Writes every key on each call, whether or not the value differs from its default, so the result
// is a complete record and not a set of differences. The order of the assignments is the key order
// of the output.
bj::object RestaurantVisualIdentity::toMap() const {
    bj::object m;
    m[key::brandName] = jr::toJsonValue(brandName);
    m[key::brandSlogan] = jr::toJsonValue(brandSlogan);
    // The optional fields are written through toJsonValue() without a test, so their keys are
    // present even when they hold nothing.
    m[key::logoPath] = jr::toJsonValue(logoPath);
    m[key::presetId] = jr::toJsonValue(presetId);
    m[key::primaryColorHex] = jr::toJsonValue(primaryColorHex);
    m[key::secondaryColorHex] = jr::toJsonValue(secondaryColorHex);
    m[key::backgroundStyle] = jr::toJsonValue(backgroundStyle);
    m[key::cardBorderRadius] = cardBorderRadius;
    m[key::welcomeHeadline] = jr::toJsonValue(welcomeHeadline);
    m[key::ctaButtonText] = jr::toJsonValue(ctaButtonText);
    m[key::dineInTitle] = jr::toJsonValue(dineInTitle);
    m[key::dineInSubtitle] = jr::toJsonValue(dineInSubtitle);
    m[key::takeawayTitle] = jr::toJsonValue(takeawayTitle);
    m[key::takeawaySubtitle] = jr::toJsonValue(takeawaySubtitle);
    m[key::showAttractCarousel] = showAttractCarousel;
    m[key::showCatalogTopBanner] = showCatalogTopBanner;
    // Goes out as a JSON integer, matching the integer reader in fromMap(); the radius and the
    // opacity are written as the numbers they are held as.
    m[key::carouselIntervalSeconds] = static_cast<std::int64_t>(carouselIntervalSeconds);
    // Nested values are built by the helpers above, the counterparts of the readers fromMap()
    // uses. Their formats have to change in pairs.
    m[key::promoBanners] = writeBanners(promoBanners);
    m[key::categoryEmojis] = writeTextMap(categoryEmojis);
    m[key::categorySubtitles] = writeTextMap(categorySubtitles);
    m[key::productBadges] = writeBadges(productBadges);
    m[key::showCaloriesOrPrepTime] = showCaloriesOrPrepTime;
    m[key::upsellEnabled] = upsellEnabled;
    m[key::upsellTitle] = jr::toJsonValue(upsellTitle);
    m[key::upsellCategory] = jr::toJsonValue(upsellCategory);
    m[key::logoFrameStyle] = jr::toJsonValue(logoFrameStyle);
    m[key::logoScale] = jr::toJsonValue(logoScale);
    m[key::showBrandNameUnderLogo] = showBrandNameUnderLogo;
    m[key::attractLayout] = jr::toJsonValue(attractLayout);
    m[key::kioskMenuLayout] = jr::toJsonValue(kioskMenuLayout);
    m[key::typographyStyle] = jr::toJsonValue(typographyStyle);
    m[key::ctaButtonStyle] = jr::toJsonValue(ctaButtonStyle);
    m[key::attractBackgroundImagePath] = jr::toJsonValue(attractBackgroundImagePath);
    m[key::attractOverlayOpacity] = attractOverlayOpacity;
    m[key::tvUseBrandIdentity] = tvUseBrandIdentity;
    m[key::tvTickerMessage] = jr::toJsonValue(tvTickerMessage);
    return m;
}

// Adds no rules of its own: whatever toMap() writes, in that order, is what the text contains.
QString RestaurantVisualIdentity::toJson() const {
    return jr::toJsonText(toMap());
}

} // namespace velta
