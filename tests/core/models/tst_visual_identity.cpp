/*
 * Checks how a restaurant's visual identity and its promo banners are read from JSON, written back
 * and copied, and that the banner icon table is consistent. Most tests parse a literal into a
 * boost::json object, give it to fromMap together with the fixed time kNow and compare the fields
 * that come out. Reading is lenient for texts, flags and maps but strict for numbers, and the data
 * tables pin that border value by value. The round trip then feeds toMap and toJson back into
 * fromMap, so the reader and the writer are checked against each other. The test class has no
 * fields, so no test depends on another having run.
 */
#include "core/models/json_readers.h"
#include "core/models/kiosk_promo_banner_icons.h"
#include "core/models/record_parse_error.h"
#include "core/models/visual_identity.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace velta;
namespace bj = boost::json;

namespace {

// Given to fromMap in place of the real clock. A banner read without an id gets this number as its
// suffix, so the expected texts in bannerWithoutIdIsNamedFromNow must change with it.
constexpr qint64 kNow = 1700000000123;

// The text must hold a JSON object at its top level. Malformed text makes bj::parse throw, so a
// typo in a literal shows up as an unexpected exception and not as a wrong field value.
bj::object objectOf(const QByteArray& json) {
    return bj::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size()))).as_object();
}

// A boost::json object iterates in insertion order, so the list shows the order in which toMap
// wrote its keys. Sorting it here would make the key order checks pointless.
QStringList keysOf(const bj::object& map) {
    QStringList keys;
    for (const auto& entry : map) {
        keys.append(json_readers::toQString(std::string_view(entry.key())));
    }
    return keys;
}

// Reads one banner directly, without an identity around it, so the result has no fallback to the
// default banners mixed in.
KioskPromoBanner bannerOf(const QByteArray& json) {
    return KioskPromoBanner::fromMap(objectOf(json), kNow);
}

// An identity with every field away from its default (maps, optional texts and banners included).
const char* kCustomIdentity = R"({
    "brand_name": "Smash House", "brand_slogan": "Le goût du grill", "logo_path": "/media/logo.png",
    "preset_id": "green_fresh", "primary_color_hex": "#047857", "secondary_color_hex": "#064E3B",
    "background_style": "light", "card_border_radius": 12.5, "welcome_headline": "SALUT",
    "cta_button_text": "GO", "dine_in_title": "ICI", "dine_in_subtitle": "A table",
    "takeaway_title": "EMPORTER", "takeaway_subtitle": "Sac", "show_attract_carousel": false,
    "show_catalog_top_banner": false, "carousel_interval_seconds": 9,
    "promo_banners": [{"id": "b1", "title": "Menu", "image_path": "/media/b1.jpg", "linked_category": "Burgers",
        "is_active": false, "duration_seconds": 10, "overlay_darkness": 0.2, "linked_product_id": 7,
        "media_fit": "fitHeight", "media_alignment": "top", "badge_icon": "grill", "price_icon": "sell"}],
    "category_emojis": {"Burgers": "🍔", "Boissons": "🥤"}, "category_subtitles": {"Burgers": "Au feu de bois"},
    "product_badges": {"12": "NOUVEAU", "3": "TOP"}, "show_calories_or_prep_time": false,
    "upsell_enabled": false, "upsell_title": "Et avec ça ?", "upsell_category": "Desserts",
    "logo_frame_style": "circle", "logo_scale": "small", "show_brand_name_under_logo": false,
    "attract_layout": "split", "kiosk_menu_layout": "topTabs", "typography_style": "classic",
    "cta_button_style": "outline", "attract_background_image_path": "/media/bg.jpg",
    "attract_overlay_opacity": 0.3, "tv_use_brand_identity": false, "tv_ticker_message": "Bon appétit"
})";

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills the table for
// the slot of the same name without the suffix, which then runs once per row; rename both together
// or QFETCH finds no data.
class TestVisualIdentity : public QObject {
    Q_OBJECT

private slots:
    void emptyObjectGivesDefaultIdentity();
    void promoBannersFallBackToDefaults_data();
    void promoBannersFallBackToDefaults();
    void flagsTurnOffOnlyOnFalse_data();
    void flagsTurnOffOnlyOnFalse();
    void overlayOpacityIsClamped_data();
    void overlayOpacityIsClamped();
    void numberKeysFail_data();
    void numberKeysFail();
    void textMaps();

