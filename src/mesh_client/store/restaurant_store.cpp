// The store's entry points: the event table of the live channel, the event streams, the settings the
// lease brings, the sample restaurant of demo mode and the replay of outbox writes.

#include "mesh_client/store/restaurant_store.h"

#include "core/models/json_readers.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/store/demo_sample.h"
#include "mesh_client/store/store_members.h"

#include <algorithm>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

// An empty clock falls back to the system time. _clock is declared before _tickets in the class,
// so it is already set when the tickets are built from it; swapping those two declarations would
// break this. The minutes are kept as passed, without the clamping that loadDemoRestaurant
// applies.
RestaurantStore::RestaurantStore(int warningMinutes, int urgentMinutes, Clock clock, Hooks hooks)
    : _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , _hooks(std::move(hooks))
    , _currencySymbol(VeltaCurrency::currentSymbol())
    , _kdsWarningMinutes(warningMinutes)
    , _kdsUrgentMinutes(urgentMinutes)
    , _tickets(_clock) {
    _tickets.setPublishers(_hooks.newKitchenOrder, _hooks.orderReady);
}

void RestaurantStore::setClock(Clock clock) {
    _clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
    // The tickets were given their clock separately at construction, so a replacement has to be
    // handed on to keep both on the same time.
    _tickets.setClock(_clock);
}

void RestaurantStore::setHooks(Hooks hooks) {
    _hooks = std::move(hooks);
    // The two publishers are handed to the tickets, while the other hooks are called through
    // _hooks; replacing _hooks alone would not pass the new publishers on.
    _tickets.setPublishers(_hooks.newKitchenOrder, _hooks.orderReady);
}

bool RestaurantStore::apply(QStringView event, const bj::value& payload) {
    // An object row runs its handler only for a JSON object payload (and otherwise drops the message);
    // the dining-room, modifier and order-calling rows take any value.
    const bj::object* object = payload.if_object();
    const auto objectRow = [object](auto handler) {
        if (object == nullptr) {
            return false;
        }
        handler(*object);
        // True means the handler ran, not that something changed: a stock event for an unknown
        // product still reports true.
        return true;
    };
    if (event == u"SNAPSHOT_SYNC") {
        return objectRow([this](const bj::object& p) { applySnapshot(p); });
    }
    if (event == u"TABLE_UPDATED") {
        // A payload that is not an object is ignored inside the handler, yet this row still
        // reports the event as applied.
        applyTableUpdated(payload);
        return true;
    }
    if (event == u"OPEN_TAB_UPDATED") {
        return objectRow([this](const bj::object& p) { upsertOpenTab(p); });
    }
    if (event == u"OPEN_TAB_DELETED") {
        return objectRow([this](const bj::object& p) { deleteOpenTab(p); });
    }
    if (event == u"MODIFIERS_UPDATED") {
        applyModifiersUpdated(payload);
        return true;
    }
    if (event == u"KITCHEN_ORDER_NEW") {
        return objectRow([this](const bj::object& p) { _tickets.applyKitchenOrderNew(p); });
    }
    if (event == u"KITCHEN_ORDER_BUMPED") {
        return objectRow([this](const bj::object& p) { _tickets.applyKitchenOrderBumped(p); });
    }
    if (event == u"KITCHEN_ITEM_TOGGLED") {
        return objectRow([this](const bj::object& p) { _tickets.applyKitchenItemToggled(p); });
    }
    if (event == u"KITCHEN_ORDER_RECALLED") {
        return objectRow([this](const bj::object& p) { _tickets.applyKitchenOrderRecalled(p); });
    }
    if (event == u"ORDER_CALLING_UPDATE") {
        _tickets.applyOrderCallingUpdate(payload);
        return true;
    }
    if (event == u"STOCK_UPDATED") {
        return objectRow([this](const bj::object& p) { applyStockUpdated(p); });
    }
    if (event == u"PRODUCT_86_UPDATED") {
        return objectRow([this](const bj::object& p) { applyProduct86Updated(p); });
    }
    if (event == u"VISUAL_IDENTITY_UPDATED") {
        return objectRow([this](const bj::object& p) { applyVisualIdentityUpdated(p); });
    }
    if (event == u"BILLIARD_UPDATED") {
        applyBilliardUpdated(payload);
        return true;
    }
    if (event == u"WAITER_TABLE_READY_ALERT") {
        return objectRow([this](const bj::object& p) { _tickets.applyWaiterTableReadyAlert(p); });
    }
    // An unknown event gives the same answer as an object event whose payload was dropped, so the
    // caller cannot tell the two apart.
    return false;
}

void RestaurantStore::_mediaManifest(const bj::array& manifest) const {
    // Calling an empty std::function throws std::bad_function_call, hence the test before an
    // optional hook is run.
    if (_hooks.mediaManifest) {
        _hooks.mediaManifest(manifest);
    }
}

void RestaurantStore::setCurrencySymbol(QString symbol) {
    _currencySymbol = std::move(symbol);
    // The shared symbol is set from the member, because the parameter has been moved from by now.
    VeltaCurrency::setCurrentSymbol(_currencySymbol);
}

