/*
 * Keeps station, French label and icon name together in one table, from which both the tab list
 * and the single-label lookup are answered. Labels are translated at each call, so a list fetched
 * earlier keeps its old language until it is fetched again. The short codes come from a separate
 * switch and are not translated.
 */
#include "rules/kds_station_tab.h"

#include <QCoreApplication>

namespace velta {

namespace {

struct TabText {
    KitchenStation station;
    const char* label; // catalogue key, in French
    const char16_t* icon;
};

// Row order is display order, and "all" must stay first because shortLabelFor falls back to row 0.
// QT_TRANSLATE_NOOP only marks the text for extraction: its context must match the one given to
// translate(), or the lookup misses and the French text appears.
constexpr TabText kTabs[] = {
    {KitchenStation::all, QT_TRANSLATE_NOOP("velta::KdsStationTab", "Tous"), u"grid_view"},
    {KitchenStation::hotKitchen, QT_TRANSLATE_NOOP("velta::KdsStationTab", "Cuisine Chaude"),
     u"soup_kitchen"},
    {KitchenStation::grill, QT_TRANSLATE_NOOP("velta::KdsStationTab", "Grill"), u"outdoor_grill"},
    {KitchenStation::pizza, QT_TRANSLATE_NOOP("velta::KdsStationTab", "Four / Pizza"), u"local_pizza"},
    {KitchenStation::bar, QT_TRANSLATE_NOOP("velta::KdsStationTab", "Bar / Boissons"), u"local_bar"},
    {KitchenStation::coldKitchen, QT_TRANSLATE_NOOP("velta::KdsStationTab", "Froid"), u"kitchen"},
    {KitchenStation::dessert, QT_TRANSLATE_NOOP("velta::KdsStationTab", "Desserts"), u"icecream"},
};

} // namespace

QList<KdsStationTab> KdsStationTab::tabs() {
    // Written on every call, in the language of the installed catalogue.
    QList<KdsStationTab> list;
    list.reserve(std::size(kTabs));
    for (const TabText& tab : kTabs) {
        list.append({tab.station, QCoreApplication::translate("velta::KdsStationTab", tab.label),
                     QString::fromUtf16(tab.icon)});
    }
    return list;
}

QString KdsStationTab::shortLabelFor(KitchenStation station) {
    for (const TabText& tab : kTabs) {
        if (tab.station == station) {
            return QCoreApplication::translate("velta::KdsStationTab", tab.label);
        }
    }
    return QCoreApplication::translate("velta::KdsStationTab", kTabs[0].label); // unreachable
}

QString KdsStationTab::codeFor(KitchenStation station) {
    switch (station) {
    case KitchenStation::all:
        return QStringLiteral("all");
    case KitchenStation::hotKitchen:
        return QStringLiteral("chaud");
    case KitchenStation::coldKitchen:
        return QStringLiteral("froid");
    case KitchenStation::bar:
        return QStringLiteral("bar");
    case KitchenStation::pizza:
        return QStringLiteral("pizza");
    case KitchenStation::grill:
        return QStringLiteral("grill");
    case KitchenStation::dessert:
        return QStringLiteral("dessert");
    }
    // Reached only by a value without a case above; a station added to the enumeration but not
    // here would get the code "all".
    return QStringLiteral("all");
}

} // namespace velta
