/*
 * Turns the two waiter settings records into JSON objects and back. Both fromMap functions read
 * their flags through readSettingTruth, which takes a default per key and does not fail on a wrong
 * type, so an empty object yields the default record. Both toMap functions write under the same
 * key constants that fromMap reads, which the round trip depends on. The defaults passed here
 * repeat the member initialisers in the header and must change together with them.
 */
#include "core/models/floor_settings.h"

#include "core/models/json_readers.h"

#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
constexpr std::string_view accessMode = "waiter_table_access_mode";
constexpr std::string_view allowOpenUnassigned = "allow_open_unassigned_tables";
constexpr std::string_view hideOtherAmounts = "hide_other_waiters_amounts";
constexpr std::string_view allowManagerOverride = "allow_manager_override_locked_table";
constexpr std::string_view payEnabled = "waiter_pay_enabled";
constexpr std::string_view payAllowCash = "waiter_pay_allow_cash";
constexpr std::string_view payAllowCard = "waiter_pay_allow_card";
constexpr std::string_view payAllowMixed = "waiter_pay_allow_mixed";
constexpr std::string_view payAutoPrint = "waiter_pay_auto_print_receipt";
constexpr std::string_view payRequireShift = "waiter_pay_require_open_shift";
constexpr std::string_view payEnableTips = "waiter_pay_enable_tips";
// Read only as a second choice for the tips key; toMap does not write it.
constexpr std::string_view legacyEnableTips = "enable_tips";
constexpr std::string_view payAllowAllWaiters = "waiter_pay_allow_all_waiters";
} // namespace key

} // namespace

// The type of the value decides the rule. Any number other than 0 is true, so 2 and 0.5 switch a
// flag on, while the text "2" is no accepted spelling and gives the fallback. Null, arrays and
// objects match no branch and end there too.
bool readSettingTruth(const bj::object& map, std::string_view k, bool fallback) {
    const bj::value* v = jr::find(map, k);
    if (v == nullptr) {
        return fallback;
    }
    if (v->is_bool()) {
        return v->get_bool();
    }
    if (v->is_number()) {
        return jr::flexibleReal(v).value_or(0) != 0;
    }
    if (v->is_string()) {
        const QString text = jr::textForm(*v).trimmed().toLower();
        if (text == QStringLiteral("true") || text == QStringLiteral("1")) {
            return true;
        }
        if (text == QStringLiteral("false") || text == QStringLiteral("0")) {
            return false;
        }
    }
    return fallback;
}

TableAccessConfig TableAccessConfig::fromMap(const bj::object& map) {
    TableAccessConfig c;
    c.waiterTableAccessMode = waiterTableAccessModeFromString(jr::readOptionalText(map, key::accessMode));
    c.allowOpenUnassignedTables = readSettingTruth(map, key::allowOpenUnassigned, true);
    c.hideOtherWaitersAmounts = readSettingTruth(map, key::hideOtherAmounts, true);
    c.allowManagerOverrideLockedTable = readSettingTruth(map, key::allowManagerOverride, true);
    return c;
}

bj::object TableAccessConfig::toMap() const {
    bj::object m;
    // The canonical name has to stay a spelling that waiterTableAccessModeFromString accepts, or a
    // merge through toMap and fromMap would reset the mode to its first member.
    m[key::accessMode] = jr::toJsonValue(name(waiterTableAccessMode));
    m[key::allowOpenUnassigned] = allowOpenUnassignedTables;
    m[key::hideOtherAmounts] = hideOtherWaitersAmounts;
    m[key::allowManagerOverride] = allowManagerOverrideLockedTable;
    return m;
}

WaiterPayConfig WaiterPayConfig::fromMap(const bj::object& map) {
    WaiterPayConfig c;
    c.waiterPayEnabled = readSettingTruth(map, key::payEnabled, false);
    c.waiterPayAllowCash = readSettingTruth(map, key::payAllowCash, true);
    c.waiterPayAllowCard = readSettingTruth(map, key::payAllowCard, true);
    c.waiterPayAllowMixed = readSettingTruth(map, key::payAllowMixed, true);
    c.waiterPayAutoPrintReceipt = readSettingTruth(map, key::payAutoPrint, true);
    c.waiterPayRequireOpenShift = readSettingTruth(map, key::payRequireShift, true);
    // The older key's reading becomes the fallback of the current key, so a readable current value
    // wins: current false with older true gives false, current "yes" with older 1 gives true, and
    // with neither key tips stay off.
    c.waiterPayEnableTips =
        readSettingTruth(map, key::payEnableTips, readSettingTruth(map, key::legacyEnableTips, false));
    c.waiterPayAllowAllWaiters = readSettingTruth(map, key::payAllowAllWaiters, false);
    return c;
}

bj::object WaiterPayConfig::toMap() const {
    bj::object m;
    m[key::payEnabled] = waiterPayEnabled;
    m[key::payAllowCash] = waiterPayAllowCash;
    m[key::payAllowCard] = waiterPayAllowCard;
    m[key::payAllowMixed] = waiterPayAllowMixed;
    m[key::payAutoPrint] = waiterPayAutoPrintReceipt;
    m[key::payRequireShift] = waiterPayRequireOpenShift;
    m[key::payEnableTips] = waiterPayEnableTips;
    m[key::payAllowAllWaiters] = waiterPayAllowAllWaiters;
    return m;
}

// Hashes the members that the defaulted operator== compares, so equal records hash alike. A member
// added to the record belongs here as well, or records differing only in it would collide.
size_t qHash(const TableAccessConfig& c, size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(c.waiterTableAccessMode), c.allowOpenUnassignedTables,
                      c.hideOtherWaitersAmounts, c.allowManagerOverrideLockedTable);
}

size_t qHash(const WaiterPayConfig& c, size_t seed) noexcept {
    return qHashMulti(seed, c.waiterPayEnabled, c.waiterPayAllowCash, c.waiterPayAllowCard,
                      c.waiterPayAllowMixed, c.waiterPayAutoPrintReceipt, c.waiterPayRequireOpenShift,
                      c.waiterPayEnableTips, c.waiterPayAllowAllWaiters);
}

} // namespace velta
