/*
 * Converts the description a master register gives of itself into a record, and the record back
 * into JSON. Reading starts from a default-built record whose own members serve as the fallbacks,
 * so the defaults live only in the header. The address and the time of discovery come from the
 * caller where the JSON cannot be relied on for them.
 */
#include "core/models/discovered_master_pos.h"

#include "core/models/json_readers.h"

#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

constexpr std::string_view kIp = "ip";
constexpr std::string_view kPort = "port";
constexpr std::string_view kStoreName = "store_name";
constexpr std::string_view kMasterHwid = "master_hwid";
constexpr std::string_view kTenantSlug = "tenant_slug";
constexpr std::string_view kPairingCodeRequired = "pairing_code_required";
constexpr std::string_view kCurrencySymbol = "currency_symbol";
constexpr std::string_view kVersion = "version";
constexpr std::string_view kDiscoveredAt = "discovered_at";

// Trimmed text form, or none when the value is absent or blank.
std::optional<QString> nonBlankText(const bj::object& map, std::string_view key) {
    const std::optional<QString> text = jr::readOptionalText(map, key);
    if (!text.has_value()) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    // Blank text is treated like a missing key, so value_or in fromJson replaces it with the
    // fallback.
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace

DiscoveredMasterPos DiscoveredMasterPos::fromJson(const bj::object& map, const QString& fallbackAddress,
                                                  const QDateTime& now) {
    DiscoveredMasterPos record;
    record.ip = nonBlankText(map, kIp).value_or(fallbackAddress);
    // record.port still holds its initial 8089 here, and that is the value kept when the key is
    // missing. The other fallbacks taken from record work the same way.
    record.port = jr::readFlexibleInteger(map, kPort, record.port);
    record.storeName = nonBlankText(map, kStoreName).value_or(record.storeName);
    record.masterHwid = jr::readText(map, kMasterHwid, record.masterHwid);
    record.tenantSlug = jr::readText(map, kTenantSlug, record.tenantSlug);
    // Only the JSON literal: "true" as text or 1 do not ask for a code.
    const bj::value* required = jr::find(map, kPairingCodeRequired);
    // The order of the tests matters: the pointer may be null, and get_bool may only be called on
    // a value that is a boolean.
    record.pairingCodeRequired = required != nullptr && required->is_bool() && required->get_bool();
    record.currencySymbol = jr::readText(map, kCurrencySymbol, record.currencySymbol);
    record.version = jr::readText(map, kVersion, record.version);
    // Taken from the caller's clock, so the times of different registers can be compared even when
    // their own clocks disagree.
    record.discoveredAt = now;
    return record;
}

bj::object DiscoveredMasterPos::toJson() const {
    bj::object map;
    map[kIp] = jr::toJsonValue(ip);
    map[kPort] = static_cast<std::int64_t>(port);
    map[kStoreName] = jr::toJsonValue(storeName);
    map[kMasterHwid] = jr::toJsonValue(masterHwid);
    map[kTenantSlug] = jr::toJsonValue(tenantSlug);
    map[kPairingCodeRequired] = pairingCodeRequired;
    map[kCurrencySymbol] = jr::toJsonValue(currencySymbol);
    map[kVersion] = jr::toJsonValue(version);
    // JSON has no date type, so the time goes out as ISO text. fromJson does not read it back and
    // stamps the record anew.
    map[kDiscoveredAt] = jr::toJsonValue(jr::isoDateTimeText(discoveredAt));
    return map;
}

} // namespace velta
