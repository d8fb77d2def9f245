// Snapshot application.
//
// A snapshot is folded in step by step, in a fixed order. A step that fails (a record that does not
// parse, a number key holding text) throws: the steps before it stay applied, the later ones do not
// run, and the caller logs the failure. A key whose value has the wrong shape counts as absent.

#include "mesh_client/store/restaurant_store.h"

#include "core/models/json_readers.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/client_log.h"
#include "mesh_client/http_exchange.h"
#include "mesh_client/store/store_members.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;
using store_members::arrayMember;
using store_members::forEachObject;
using store_members::objectMember;

namespace {

bool contains(const bj::object& snapshot, std::string_view key) {
    return jr::find(snapshot, key) != nullptr;
}

QString trimmedText(const bj::object& snapshot, std::string_view key) {
    return jr::readOptionalText(snapshot, key).value_or(QString()).trimmed();
}

} // namespace

void RestaurantStore::applySnapshot(const bj::object& snapshot) {
    _applySnapshotTime();
    _applySnapshotStoreName(snapshot);
    _applySnapshotCurrency(snapshot);
    _readSnapshotKioskFlags(snapshot);
    _applySnapshotWarningMinutes(snapshot);
    _applySnapshotUrgentMinutes(snapshot);
    _applySnapshotPaidBadge(snapshot);
    _room.applySnapshotTableAccess(snapshot);
    _room.applySnapshotWaiterPay(snapshot);
    _readSnapshotKioskResetSeconds(snapshot);
    _applySnapshotStandbyUrl(snapshot);
    _applySnapshotVisualIdentity(snapshot);
    _room.readSnapshotFloors(snapshot);
    _room.applySnapshotTables(snapshot);
    _catalogue.applySnapshotProducts(snapshot);
    _catalogue.applySnapshotCategories(snapshot);
    _catalogue.readSnapshotModifierGroups(snapshot);
    _applySnapshotKitchenOrders(snapshot);
    _room.applySnapshotOpenTabs(snapshot, _catalogue);
    _room.applySnapshotOpenTableVersions(snapshot);
    _room.applySnapshotBilliardSessions(snapshot);
    _catalogue.readSnapshotComboMenus(snapshot);
    _catalogue.readSnapshotPricingRules(snapshot);
    _applySnapshotMediaManifest(snapshot);
}

// Recorded even when the snapshot holds nothing: the network dialog shows when the last one came.
void RestaurantStore::_applySnapshotTime() {
    _lastSnapshotAt = now();
}

void RestaurantStore::_applySnapshotStoreName(const bj::object& snapshot) {
    const QString name = trimmedText(snapshot, "store_name");
    if (!name.isEmpty()) {
        _storeName = name;
    }
}

void RestaurantStore::_applySnapshotCurrency(const bj::object& snapshot) {
    const QString symbol = trimmedText(snapshot, "currency_symbol");
    if (!symbol.isEmpty()) {
        _currencySymbol = symbol;
        VeltaCurrency::setCurrentSymbol(symbol);
    }
}

// The kiosk settings concern the master register's kiosks; the display reads past them.
void RestaurantStore::_readSnapshotKioskFlags(const bj::object& snapshot) {
    for (const std::string_view key :
         {"kiosk_tpe_enabled", "kiosk_allow_counter_pay", "kiosk_require_tent_number"}) {
        static_cast<void>(jr::readTruth(snapshot, key));
    }
}

void RestaurantStore::_applySnapshotWarningMinutes(const bj::object& snapshot) {
    const std::optional<std::int64_t> minutes =
        jr::readOptionalIntegerNumber(snapshot, "kds_warning_minutes");
    if (minutes.has_value() && *minutes > 0) {
        _kdsWarningMinutes = static_cast<int>(std::min<std::int64_t>(*minutes, kWarningMinutesCap));
    }
}

// Never below the warning threshold, which the step before may just have raised.
void RestaurantStore::_applySnapshotUrgentMinutes(const bj::object& snapshot) {
    const std::optional<std::int64_t> minutes = jr::readOptionalIntegerNumber(snapshot, "kds_urgent_minutes");
    if (minutes.has_value() && *minutes > 0) {
        const std::int64_t capped = std::min<std::int64_t>(*minutes, kUrgentMinutesCap);
        _kdsUrgentMinutes = static_cast<int>(std::max<std::int64_t>(capped, _kdsWarningMinutes));
    }
}

// Present, even as null, decides: null is false.
void RestaurantStore::_applySnapshotPaidBadge(const bj::object& snapshot) {
    if (contains(snapshot, "show_paid_badge_on_kds")) {
        _showPaidBadgeOnKds = jr::readTruth(snapshot, "show_paid_badge_on_kds");
    }
}