    void bannerReadings_data();
    void bannerReadings();
    void bannerWithoutIdIsNamedFromNow();
    void bannerClamps_data();
    void bannerClamps();
    void normalizeIconKey_data();
    void normalizeIconKey();

    void iconTable();
    void iconNamesAreFontLigatures();

    void toMapKeyOrderAndTypes();
    void roundTrip_data();
    void roundTrip();
    void copyWithReplacesGivenFields();
};

// Reads a map without keys and expects the same value as a default-constructed identity. The
// literals that follow are still needed: the reader and the struct could share a changed default,
// and the comparison of the two would go on passing.
void TestVisualIdentity::emptyObjectGivesDefaultIdentity() {
    const RestaurantVisualIdentity id = RestaurantVisualIdentity::fromMap(bj::object(), kNow);
    QCOMPARE(id, RestaurantVisualIdentity{});
    // Qt treats a null and an empty QString as equal, so this holds for either form of a missing
    // brand name.
    QCOMPARE(id.brandName, QString());
    QCOMPARE(id.brandSlogan, QStringLiteral("Commandez facilement sur la borne et retirez au comptoir"));
    QCOMPARE(id.presetId, QStringLiteral("burger_red_gold"));
    QCOMPARE(id.cardBorderRadius, 20.0);
    QCOMPARE(id.carouselIntervalSeconds, 5);
    QCOMPARE(id.attractOverlayOpacity, 0.45);
    QCOMPARE(id.takeawayTitle, QStringLiteral("À EMPORTER"));
    QCOMPARE(id.tvTickerMessage,
             QStringLiteral("Bienvenue • Suivez l'avancement de votre commande à l'écran et "
                            "présentez votre ticket au comptoir."));
    QVERIFY(id.showAttractCarousel && id.upsellEnabled && id.tvUseBrandIdentity);
    // The optional texts must hold no value at all when their key is missing, which is different
    // from holding an empty text.
    QVERIFY(!id.logoPath && !id.upsellCategory && !id.attractBackgroundImagePath);
    QVERIFY(id.categoryEmojis.isEmpty() && id.productBadges.isEmpty());

    const QList<KioskPromoBanner> banners = id.promoBanners;
    // A missing promo_banners key gives the three default banners, not an empty list.
    QCOMPARE(banners.size(), 3);
    QCOMPARE(banners, KioskPromoBanner::defaultBanners());
    QStringList ids, transitions, animations, gradients;
    for (const KioskPromoBanner& b : banners) {
        ids << b.id;
        transitions << b.transitionStyle;
        animations << b.titleAnimation;
        // Joining both colours into one text, such as #DC2626>#7F1D1D, lets a single list
        // comparison check each start colour together with its own end colour.
        gradients << b.gradientStartHex + u'>' + b.gradientEndHex;
        // Apart from their texts, gradients and animations, the default banners are default banners.
        KioskPromoBanner plain = b;
        // Works on a copy, so the list under test stays intact. Once the fields that may differ
        // are back at the values of a fresh banner, the comparison covers what is left: a default
        // banner with its own duration or media fit would fail.
        plain.id = plain.title = plain.subtitle = plain.badgeText = plain.priceText = QString();
        plain.gradientStartHex = KioskPromoBanner{}.gradientStartHex;
        plain.gradientEndHex = KioskPromoBanner{}.gradientEndHex;
        plain.transitionStyle = KioskPromoBanner{}.transitionStyle;
        plain.titleAnimation = KioskPromoBanner{}.titleAnimation;
        QCOMPARE(plain, KioskPromoBanner{});
    }
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    QCOMPARE(ids, (QStringList{"promo_signature_menu", "promo_chef_special", "promo_fast_pickup"}));
    QCOMPARE(transitions, (QStringList{"kenBurns", "zoomFade", "slide"}));
    QCOMPARE(animations, (QStringList{"slideUp", "popImpact", "shimmer"}));
    QCOMPARE(gradients, (QStringList{"#DC2626>#7F1D1D", "#EA580C>#7C2D12", "#059669>#064E3B"}));
    QCOMPARE(banners.at(1).title, QStringLiteral("CRÉATION DU CHEF"));
    QCOMPARE(banners.at(2).priceText, QStringLiteral("Sur Place & À Emporter"));
}

