/*
 * Translates satellite kinds to and from text. Reading accepts several words per kind while
 * writing uses one, so "borne" is read as kiosk and goes out again as "kiosk". The diagnostic text
 * is built on name(), which in turn relies on code().
 */
#include "core/models/satellite_app_type.h"

namespace velta {

namespace {

struct CodeWord {
    const char16_t* text;
    SatelliteAppType type;
};

// Entries must be lower-case, because the input is lower-cased before the comparison. Every text
// code() returns has to appear here too, or that kind would be read back as kds.
constexpr CodeWord kCodeWords[] = {
    {u"kds", SatelliteAppType::kds},
    {u"kdscuisine", SatelliteAppType::kds},
    {u"cuisine", SatelliteAppType::kds},
    {u"kiosk", SatelliteAppType::kiosk},
    {u"kioskclient", SatelliteAppType::kiosk},
    {u"borne", SatelliteAppType::kiosk},
    {u"tv", SatelliteAppType::tv},
    {u"ordercallingscreen", SatelliteAppType::tv},
    {u"calling", SatelliteAppType::tv},
    {u"tv_browser", SatelliteAppType::tvBrowser},
    {u"smart_tv", SatelliteAppType::tvBrowser},
    {u"web_tv", SatelliteAppType::tvBrowser},
    {u"waiter", SatelliteAppType::waiter},
    {u"waitertablet", SatelliteAppType::waiter},
    {u"serveur", SatelliteAppType::waiter},
};

} // namespace

SatelliteAppType satelliteAppTypeFromCode(const std::optional<QString>& text) {
    if (!text) {
        return SatelliteAppType::kds;
    }
    // Whole words are compared after this step: " TV " matches "tv", but "tv2" matches nothing and
    // falls through to kds.
    const QString normalized = text->trimmed().toLower();
    for (const CodeWord& word : kCodeWords) {
        if (normalized == QStringView(word.text)) {
            return word.type;
        }
    }
    return SatelliteAppType::kds;
}

QString code(SatelliteAppType type) {
    switch (type) {
    case SatelliteAppType::kds:
        return QStringLiteral("kds");
    case SatelliteAppType::kiosk:
        return QStringLiteral("kiosk");
    case SatelliteAppType::tv:
        return QStringLiteral("tv");
    case SatelliteAppType::tvBrowser:
        return QStringLiteral("tv_browser");
    case SatelliteAppType::waiter:
        return QStringLiteral("waiter");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. With no
    // default case in the switch, compilers can warn when a new kind is not handled.
    return QStringLiteral("kds");
}

// tvBrowser is the one kind whose code differs from its member name; another such kind would need
// its own case here.
QString name(SatelliteAppType type) {
    return type == SatelliteAppType::tvBrowser ? QStringLiteral("tvBrowser") : code(type);
}

QString diagnosticText(SatelliteAppType type) {
    return QStringLiteral("SatelliteAppType.") + name(type);
}

} // namespace velta
