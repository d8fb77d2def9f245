#pragma once

// The two waiter settings records: which tables waiters may open, and how they may take payment.
// The snapshot merges partial settings by writing the current record with toMap, overlaying the keys
// it received and reading the result back with fromMap, so toMap/fromMap must round-trip exactly.

#include "core/models/floor_enums.h"

#include <boost/json.hpp>

#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <string_view>

namespace velta {

struct TableAccessConfig {
    WaiterTableAccessMode waiterTableAccessMode = WaiterTableAccessMode::allAccess;
    bool allowOpenUnassignedTables = true;
    bool hideOtherWaitersAmounts = true;
    bool allowManagerOverrideLockedTable = true;

    // Never fails; unreadable flags keep their defaults.
    static TableAccessConfig fromMap(const boost::json::object& map);
    boost::json::object toMap() const;

    bool operator==(const TableAccessConfig&) const = default;
};

struct WaiterPayConfig {
    bool waiterPayEnabled = false;
    bool waiterPayAllowCash = true;
    bool waiterPayAllowCard = true;
    bool waiterPayAllowMixed = true;
    bool waiterPayAutoPrintReceipt = true;
    bool waiterPayRequireOpenShift = true;
    bool waiterPayEnableTips = false;
    bool waiterPayAllowAllWaiters = false;

    // Never fails. Tips also accept the older key "enable_tips" when the current one is unreadable.
    static WaiterPayConfig fromMap(const boost::json::object& map);
    // The eight current keys only.
    boost::json::object toMap() const;

    bool operator==(const WaiterPayConfig&) const = default;
};

// A settings flag as registers write it: a boolean; a number (true unless 0); or the text
// "true"/"1"/"false"/"0" in any case and with blanks. Anything else, also absence, gives `fallback`.
bool readSettingTruth(const boost::json::object& map, std::string_view key, bool fallback);

size_t qHash(const TableAccessConfig& config, size_t seed = 0) noexcept;
size_t qHash(const WaiterPayConfig& config, size_t seed = 0) noexcept;

} // namespace velta

template <> struct std::hash<velta::TableAccessConfig> {
    size_t operator()(const velta::TableAccessConfig& c) const noexcept { return velta::qHash(c); }
};

template <> struct std::hash<velta::WaiterPayConfig> {
    size_t operator()(const velta::WaiterPayConfig& c) const noexcept { return velta::qHash(c); }
};