// Fixes when the default banners step in: for an empty array, a value that is not an array, and
// null. An array with elements is taken as it is, even if nothing usable is in it.
void TestVisualIdentity::promoBannersFallBackToDefaults_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("ids"); // empty list = the three default banners
    // Chooses which comparison runs. The ids alone can't tell, because an empty list is also the
    // real result of the last row.
    QTest::addColumn<bool>("defaults");

    QTest::newRow("empty array") << QByteArray(R"({"promo_banners": []})") << QStringList() << true;
    QTest::newRow("not an array") << QByteArray(R"({"promo_banners": {"id": "x"}})") << QStringList() << true;
    QTest::newRow("null") << QByteArray(R"({"promo_banners": null})") << QStringList() << true;
    // The number and the null are dropped without an error, and the two objects keep their order:
    // b2 stays before b1, so the ids are not sorted.
    QTest::newRow("objects in order, others skipped")
        << QByteArray(R"({"promo_banners": [{"id": "b2"}, 3, null, {"id": "b1"}]})")
        << QStringList{"b2", "b1"} << false;
    // The fallback depends on the array being empty, not on the list that results. This array has
    // two elements, so the defaults stay out; both elements are skipped and no banner remains.
    QTest::newRow("no object at all is no banner")
        << QByteArray(R"({"promo_banners": [1, "x"]})") << QStringList() << false;
}

void TestVisualIdentity::promoBannersFallBackToDefaults() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, ids);
    QFETCH(bool, defaults);
    const QList<KioskPromoBanner> banners =
        RestaurantVisualIdentity::fromMap(objectOf(json), kNow).promoBanners;
    // The ids column is not used for these rows; the whole banners are compared, not just their
    // ids.
    if (defaults) {
        QCOMPARE(banners, KioskPromoBanner::defaultBanners());
        return;
    }
    QStringList got;
    for (const KioskPromoBanner& b : banners) {
        got << b.id;
    }
    QCOMPARE(got, ids);
}

// These flags are on by default, and of the values below just the JSON literal false turns them
// off. Zero, the text "false" and null leave them on. A banner's is_active follows another rule:
// there the number 0 does switch it off.
void TestVisualIdentity::flagsTurnOffOnlyOnFalse_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("0") << QByteArray("0") << true;
    QTest::newRow("text false") << QByteArray(R"("false")") << true;
    QTest::newRow("null") << QByteArray("null") << true;
    QTest::newRow("true") << QByteArray("true") << true;
}

void TestVisualIdentity::flagsTurnOffOnlyOnFalse() {
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    QByteArray json = "{";
    // Puts the same value under all six flag keys of one object, so one row checks that every flag
    // follows the same rule.
    for (const char* k : {"show_attract_carousel", "show_catalog_top_banner", "show_calories_or_prep_time",
                          "upsell_enabled", "show_brand_name_under_logo", "tv_use_brand_identity"}) {
        // The opening brace makes the size 1, so the first key gets no comma and the later ones
        // do. With the value 0 the text starts as {"show_attract_carousel": 0,
        // "show_catalog_top_banner": 0.
        json += QByteArray(json.size() > 1 ? ", " : "") + '"' + k + "\": " + value;
    }
    const RestaurantVisualIdentity id = RestaurantVisualIdentity::fromMap(objectOf(json + "}"), kNow);
    const QList<bool> flags = {id.showAttractCarousel, id.showCatalogTopBanner,   id.showCaloriesOrPrepTime,
                               id.upsellEnabled,       id.showBrandNameUnderLogo, id.tvUseBrandIdentity};
    // The round brackets matter: they build a list of six copies of expected. Comparing whole
    // lists also reports the index of the first flag that differs.
    QCOMPARE(flags, QList<bool>(6, expected));
}

// The opacity is held between 0 and 0.85: 0.95 comes down to 0.85 and -1 goes up to 0. Null counts
// as a missing key and gives the default 0.45, not the lower limit.
void TestVisualIdentity::overlayOpacityIsClamped_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("above") << QByteArray("0.95") << 0.85;
    QTest::newRow("below") << QByteArray("-1") << 0.0;
    QTest::newRow("inside") << QByteArray("0.5") << 0.5;
    QTest::newRow("null is the default") << QByteArray("null") << 0.45;
}

