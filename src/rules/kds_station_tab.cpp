#include "rules/kds_station_tab.h"

namespace velta {

const QList<KdsStationTab>& KdsStationTab::tabs() {
    static const QList<KdsStationTab> list{
        {KitchenStation::all, QStringLiteral("Tous"), QStringLiteral("grid_view")},
        {KitchenStation::hotKitchen, QStringLiteral("Cuisine Chaude"), QStringLiteral("soup_kitchen")},
        {KitchenStation::grill, QStringLiteral("Grill"), QStringLiteral("outdoor_grill")},
        {KitchenStation::pizza, QStringLiteral("Four / Pizza"), QStringLiteral("local_pizza")},
        {KitchenStation::bar, QStringLiteral("Bar / Boissons"), QStringLiteral("local_bar")},
        {KitchenStation::coldKitchen, QStringLiteral("Froid"), QStringLiteral("kitchen")},
        {KitchenStation::dessert, QStringLiteral("Desserts"), QStringLiteral("icecream")},
    };
    return list;
}

QString KdsStationTab::shortLabelFor(KitchenStation station) {
    for (const KdsStationTab& tab : tabs()) {
        if (tab.station == station) {
            return tab.label;
        }
    }
    return tabs().first().label; // unreachable: every station has a tab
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
    return QStringLiteral("all");
}

} // namespace velta
