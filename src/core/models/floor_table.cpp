/*
 * Builds tables, floors and game-table sessions from JSON objects. Each fromMap reads key by key,
 * mostly through json_readers, where null counts as missing and gives the fallback. Strictness
 * depends on the kind of value: texts, enumerations and date-times read leniently, whereas a
 * number key holding a text or boolean throws RecordParseError and no record comes back. Sessions
 * pass the same strict number check but keep only their id. The fallbacks repeat the member
 * initialisers in the header, so the two must be changed together.
 */
#include "core/models/floor_table.h"

#include "core/models/catalogue_readings.h"
#include "core/models/json_readers.h"

#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

namespace key {
constexpr std::string_view id = "id";
constexpr std::string_view floorId = "floor_id";
constexpr std::string_view numberOrName = "number_or_name";
constexpr std::string_view seats = "seats";
constexpr std::string_view shape = "shape";
constexpr std::string_view posX = "pos_x";
constexpr std::string_view posY = "pos_y";
constexpr std::string_view width = "width";
constexpr std::string_view height = "height";
constexpr std::string_view status = "status";
constexpr std::string_view activeOrderId = "active_order_id";
constexpr std::string_view activeOrderNumber = "active_order_number";
constexpr std::string_view waiterName = "waiter_name";
constexpr std::string_view activeWaiterId = "active_waiter_id";
constexpr std::string_view assignedWaiterId = "assigned_waiter_id";
constexpr std::string_view assignedWaiterName = "assigned_waiter_name";
constexpr std::string_view seatedAt = "seated_at";
constexpr std::string_view totalAmount = "total_amount";
constexpr std::string_view guestCount = "guest_count";
constexpr std::string_view notes = "notes";
constexpr std::string_view tableKind = "table_kind";
constexpr std::string_view billiardBillingMode = "billiard_billing_mode";
// This key and the next two are spelled out again in kSessionNumberKeys, so a renamed key has to
// be changed in both places.
constexpr std::string_view hourlyRate = "hourly_rate";
constexpr std::string_view nightHourlyRate = "night_hourly_rate";
constexpr std::string_view perGameRate = "per_game_rate";
constexpr std::string_view relayType = "relay_type";
constexpr std::string_view relayHost = "relay_host";
constexpr std::string_view relayChannel = "relay_channel";
constexpr std::string_view relayTriggerMode = "relay_trigger_mode";
constexpr std::string_view name = "name";
constexpr std::string_view orderIndex = "order_index";
constexpr std::string_view gridWidth = "grid_width";
constexpr std::string_view gridHeight = "grid_height";
constexpr std::string_view colorHex = "color_hex";
constexpr std::string_view isActive = "is_active";
} // namespace key

// Session keys that must hold numbers (or null); the values themselves are not kept.
constexpr std::string_view kSessionNumberKeys[] = {
    "paused_total_seconds", "prepaid_minutes",   "games_count",     "night_start_hour",
    "min_charge_minutes",   "rounding_minutes",  "hourly_rate",     "night_hourly_rate",
    "per_game_rate",        "manual_adjustment", "computed_amount",
};

// Enumerations read the text form; an absent key gives none, which every one maps to its fallback.
std::optional<QString> enumText(const bj::object& map, std::string_view k) {
    // Numbers and booleans arrive as text as well, 2 as "2", so an enumeration key of the wrong
    // type does not throw here.
    return jr::readOptionalText(map, k);
}

// Waiter ids come as integers, as texts ("7") or, from some registers, as reals (7.0, read as 7).
std::optional<qint64> readWaiterId(const bj::object& map, std::string_view k) {
    const bj::value* v = jr::find(map, k);
    // Reals need their own branch: flexibleInteger would read 7.0 through its text form "7.0",
    // which is not an integer, and the id would be lost.
    if (v != nullptr && v->is_double()) {
        return catalogue_readings::truncatedNumber(*v);
    }
    // A text such as "7a" or a boolean gives none, so an unreadable id leaves the waiter unset but
    // keeps the table.
    return jr::flexibleInteger(v);
}

} // namespace

