#pragma once

// The icons a kiosk banner can show beside its badge or its price. Keys are what the register stores;
// icons are Material Icons ligature names, drawn by the bundled icon font.

#include <QList>
#include <QString>

#include <optional>

namespace velta {

struct KioskPromoIconOption {
    QString key;   // compared exactly, case-sensitive
    QString label; // French, as the register's back office shows it
    QString group; // "Promos", "Plats", "Boissons", "Service" or "Qualité"
    QString icon;  // Material Icons ligature name

    bool operator==(const KioskPromoIconOption&) const = default;
};

// The 52 options, in the back office's order (grouped).
const QList<KioskPromoIconOption>& kioskPromoIconOptions();

// True when `key` is one of the options' keys.
bool isKioskPromoIconKey(const QString& key);

// The icon of the option with this key; none for "", "auto", "none" and unknown keys.
std::optional<QString> resolveIconByKey(const QString& key);

} // namespace velta