void TestVisualIdentity::overlayOpacityIsClamped() {
    QFETCH(QByteArray, value);
    QFETCH(double, expected);
    const auto id =
        RestaurantVisualIdentity::fromMap(objectOf("{\"attract_overlay_opacity\": " + value + "}"), kNow);
    QCOMPARE(id.attractOverlayOpacity, expected);
}

// A number key holding a text or a boolean is an error and doesn't fall back to the default, even
// where the text would read as a number, like "20". The last two rows show that one bad number
// inside a banner makes the whole identity fail. linked_product_id is more tolerant and accepts a
// number written as text.
void TestVisualIdentity::numberKeysFail_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("card radius") << QByteArray(R"({"card_border_radius": "20"})");
    QTest::newRow("carousel interval") << QByteArray(R"({"carousel_interval_seconds": "5"})");
    QTest::newRow("overlay opacity") << QByteArray(R"({"attract_overlay_opacity": true})");
    QTest::newRow("banner duration") << QByteArray(R"({"promo_banners": [{"duration_seconds": "6"}]})");
    QTest::newRow("banner darkness") << QByteArray(R"({"promo_banners": [{"overlay_darkness": "0.4"}]})");
}

void TestVisualIdentity::numberKeysFail() {
    QFETCH(QByteArray, json);
    // The exception type is part of the check. A malformed literal would make bj::parse throw its
    // own error, and the row would fail rather than pass by accident.
    QVERIFY_THROWS_EXCEPTION(RecordParseError, RestaurantVisualIdentity::fromMap(objectOf(json), kNow));
}

// Covers the maps whose values become texts. Null values are left out and numbers are turned into
// text, so 5 becomes "5". Badge keys must also read as whole numbers once their blanks are
// trimmed.
void TestVisualIdentity::textMaps() {
    const RestaurantVisualIdentity id = RestaurantVisualIdentity::fromMap(objectOf(R"({
        "category_emojis": {"Pizzas": "🍕", "Vide": null, "Num": 5},
        "category_subtitles": ["not", "an", "object"],
        "product_badges": {"12": "NOUVEAU", "x": "ignored", "13": null, "14": "", " 15 ": 2, "-1": "moins"}
    })"),
                                                                          kNow);
    QCOMPARE(id.categoryEmojis, (QMap<QString, QString>{{"Pizzas", "🍕"}, {"Num", "5"}}));
    // An array where an object is expected gives an empty map and no exception, unlike a wrong
    // type under a number key.
    QVERIFY(id.categorySubtitles.isEmpty());
    // Of six entries three remain: " 15 " is trimmed to 15 and its value 2 becomes "2", and a
    // negative key is accepted. "x" is no number, 13 has a null value and 14 an empty text, so
    // those are dropped.
    QCOMPARE(id.productBadges, (QMap<qint64, QString>{{12, "NOUVEAU"}, {15, "2"}, {-1, "moins"}}));

    // Writing turns the numeric ids back into text keys, since JSON allows no other kind. They
    // follow the sorted order of the QMap, so -1 comes first although it was last in the input.
    const bj::object written = id.toMap().at("product_badges").as_object();
    QCOMPARE(keysOf(written), (QStringList{"-1", "12", "15"}));
    QVERIFY(written.at("12").is_string());
}

