#pragma once

// The station filter of the board: the seven tabs in display order, and the short code of each station
// that the board sends to the master register and uses in control keys.

#include "core/models/kitchen_order.h"

#include <QList>
#include <QString>

namespace velta {

struct KdsStationTab {
    KitchenStation station = KitchenStation::all;
    QString label;
    // Material Icons ligature name ("outdoor_grill").
    QString icon;

    // All seven tabs in display order: Tous, Cuisine Chaude, Grill, Four / Pizza, Bar / Boissons, Froid,
    // Desserts. Grill and pizza come before bar and cold kitchen, unlike the enumeration. Labels are in
    // the language of the installed catalogue (French without one).
    static QList<KdsStationTab> tabs();
    // The label of the station's tab ("Tous" for all, "Froid" for the cold kitchen).
    static QString shortLabelFor(KitchenStation station);
    // The station's short code: "all", "chaud", "froid", "bar", "pizza", "grill", "dessert". Writes
    // never send "all": for every station they send no station at all.
    static QString codeFor(KitchenStation station);

    friend bool operator==(const KdsStationTab&, const KdsStationTab&) = default;
};

} // namespace velta
