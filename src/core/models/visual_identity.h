#pragma once

// The store's visual identity as the register holds it: brand, colours, logo, the kiosk's and the
// order-status screen's texts and layout choices, and the kiosk's promotional banners. The kitchen
// display only uses the brand name; the rest is carried so that every satellite shares one record.

#include "core/models/kiosk_promo_banner.h"

#include <boost/json.hpp>

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velta {

struct RestaurantVisualIdentityChanges;

struct RestaurantVisualIdentity {
    QString brandName;
    QString brandSlogan = QStringLiteral("Commandez facilement sur la borne et retirez au comptoir");
    std::optional<QString> logoPath;
    QString presetId = QStringLiteral("burger_red_gold");
    QString primaryColorHex = QStringLiteral("#E11D48");
    QString secondaryColorHex = QStringLiteral("#F59E0B");
    QString backgroundStyle = QStringLiteral("warm_dark");
    double cardBorderRadius = 20;
    QString welcomeHeadline = QStringLiteral("BIENVENUE");
    QString ctaButtonText = QStringLiteral("TOUCHER POUR COMMANDER");
    QString dineInTitle = QStringLiteral("SUR PLACE");
    QString dineInSubtitle = QStringLiteral("Service à table ou sur plateau");
    QString takeawayTitle = QStringLiteral("À EMPORTER");
    QString takeawaySubtitle = QStringLiteral("Commande emballée prête à partir");
    bool showAttractCarousel = true;
    bool showCatalogTopBanner = true;
    qint64 carouselIntervalSeconds = 5;
    QList<KioskPromoBanner> promoBanners = KioskPromoBanner::defaultBanners();
    QMap<QString, QString> categoryEmojis;
    QMap<QString, QString> categorySubtitles;
    QMap<qint64, QString> productBadges; // product id -> badge text
    bool showCaloriesOrPrepTime = true;
    bool upsellEnabled = true;
    QString upsellTitle = QStringLiteral("Complétez votre commande en un geste");
    std::optional<QString> upsellCategory;
    QString logoFrameStyle = QStringLiteral("none");
    QString logoScale = QStringLiteral("large");
    bool showBrandNameUnderLogo = true;
    QString attractLayout = QStringLiteral("cinemaFullscreen");
    QString kioskMenuLayout = QStringLiteral("leftRail");
    QString typographyStyle = QStringLiteral("modern");
    QString ctaButtonStyle = QStringLiteral("solid");
    std::optional<QString> attractBackgroundImagePath;
    double attractOverlayOpacity = 0.45; // 0 to 0.85
    bool tvUseBrandIdentity = true;
    QString tvTickerMessage = QStringLiteral("Bienvenue • Suivez l'avancement de votre commande à l'écran et "
                                             "présentez votre ticket au comptoir.");

    // Fails (RecordParseError) only when a number key of the identity or of a banner holds
    // something other than a number or null. Banners without an id are named from `nowMsSinceEpoch`.
    static RestaurantVisualIdentity fromMap(const boost::json::object& map, qint64 nowMsSinceEpoch);
    // As above with the current time.
    static RestaurantVisualIdentity fromMap(const boost::json::object& map);

    RestaurantVisualIdentity copyWith(const RestaurantVisualIdentityChanges& changes) const;
    boost::json::object toMap() const;
    QString toJson() const;

    bool operator==(const RestaurantVisualIdentity&) const = default;
};

// Fields to replace in copyWith; unset members keep the identity's value.
struct RestaurantVisualIdentityChanges {
    std::optional<QString> brandName;
    std::optional<QString> brandSlogan;
    std::optional<QString> logoPath;
    std::optional<QString> presetId;
    std::optional<QString> primaryColorHex;
    std::optional<QString> secondaryColorHex;
    std::optional<QString> backgroundStyle;
    std::optional<double> cardBorderRadius;
    std::optional<QString> welcomeHeadline;
    std::optional<QString> ctaButtonText;
    std::optional<QString> dineInTitle;
    std::optional<QString> dineInSubtitle;
    std::optional<QString> takeawayTitle;
    std::optional<QString> takeawaySubtitle;
    std::optional<bool> showAttractCarousel;
    std::optional<bool> showCatalogTopBanner;
    std::optional<qint64> carouselIntervalSeconds;
    std::optional<QList<KioskPromoBanner>> promoBanners;
    std::optional<QMap<QString, QString>> categoryEmojis;
    std::optional<QMap<QString, QString>> categorySubtitles;
    std::optional<QMap<qint64, QString>> productBadges;
    std::optional<bool> showCaloriesOrPrepTime;
    std::optional<bool> upsellEnabled;
    std::optional<QString> upsellTitle;
    std::optional<QString> upsellCategory;
    std::optional<QString> logoFrameStyle;
    std::optional<QString> logoScale;
    std::optional<bool> showBrandNameUnderLogo;
    std::optional<QString> attractLayout;
    std::optional<QString> kioskMenuLayout;
    std::optional<QString> typographyStyle;
    std::optional<QString> ctaButtonStyle;
    std::optional<QString> attractBackgroundImagePath;
    std::optional<double> attractOverlayOpacity;
    std::optional<bool> tvUseBrandIdentity;
    std::optional<QString> tvTickerMessage;
};

} // namespace velta