// Each row sets one key, names the banner field to look at and gives its expected value as text.
// Choices that aren't recognised fall back to a fixed value for that field and raise no error.
void TestVisualIdentity::bannerReadings_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Media fits are matched with their exact case, so "Contain" is unknown and becomes cover.
    QTest::newRow("fit with capital") << QByteArray(R"({"media_fit": "Contain"})") << "mediaFit"
                                      << "cover";
    QTest::newRow("fit fitWidth") << QByteArray(R"({"media_fit": "fitWidth"})") << "mediaFit"
                                  << "fitWidth";
    // Media fits are not trimmed either: the trailing blank alone makes "fill " unknown. Icon keys
    // are treated differently, as the badge icon rows show.
    QTest::newRow("fit with blank") << QByteArray(R"({"media_fit": "fill "})") << "mediaFit"
                                    << "cover";
    QTest::newRow("fit null") << QByteArray(R"({"media_fit": null})") << "mediaFit"
                              << "cover";
    QTest::newRow("alignment bottom") << QByteArray(R"({"media_alignment": "bottom"})") << "mediaAlignment"
                                      << "bottom";
    QTest::newRow("alignment Top") << QByteArray(R"({"media_alignment": "Top"})") << "mediaAlignment"
                                   << "center";
    // A horizontal alignment is not accepted and gives center, while top and bottom are kept.
    QTest::newRow("alignment left") << QByteArray(R"({"media_alignment": "left"})") << "mediaAlignment"
                                    << "center";
    // Icon keys lose their surrounding blanks before the lookup, but their case still counts, as
    // the next row shows.
    QTest::newRow("badge icon trimmed") << QByteArray(R"({"badge_icon": " pizza "})") << "badgeIcon"
                                        << "pizza";
    QTest::newRow("badge icon capital") << QByteArray(R"({"badge_icon": "Pizza"})") << "badgeIcon"
                                        << "auto";
    QTest::newRow("badge icon unknown") << QByteArray(R"({"badge_icon": "rocket"})") << "badgeIcon"
                                        << "auto";
    QTest::newRow("badge icon none") << QByteArray(R"({"badge_icon": "none"})") << "badgeIcon"
                                     << "none";
    // The same unknown key ends differently by field: auto for the badge icon, none for the price
    // icon. Swapping the two fallbacks would change which banners show an icon.
    QTest::newRow("price icon unknown") << QByteArray(R"({"price_icon": "rocket"})") << "priceIcon"
                                        << "none";
    QTest::newRow("price icon auto") << QByteArray(R"({"price_icon": "auto"})") << "priceIcon"
                                     << "auto";
    QTest::newRow("price icon key") << QByteArray(R"({"price_icon": "diamond"})") << "priceIcon"
                                    << "diamond";
    // The number 0 switches a banner off just like false, and so does 0.0 below. The text "0" does
    // not, because the value is judged by its JSON type and not by what the text spells.
    QTest::newRow("active 0") << QByteArray(R"({"is_active": 0})") << "isActive"
                              << "false";
    QTest::newRow("active false") << QByteArray(R"({"is_active": false})") << "isActive"
                                  << "false";
    QTest::newRow("active text 0") << QByteArray(R"({"is_active": "0"})") << "isActive"
                                   << "true";
    QTest::newRow("active 0.0") << QByteArray(R"({"is_active": 0.0})") << "isActive"
                                << "false";
    // An id may come as text with blanks around it; " 12 " is read as 12. Text that is no number,
    // as in the next row, leaves the link without a value and doesn't throw.
    QTest::newRow("linked product text")
        << QByteArray(R"({"linked_product_id": " 12 "})") << "linkedProductId"
        << "12";
    QTest::newRow("linked product garbage")
        << QByteArray(R"({"linked_product_id": "x"})") << "linkedProductId"
        << "none";
    QTest::newRow("media type default") << QByteArray("{}") << "mediaType"
                                        << "auto";
}

void TestVisualIdentity::bannerReadings() {
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const KioskPromoBanner b = bannerOf(json);
    // Turns every field the rows can name into text, so one QString column can serve choices, a
    // flag and an optional id. A new field name in the table needs an entry here too.
    const QHash<QString, QString> values = {
        {"mediaFit", b.mediaFit},
        {"mediaAlignment", b.mediaAlignment},
        {"badgeIcon", b.badgeIcon},
        {"priceIcon", b.priceIcon},
        {"isActive", b.isActive ? "true" : "false"},
        {"linkedProductId", b.linkedProductId ? QString::number(*b.linkedProductId) : "none"},
        {"mediaType", b.mediaType},
    };
    // QHash::value gives an empty text for a key it lacks. Checking the name first makes a
    // misspelt field fail as such and not as a puzzling wrong value.
    QVERIFY(values.contains(field));
    QCOMPARE(values.value(field), expected);
}

// A missing id and a null id both get one made from the time passed in; a numeric id is kept as
// text, so 5 becomes "5".
void TestVisualIdentity::bannerWithoutIdIsNamedFromNow() {
    QCOMPARE(bannerOf("{}").id, QStringLiteral("banner_1700000000123"));
    QCOMPARE(bannerOf(R"({"id": null})").id, QStringLiteral("banner_1700000000123"));
    QCOMPARE(bannerOf(R"({"id": 5})").id, QStringLiteral("5"));
    // Without a time argument the suffix isn't known to the test, so just the prefix is checked.
    QVERIFY(KioskPromoBanner::fromMap(bj::object()).id.startsWith(QStringLiteral("banner_")));
}