void RestaurantStore::loadDemoRestaurant(int warningMinutes, int urgentMinutes, TableAccessConfig tableAccess,
                                         WaiterPayConfig waiterPay, const QDateTime& at) {
    _kdsWarningMinutes = std::clamp(warningMinutes, 1, kWarningMinutesCap);
    // The warning limit is settled first because it is the lower bound here, which keeps urgent
    // from falling below warning. With 200 and 5 passed in, warning becomes 120 and urgent is
    // raised to 120. The warning cap lies below the urgent cap, so the bounds given to std::clamp
    // stay in order.
    _kdsUrgentMinutes = std::clamp(urgentMinutes, _kdsWarningMinutes, kUrgentMinutesCap);
    _storeName = QString::fromUtf8(demo_sample::kStoreName);
    setCurrencySymbol(QString::fromUtf8(demo_sample::kCurrencySymbol));
    _lastSnapshotAt = at;

    // The menu is loaded before the tabs, since the sample tabs are built from the products it now
    // holds.
    _catalogue.load(demo_sample::categories(), demo_sample::products());
    // The tabs are gathered in a fresh OpenTabs that is handed to the room whole, and their order
    // follows the sample list.
    OpenTabs tabs;
    for (demo_sample::OpenTab& tab : demo_sample::openTabs(_catalogue.products())) {
        tabs.store(tab.tableId, std::move(tab.lines), std::move(tab.header));
    }
    BilliardSession session;
    session.id = QStringLiteral("demo_billiard_1");
    _room.load(std::move(tableAccess), std::move(waiterPay), demo_sample::tables(at), std::move(tabs),
               {session});
    _tickets.reset(demo_sample::kitchenOrders(at));

    // Starting from a new identity drops whatever an earlier snapshot had set; the banners are the
    // one field filled in here.
    RestaurantVisualIdentity identity;
    identity.promoBanners = demo_sample::promoBanners();
    _visualIdentity = std::move(identity);
}

// The catalogue answers true when a refresh is asked for, having changed nothing, and false once
// it has dealt with the event itself. Without a refresh hook, such a request has no effect.
void RestaurantStore::applyStockUpdated(const bj::object& payload) {
    // The client fetches a fresh snapshot; it is applied when it arrives.
    if (_catalogue.applyStockUpdated(payload) && _hooks.catalogueRefresh) {
        _hooks.catalogueRefresh();
    }
}

void RestaurantStore::applyTableUpdated(const bj::value& payload) {
    const bj::object* fields = payload.if_object();
    if (fields == nullptr) {
        return;
    }
    if (store_members::arrayMember(*fields, "floors") != nullptr ||
        store_members::arrayMember(*fields, "tables") != nullptr) {
        // Returning after this keeps a floor plan from also being read as the change of a single
        // table.
        applySnapshot(*fields);
        return;
    }
    // A freed table has nobody waiting for food any more.
    if (const QString freed = _room.applyTableUpdated(*fields); !freed.isEmpty()) {
        _tickets.forgetReadyTable(freed);
    }
}

void RestaurantStore::deleteOpenTab(const bj::object& payload) {
    // The room names the table whose tab was closed, and its ready mark is dropped with it; an
    // empty name leaves the marks alone.
    if (const QString closed = _room.deleteOpenTab(payload); !closed.isEmpty()) {
        _tickets.forgetReadyTable(closed);
    }
}

bj::object RestaurantStore::normalizeBoolInts(const bj::object& object,
                                              std::initializer_list<std::string_view> keys) {
    return store_members::normalizeBoolInts(object, keys);
}

// Rebuilds from a replayed write the payload that the matching live event would carry, then runs
// the same ticket handler. The ids and the requested status come from the request, the resulting
// order status and the full order from the answer. The end of the path picks the case, and a path
// with another ending changes nothing.
void RestaurantStore::applyOutboxReplayResult(const QString& path, const bj::object& request,
                                              const bj::object& answer) {
    const auto copyPresent = [](bj::object& to, const bj::object& from, std::string_view key) {
        // A null is treated like a missing key and left out, so the at() below finds its key.
        if (!jr::isAbsent(from, key)) {
            to[key] = from.at(key);
        }
    };
    const auto copyObject = [](bj::object& to, const bj::object& from, std::string_view key) {
        const bj::value* value = jr::find(from, key);
        // An "order" that is text, a number or null is left out, so the handler gets either an
        // object or no such key.
        if (value != nullptr && value->is_object()) {
            to[key] = *value;
        }
    };

    if (path.endsWith(QLatin1String("/bump"))) {
        bj::object payload;
        copyPresent(payload, request, "order_id");
        copyPresent(payload, request, "status");
        copyPresent(payload, request, "station");
        // A request with status "ready" and an answer with order_status "preparing" give a payload
        // holding both, since the keys differ and neither overwrites the other.
        copyPresent(payload, answer, "order_status");
        copyObject(payload, answer, "order");
        _tickets.applyKitchenOrderBumped(payload);
    } else if (path.endsWith(QLatin1String("/toggle"))) {
        bj::object payload;
        copyPresent(payload, request, "order_id");
        // A toggle concerns one line of the order, so the item id goes along; unlike the other two
        // ticket cases, no order is taken from the answer.
        copyPresent(payload, request, "item_id");
        copyPresent(payload, request, "status");
        copyPresent(payload, answer, "order_status");
        _tickets.applyKitchenItemToggled(payload);
    } else if (path.endsWith(QLatin1String("/recall"))) {
        bj::object payload;
        copyPresent(payload, request, "order_id");
        copyObject(payload, answer, "order");
        _tickets.applyKitchenOrderRecalled(payload);
    } else if (path.endsWith(QLatin1String("/items")) || path.endsWith(QLatin1String("/items/merge"))) {
        // Request and answer go to the room whole, with the menu for the products of the tab's
        // lines. The merge path needs its own test because it does not end in "/items".
        _room.applyTabWriteReplay(request, answer, _catalogue);
    }
}

} // namespace velta
