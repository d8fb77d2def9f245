// The dining room: table states, open tabs and game-table sessions, from their events and from the
// snapshot, which shares the open-tab operations.

#include "mesh_client/store/dining_room.h"

#include "core/models/json_readers.h"
#include "mesh_client/store/store_members.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;
using store_members::arrayMember;
using store_members::objectMember;

namespace {

constexpr std::string_view kTableAccessKeys[] = {"waiter_table_access_mode", "allow_open_unassigned_tables",
                                                 "hide_other_waiters_amounts",
                                                 "allow_manager_override_locked_table"};
constexpr std::string_view kWaiterPayKeys[] = {
    "waiter_pay_enabled",     "waiter_pay_allow_cash",         "waiter_pay_allow_card",
    "waiter_pay_allow_mixed", "waiter_pay_auto_print_receipt", "waiter_pay_require_open_shift",
    "waiter_pay_enable_tips", "waiter_pay_allow_all_waiters"};

// The current settings with the keys the snapshot holds laid over them; none when it holds none.
template <std::size_t N>
std::optional<bj::object> mergedSettings(const bj::object& snapshot, bj::object current,
                                         const std::string_view (&keys)[N]) {
    bool any = false;
    for (const std::string_view key : keys) {
        if (const bj::value* value = jr::find(snapshot, key)) {
            current[key] = *value;
            any = true;
        }
    }
    return any ? std::optional<bj::object>(std::move(current)) : std::nullopt;
}

} // namespace

QString DiningRoom::applyTableUpdated(const bj::object& fields) {
    const bj::object* inner = objectMember(fields, "table");
    const bj::object& map = inner != nullptr ? *inner : fields;
    if (jr::readText(map, "id").isEmpty()) {
        return {};
    }
    RestaurantTable table = RestaurantTable::fromMap(map);
    const bool isFree = table.status == TableStatus::free;
    QString id = table.id;

    qsizetype index = -1;
    for (qsizetype i = 0; i < _tables.size(); ++i) {
        if (_tables.at(i).id == id) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        _tables.append(std::move(table));
    } else {
        _tables[index] = std::move(table);
    }
    return isFree ? id : QString();
}

void DiningRoom::upsertOpenTab(const bj::object& tab, const MenuCatalogue& menu,
                               const MenuCatalogue::Index* index) {
    QString key = store_members::trimmedTextForm(tab, "table_id");
    if (key.isEmpty()) {
        key = store_members::trimmedTextForm(tab, "id");
    }
    if (key.isEmpty()) {
        return;
    }

    // The lines come as an array, or from older registers as the JSON text of one.
    QList<CartItem> lines;
    const bj::value* items = jr::find(tab, "items");
    std::optional<bj::value> decoded;
    if (jr::isAbsent(items)) {
        const bj::value* itemsJson = jr::find(tab, "items_json");
        if (!jr::isAbsent(itemsJson)) {
            decoded = jr::parseJson(jr::textForm(*itemsJson));
            items = decoded.has_value() ? &*decoded : nullptr;
        }
    }
    if (items != nullptr && items->is_array()) {
        lines = menu.parseCartItemsList(items->get_array(), index);
    }

    // Kept beyond the message it came in: the copy gets memory of its own, not the parser's.
    const bj::storage_ptr ownMemory;
    bj::object header(ownMemory);
    header.reserve(tab.size());
    for (const bj::key_value_pair& entry : tab) {
        if (entry.key() != "items" && entry.key() != "items_json") {
            header.emplace(entry.key(), entry.value());
        }
    }
    _tabs.store(key, std::move(lines), std::move(header));

    // The register's version wins even when it is lower than the one held: it is the authority.
    const std::optional<std::int64_t> version = jr::flexibleInteger(jr::find(tab, "tab_version"));
    if (version.has_value() && *version > 0) {
        _tabs.setVersion(key, *version);
    }
    if (const bj::object* versions = objectMember(tab, "open_table_versions")) {
        _tabs.mergeVersions(*versions);
    }
}

QString DiningRoom::deleteOpenTab(const bj::object& payload) {
    QString key = _tabs.keyNamedBy(payload);
    if (!key.isEmpty()) {
        _tabs.remove(key);
    }
    return key;
}

void DiningRoom::applyBilliardUpdated(const bj::value& payload) {
    if (const bj::array* sessions = payload.if_array()) {
        _billiardSessions = store_members::parseObjects<BilliardSession>(*sessions);
        return;
    }
    const bj::object* fields = payload.if_object();
    if (fields == nullptr) {
        return;
    }
    if (const bj::array* sessions = arrayMember(*fields, "billiard_sessions")) {
        _billiardSessions = store_members::parseObjects<BilliardSession>(*sessions);
        return;
    }
    const bj::object* inner = objectMember(*fields, "session");
    const bj::object& map = inner != nullptr ? *inner : *fields;
    if (jr::readText(map, "id").isEmpty()) {
        return;
    }
    BilliardSession session = BilliardSession::fromMap(map);
    for (qsizetype i = 0; i < _billiardSessions.size(); ++i) {
        if (_billiardSessions.at(i).id == session.id) {
            _billiardSessions[i] = std::move(session);
            return;
        }
    }
    _billiardSessions.append(std::move(session));
}