// The duration is held between 3 and 20 seconds and the darkness between 0 and 0.85. The defaults,
// 6 and 0.48, apply to each key on its own: a row giving just a duration still expects 0.48.
void TestVisualIdentity::bannerClamps_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<double>("darkness");

    QTest::newRow("defaults") << QByteArray("{}") << qint64(6) << 0.48;
    QTest::newRow("too short, too dark")
        << QByteArray(R"({"duration_seconds": 1, "overlay_darkness": 1})") << qint64(3) << 0.85;
    QTest::newRow("too long, negative")
        << QByteArray(R"({"duration_seconds": 60, "overlay_darkness": -0.2})") << qint64(20) << 0.0;
    // The fraction is cut off, not rounded: 7.9 gives 7, where rounding would give 8.
    QTest::newRow("real duration truncated")
        << QByteArray(R"({"duration_seconds": 7.9})") << qint64(7) << 0.48;
    // In C++ converting a real this large straight to a 64-bit integer is undefined, so the upper
    // limit has to take effect before such a conversion. The expected result is the limit, 20.
    QTest::newRow("huge duration") << QByteArray(R"({"duration_seconds": 1e300})") << qint64(20) << 0.48;
}

void TestVisualIdentity::bannerClamps() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, duration);
    QFETCH(double, darkness);
    const KioskPromoBanner b = bannerOf(json);
    QCOMPARE(b.durationSeconds, duration);
    QCOMPARE(b.overlayDarkness, darkness);
}

void TestVisualIdentity::normalizeIconKey_data() {
    QTest::addColumn<QString>("key"); // null = none
    QTest::addColumn<QString>("expected");

    // A null QString stands for a missing key, while the blank row below passes a real text made
    // of spaces. Both must end at the fallback.
    QTest::newRow("none value") << QString() << "fallback";
    QTest::newRow("blank") << "  "
                           << "fallback";
    QTest::newRow("auto") << " auto"
                          << "auto";
    QTest::newRow("none word") << "none"
                               << "none";
    QTest::newRow("key") << "celebration"
                         << "celebration";
    // This is the icon that the key grill resolves to. Keys are accepted and icon names are not,
    // even when they occur in the table.
    QTest::newRow("ligature name is not a key") << "outdoor_grill"
                                                << "fallback";
    QTest::newRow("label is not a key") << "Barbecue"
                                        << "fallback";
}

void TestVisualIdentity::normalizeIconKey() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // QTest columns hold plain QStrings here, so a null one is turned into std::nullopt at the
    // call. The word fallback is no icon key, so seeing it in the result proves that the second
    // argument was used.
    QCOMPARE(KioskPromoBanner::_normalizeIconKey(key.isNull() ? std::nullopt : std::optional<QString>(key),
                                                 QStringLiteral("fallback")),
             expected);
}