// Not kept, but a value that is not a number is still the master register's error.
void RestaurantStore::_readSnapshotKioskResetSeconds(const bj::object& snapshot) {
    static_cast<void>(jr::readOptionalNumber(snapshot, "kiosk_auto_reset_seconds"));
}

// The standby master register that failover tries: the failover keeps its own list, the store only
// passes on what the snapshot says (null forgets it).
void RestaurantStore::_applySnapshotStandbyUrl(const bj::object& snapshot) {
    if (contains(snapshot, "standby_secondary_host_url") && _hooks.standbyUrl) {
        _hooks.standbyUrl(jr::readOptionalText(snapshot, "standby_secondary_host_url"));
    }
}

// The one step that contains its own failure: a malformed identity must not cost the store its
// tickets, so the previous identity stays and the snapshot goes on.
void RestaurantStore::_applySnapshotVisualIdentity(const bj::object& snapshot) {
    const bj::object* identity = objectMember(snapshot, "visual_identity");
    if (identity == nullptr) {
        return;
    }
    try {
        _visualIdentity = RestaurantVisualIdentity::fromMap(*identity, now().toMSecsSinceEpoch());
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshStore)
            << (QStringLiteral("visual_identity parse error: ") + QString::fromUtf8(error.what()));
    }
}

void RestaurantStore::applyVisualIdentityUpdated(const bj::object& payload) {
    _visualIdentity = RestaurantVisualIdentity::fromMap(payload, now().toMSecsSinceEpoch());
    if (const bj::array* manifest = arrayMember(payload, "media_manifest")) {
        _mediaManifest(*manifest);
    }
}

// The whole list is replaced: a ticket missing from the snapshot is gone, and a table stays "ready"
// only while a ready ticket of the new list still names it.
void RestaurantStore::_applySnapshotKitchenOrders(const bj::object& snapshot) {
    const bj::array* orders = arrayMember(snapshot, "kitchen_orders");
    if (orders == nullptr) {
        return;
    }
    const QDateTime parsedAt = now();
    QList<KitchenOrder> parsed;
    parsed.reserve(static_cast<qsizetype>(orders->size()));
    forEachObject(*orders, [&parsed, &parsedAt](const bj::object& map) {
        parsed.append(KitchenOrder::fromMap(map, parsedAt));
    });

    _tickets.replaceFromSnapshot(std::move(parsed));
}

void RestaurantStore::_applySnapshotMediaManifest(const bj::object& snapshot) {
    if (const bj::array* manifest = arrayMember(snapshot, "media_manifest")) {
        _mediaManifest(*manifest);
    }
}

namespace {

// The answer's text by its character set; bytes that do not fit it fail the refresh.
QString decodedAnswer(const QByteArray& body, const QByteArray& contentType) {
    std::optional<QString> text = decodeHttpBody(body, contentType);
    if (!text.has_value()) {
        throw std::runtime_error("the answer's bytes do not match its character set");
    }
    return std::move(*text);
}

// Text that is not JSON gives null. A UTF-8 answer is parsed from its bytes as they came: decoding
// 1.5 MB to text and encoding it back costs as much as applying the catalogue. Only a clean parse is
// taken that way; anything else (a byte-order mark aside) goes through the decoded, trimmed text, which
// decides as it always did.
bj::value parseAnswer(const QByteArray& body, const QByteArray& contentType, const bj::storage_ptr& storage) {
    if (httpBodyEncoding(contentType) == QStringConverter::Utf8) {
        std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
        }
        if (std::optional<bj::value> parsed = jr::parseJson(bytes, storage)) {
            return std::move(*parsed);
        }
    }
    const QByteArray utf8 = decodedAnswer(body, contentType).trimmed().toUtf8();
    return jr::parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), storage)
        .value_or(bj::value());
}

} // namespace

void RestaurantStore::applySnapshotAnswer(const QByteArray& body, const QByteArray& contentType) {
    // Applying copies what it keeps, so the parsed answer can live in an arena of this frame, dropped
    // at once instead of walked and freed piece by piece.
    bj::monotonic_resource arena(jr::parseArenaSize(static_cast<std::size_t>(body.size())));
    const bj::value answer = parseAnswer(body, contentType, bj::storage_ptr(&arena));
    static const bj::object kEmpty;
    const bj::object& fields = answer.is_object() ? answer.get_object() : kEmpty;
    const bj::value* inner = jr::find(fields, "snapshot");
    applySnapshot(inner != nullptr && inner->is_object() ? inner->get_object() : fields);
}

} // namespace velta