RestaurantTable RestaurantTable::fromMap(const bj::object& map) {
    RestaurantTable t;
    // A missing id is no failure: it becomes the empty text, as does a missing floor_id.
    t.id = jr::readText(map, key::id, QString());
    t.floorId = jr::readText(map, key::floorId, QString());
    t.numberOrName = jr::readText(map, key::numberOrName, QStringLiteral("T1"));
    // Fractions are cut towards zero, so 4.9 reads as 4; the text "4" throws.
    t.seats = jr::readIntegerNumber(map, key::seats, 4);
    t.shape = tableShapeFromString(enumText(map, key::shape));
    t.posX = jr::readNumber(map, key::posX, 100);
    t.posY = jr::readNumber(map, key::posY, 100);
    t.width = jr::readNumber(map, key::width, 110);
    t.height = jr::readNumber(map, key::height, 110);
    t.status = tableStatusFromString(enumText(map, key::status));
    t.activeOrderId = jr::readOptionalText(map, key::activeOrderId);
    t.activeOrderNumber = jr::readOptionalText(map, key::activeOrderNumber);
    t.waiterName = jr::readOptionalText(map, key::waiterName);
    t.activeWaiterId = readWaiterId(map, key::activeWaiterId);
    t.assignedWaiterId = readWaiterId(map, key::assignedWaiterId);
    t.assignedWaiterName = jr::readOptionalText(map, key::assignedWaiterName);
    // A date-time that cannot be read gives none, the same as a missing one, and the table is
    // kept.
    t.seatedAt = jr::readDateTime(map, key::seatedAt);
    t.totalAmount = jr::readNumber(map, key::totalAmount, 0);
    t.guestCount = jr::readIntegerNumber(map, key::guestCount, 0);
    t.notes = jr::readOptionalText(map, key::notes);
    t.tableKind = tableKindFromString(enumText(map, key::tableKind));
    t.billiardBillingMode = billiardBillingModeFromString(enumText(map, key::billiardBillingMode));
    // The fallback stands in for a missing or null rate only; a written 0 stays 0.
    t.hourlyRate = jr::readNumber(map, key::hourlyRate, 60);
    t.nightHourlyRate = jr::readNumber(map, key::nightHourlyRate, 0);
    t.perGameRate = jr::readNumber(map, key::perGameRate, 10);
    t.relayType = billiardRelayTypeFromString(enumText(map, key::relayType));
    t.relayHost = jr::readOptionalText(map, key::relayHost);
    t.relayChannel = jr::readIntegerNumber(map, key::relayChannel, 1);
    t.relayTriggerMode = billiardRelayTriggerModeFromString(enumText(map, key::relayTriggerMode));
    return t;
}

Floor Floor::fromMap(const bj::object& map) {
    Floor f;
    f.id = jr::readText(map, key::id, QString());
    f.name = jr::readText(map, key::name, QStringLiteral("Salle"));
    f.orderIndex = jr::readIntegerNumber(map, key::orderIndex, 0);
    f.gridWidth = jr::readNumber(map, key::gridWidth, 1200);
    f.gridHeight = jr::readNumber(map, key::gridHeight, 800);
    f.colorHex = jr::readOptionalText(map, key::colorHex);
    // No fallback is passed, so what a missing key gives is settled by readIntegerFlag and not by
    // the initialiser of isActive.
    f.isActive = catalogue_readings::readIntegerFlag(map, key::isActive);
    return f;
}

BilliardSession BilliardSession::fromMap(const bj::object& map) {
    // Texts, enumerations and date-times read leniently and cannot fail, so only the numbers are
    // checked.
    for (std::string_view k : kSessionNumberKeys) {
        // Called for its exception alone: the first key in list order that holds a text, boolean,
        // array or object throws, while missing and null keys pass.
        static_cast<void>(jr::readOptionalNumber(map, k));
    }
    BilliardSession s;
    s.id = jr::readText(map, key::id, QString());
    return s;
}

} // namespace velta