// Walks the icon table once to collect its groups, counts and keys, and checks on the way that
// each key resolves to the icon in its own row.
void TestVisualIdentity::iconTable() {
    const QList<KioskPromoIconOption>& options = kioskPromoIconOptions();
    QCOMPARE(options.size(), 52);
    QStringList groups;
    QMap<QString, int> counts;
    QSet<QString> keys;
    for (const KioskPromoIconOption& o : options) {
        // A group is noted whenever it differs from the one before. If its rows were split into
        // two places, its name would appear twice and the comparison with the five names below
        // would fail.
        if (groups.isEmpty() || groups.last() != o.group) {
            groups << o.group;
        }
        ++counts[o.group];
        keys.insert(o.key);
        QVERIFY(!o.label.isEmpty());
        QCOMPARE(resolveIconByKey(o.key), std::optional<QString>(o.icon));
    }
    // Grouped together, in the back office's order.
    QCOMPARE(groups, (QStringList{"Promos", "Plats", "Boissons", "Service", "Qualité"}));
    QCOMPARE(counts, (QMap<QString, int>{
                         {"Promos", 10}, {"Plats", 12}, {"Boissons", 10}, {"Service", 10}, {"Qualité", 10}}));
    // The set drops duplicates, so 52 keys for 52 rows means that no key is used twice. Adding an
    // icon means changing this number, the table size above and the count of its group.
    QCOMPARE(keys.size(), 52);
    QCOMPARE(options.first(),
             (KioskPromoIconOption{"fire", "Star / Chaud", "Promos", "local_fire_department"}));
    // Promos and Plats fill the indexes 0 to 21 with their 10 and 12 rows, so index 22 is the
    // first drink.
    QCOMPARE(options.at(22).key, QStringLiteral("coffee"));
    QCOMPARE(options.last().label, QStringLiteral("Luxe"));

    QCOMPARE(resolveIconByKey("grill"), std::optional<QString>("outdoor_grill"));
    QCOMPARE(resolveIconByKey("pizza"), std::optional<QString>("local_pizza"));
    // The lookup itself neither trims nor ignores case, so " pizza" finds nothing here although a
    // banner's badge_icon accepts it: there the blanks are removed first. The words auto and none
    // are valid banner values but have no icon of their own.
    for (const char* nothing : {"", "auto", "none", "Pizza", " pizza", "rocket"}) {
        QCOMPARE(resolveIconByKey(QString::fromLatin1(nothing)), std::nullopt);
    }
}

void TestVisualIdentity::iconNamesAreFontLigatures() {
    // The icon font's package lists every ligature with its code point; a name missing there would
    // draw as plain text on a kiosk.
    QFile list(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    // The list comes from a system package that may be absent. The test is then reported as
    // skipped, so a run without the package says nothing about the icon names.
    if (!list.open(QIODevice::ReadOnly)) {
        QSKIP("the Material Icons ligature list is not installed");
    }
    const QString text = QString::fromUtf8(list.readAll());
    for (const KioskPromoIconOption& o : kioskPromoIconOptions()) {
        // Looks for a line with the quoted name, a colon, a hexadecimal code and a comma. The
        // quotes on both sides force a full match, so a name that is merely the beginning of a
        // longer one is not accepted.
        const QRegularExpression entry(QStringLiteral("\n\\s*\"") + QRegularExpression::escape(o.icon) +
                                       QStringLiteral("\": [0-9a-f]+,"));
        // Passes the icon name as the message, because a bare failure inside the loop wouldn't
        // tell which icon is missing from the list.
        QVERIFY2(entry.match(text).hasMatch(), qPrintable(o.icon));
    }
}

// Compares the complete key list in order, so a missing, extra or moved key fails. A new field has
// to be added here at the place where toMap writes it.
void TestVisualIdentity::toMapKeyOrderAndTypes() {
    const bj::object m = RestaurantVisualIdentity{}.toMap();
    QCOMPARE(keysOf(m), (QStringList{"brand_name",
                                     "brand_slogan",
                                     "logo_path",
                                     "preset_id",
                                     "primary_color_hex",
                                     "secondary_color_hex",
                                     "background_style",
                                     "card_border_radius",
                                     "welcome_headline",
                                     "cta_button_text",
                                     "dine_in_title",
                                     "dine_in_subtitle",
                                     "takeaway_title",
                                     "takeaway_subtitle",
                                     "show_attract_carousel",
                                     "show_catalog_top_banner",
                                     "carousel_interval_seconds",
                                     "promo_banners",
                                     "category_emojis",
                                     "category_subtitles",
                                     "product_badges",
                                     "show_calories_or_prep_time",
                                     "upsell_enabled",
                                     "upsell_title",
                                     "upsell_category",
                                     "logo_frame_style",
                                     "logo_scale",
                                     "show_brand_name_under_logo",
                                     "attract_layout",
                                     "kiosk_menu_layout",
                                     "typography_style",
                                     "cta_button_style",
                                     "attract_background_image_path",
                                     "attract_overlay_opacity",
                                     "tv_use_brand_identity",
                                     "tv_ticker_message"}));
    // The default radius is a whole number, 20.0, but must still be written as a real. The
    // interval below must be an integer, so the two kinds can't be exchanged.
    QVERIFY(m.at("card_border_radius").is_double());
    QVERIFY(m.at("attract_overlay_opacity").is_double());
    QVERIFY(m.at("carousel_interval_seconds").is_int64());
    QVERIFY(m.at("show_attract_carousel").is_bool());
    // An optional text without a value is written as null under its key and not left out, which
    // keeps the key list the same for every identity.
    QVERIFY(m.at("logo_path").is_null());
    QCOMPARE(m.at("promo_banners").as_array().size(), std::size_t(3));

    // A default identity carries the default banners, so the first of them serves to check the
    // banner keys and types.
    const bj::object b = m.at("promo_banners").as_array().front().as_object();
    QCOMPARE(keysOf(b), (QStringList{"id",
                                     "title",
                                     "subtitle",
                                     "badge_text",
                                     "price_text",
                                     "image_path",
                                     "gradient_start_hex",
                                     "gradient_end_hex",
                                     "linked_category",
                                     "is_active",
                                     "media_type",
                                     "transition_style",
                                     "title_animation",
                                     "duration_seconds",
                                     "overlay_darkness",
                                     "linked_product_id",
                                     "media_fit",
                                     "media_alignment",
                                     "badge_icon",
                                     "price_icon"}));
    QVERIFY(b.at("is_active").is_bool());
    QVERIFY(b.at("duration_seconds").is_int64());
    QVERIFY(b.at("overlay_darkness").is_double());
    QVERIFY(b.at("linked_product_id").is_null());
}

// The defaults row alone would miss a field that is never written or read, since it would come
// back as its default anyway. In the second row such a field loses its custom value and the
// comparison fails.
void TestVisualIdentity::roundTrip_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("defaults") << QByteArray("{}");
    QTest::newRow("every field set") << QByteArray(kCustomIdentity);
}

