#pragma once

// One banner of the self-order kiosk's attract loop. The kitchen display never draws banners; it
// carries them inside the visual identity so that every satellite kind shares one record.

#include <boost/json.hpp>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velta {

struct KioskPromoBanner {
    QString id;
    QString title;
    QString subtitle;
    QString badgeText;
    QString priceText;
    std::optional<QString> imagePath;
    QString gradientStartHex = QStringLiteral("#B91C1C");
    QString gradientEndHex = QStringLiteral("#7F1D1D");
    std::optional<QString> linkedCategory;
    bool isActive = true;
    QString mediaType = QStringLiteral("auto");
    QString transitionStyle = QStringLiteral("kenBurns");
    QString titleAnimation = QStringLiteral("slideUp");
    qint64 durationSeconds = 6;    // 3 to 20
    double overlayDarkness = 0.48; // 0 to 0.85
    std::optional<qint64> linkedProductId;
    QString mediaFit = QStringLiteral("cover");
    QString mediaAlignment = QStringLiteral("center");
    QString badgeIcon = QStringLiteral("auto");
    QString priceIcon = QStringLiteral("none");

    // A banner without "id" is named "banner_" + `nowMsSinceEpoch`. Fails (RecordParseError) when
    // "duration_seconds" or "overlay_darkness" holds something other than a number or null.
    static KioskPromoBanner fromMap(const boost::json::object& map, qint64 nowMsSinceEpoch);
    // As above with the current time.
    static KioskPromoBanner fromMap(const boost::json::object& map);
    boost::json::object toMap() const;

    // The three banners a store shows until it designs its own.
    static QList<KioskPromoBanner> defaultBanners();

    // "contain", "fill", "fitWidth", "fitHeight" or "cover" exactly; "cover" for anything else.
    static QString _normalizeMediaFit(const std::optional<QString>& fit);
    // The trimmed key when it is "auto", "none" or an icon key; `fallback` for none, blank or unknown.
    static QString _normalizeIconKey(const std::optional<QString>& key, const QString& fallback);

    bool operator==(const KioskPromoBanner&) const = default;
};

} // namespace velta