// This display never queues tab writes itself, but the record format is shared with the other
// satellite kinds: a replayed tab write brings the tab's lines and version up to date.
void DiningRoom::applyTabWriteReplay(const bj::object& request, const bj::object& answer,
                                     const MenuCatalogue& menu) {
    const QString table = jr::readText(request, "table_id").trimmed();
    if (table.isEmpty()) {
        return;
    }
    const bj::value* version = jr::find(answer, "tab_version");
    if (version != nullptr && version->is_number()) {
        // Truncated and clamped: an out-of-range number must not stop the lines below from applying.
        const std::optional<std::int64_t> truncated = jr::readOptionalIntegerNumber(answer, "tab_version");
        if (truncated.value_or(0) > 0) {
            _tabs.setVersion(table, *truncated);
        }
    }
    const bj::value* items = jr::find(answer, "items");
    if (items != nullptr && items->is_array()) {
        _tabs.setLines(table, menu.parseCartItemsList(items->get_array()));
    }
}

// Waiter settings arrive partially: the keys the snapshot holds (even null) overwrite the current
// ones, the others keep their values.
void DiningRoom::applySnapshotTableAccess(const bj::object& snapshot) {
    if (std::optional<bj::object> merged =
            mergedSettings(snapshot, _tableAccessConfig.toMap(), kTableAccessKeys)) {
        _tableAccessConfig = TableAccessConfig::fromMap(*merged);
    }
}

void DiningRoom::applySnapshotWaiterPay(const bj::object& snapshot) {
    if (std::optional<bj::object> merged =
            mergedSettings(snapshot, _waiterPayConfig.toMap(), kWaiterPayKeys)) {
        _waiterPayConfig = WaiterPayConfig::fromMap(*merged);
    }
}

// The display keeps no floors; they are read so that a malformed floor plan stops the snapshot here.
void DiningRoom::readSnapshotFloors(const bj::object& snapshot) const {
    const bj::array* floors = arrayMember(snapshot, "floors");
    if (floors == nullptr) {
        return;
    }
    QList<Floor> parsed;
    parsed.reserve(static_cast<qsizetype>(floors->size()));
    store_members::forEachObject(*floors, [&parsed](const bj::object& map) {
        parsed.append(Floor::fromMap(store_members::normalizeBoolInts(map, {"is_active"})));
    });
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Floor& a, const Floor& b) { return a.orderIndex < b.orderIndex; });
}

void DiningRoom::applySnapshotTables(const bj::object& snapshot) {
    if (const bj::array* tables = arrayMember(snapshot, "tables")) {
        _tables = store_members::parseObjects<RestaurantTable>(*tables);
    }
}

// The snapshot's tabs are all the open tabs there are: the maps start empty, versions included.
void DiningRoom::applySnapshotOpenTabs(const bj::object& snapshot, const MenuCatalogue& menu) {
    const bj::array* tabs = arrayMember(snapshot, "open_order_tabs");
    if (tabs == nullptr) {
        return;
    }
    _tabs.clear();
    const MenuCatalogue::Index index = menu.index();
    store_members::forEachObject(
        *tabs, [this, &menu, &index](const bj::object& tab) { upsertOpenTab(tab, menu, &index); });
}

// Only adds or overwrites: the clearing belongs to the tabs' own step.
void DiningRoom::applySnapshotOpenTableVersions(const bj::object& snapshot) {
    if (const bj::object* versions = objectMember(snapshot, "open_table_versions")) {
        _tabs.mergeVersions(*versions);
    }
}

void DiningRoom::applySnapshotBilliardSessions(const bj::object& snapshot) {
    if (const bj::array* sessions = arrayMember(snapshot, "billiard_sessions")) {
        _billiardSessions = store_members::parseObjects<BilliardSession>(*sessions);
    }
}

void DiningRoom::load(TableAccessConfig tableAccess, WaiterPayConfig waiterPay, QList<RestaurantTable> tables,
                      OpenTabs tabs, QList<BilliardSession> sessions) {
    _tableAccessConfig = std::move(tableAccess);
    _waiterPayConfig = std::move(waiterPay);
    _tables = std::move(tables);
    _tabs = std::move(tabs);
    _billiardSessions = std::move(sessions);
}

} // namespace velta