void TestVisualIdentity::roundTrip() {
    QFETCH(QByteArray, json);
    const RestaurantVisualIdentity original = RestaurantVisualIdentity::fromMap(objectOf(json), kNow);
    // The time differs on each new reading. If a banner's id got lost in writing, the reader would
    // name it from the new time, such as banner_1700000000124, and it would no longer equal the
    // original.
    QCOMPARE(RestaurantVisualIdentity::fromMap(original.toMap(), kNow + 1), original);
    // Goes through real JSON text this time, which also tests number formatting and the escaping
    // of accents and emojis. The parse result is checked before it is dereferenced.
    const auto reparsed = json_readers::parseJson(original.toJson());
    QVERIFY(reparsed && reparsed->is_object());
    QCOMPARE(RestaurantVisualIdentity::fromMap(reparsed->as_object(), kNow + 2), original);
    // Banners are also converted alone, so a fault in their own toMap or fromMap can be told from
    // one in the identity around them.
    for (const KioskPromoBanner& banner : original.promoBanners) {
        QCOMPARE(KioskPromoBanner::fromMap(banner.toMap(), kNow + 3), banner);
    }
}

void TestVisualIdentity::copyWithReplacesGivenFields() {
    const RestaurantVisualIdentity base;
    const QList<KioskPromoBanner> banners = {
        bannerOf(R"({"id": "demo_banner_1", "linked_category": "Desserts"})")};
    // Names just the fields to replace; those left out keep the value of base. C++ requires
    // designated initializers to follow the order in which the members are declared.
    const RestaurantVisualIdentity demo = base.copyWith({.brandName = QStringLiteral("Velta Démo"),
                                                         .primaryColorHex = QStringLiteral("#000000"),
                                                         .promoBanners = banners,
                                                         .tvTickerMessage = QStringLiteral("Démo")});
    QCOMPARE(demo.brandName, QStringLiteral("Velta Démo"));
    QCOMPARE(demo.primaryColorHex, QStringLiteral("#000000"));
    QCOMPARE(demo.promoBanners, banners);
    QCOMPARE(demo.tvTickerMessage, QStringLiteral("Démo"));
    QCOMPARE(demo.brandSlogan, base.brandSlogan);
    QCOMPARE(demo.secondaryColorHex, base.secondaryColorHex);
    QCOMPARE(base.promoBanners.size(), 3); // the original keeps its banners
    // With nothing given, the copy must equal demo and not a fresh identity, so values replaced
    // earlier survive a second copy.
    QCOMPARE(demo.copyWith({}), demo);
}

// This macro creates no application object, so the code under test must not need one. The moc file
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_APPLESS_MAIN(TestVisualIdentity)
#include "tst_visual_identity.moc"
