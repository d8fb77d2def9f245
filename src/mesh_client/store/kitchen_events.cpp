// Kitchen ticket events: new, bumped, recalled and toggled tickets, the waiters' "table ready" alert, the
// order-calling screen's view of the tickets, and the two views of the board.
//
// None of these operations notifies the listeners: the caller does, once the operation returned. Each
// parses what it needs before it touches the store, so a ticket that fails to parse leaves the list as
// it was.

#include "mesh_client/store/kitchen_tickets.h"

#include "core/models/json_readers.h"
#include "mesh_client/store/store_members.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;
using store_members::arrayMember;
using store_members::objectMember;
using store_members::trimmedTextForm;

namespace {

constexpr std::string_view kOrder = "order";
constexpr std::string_view kDeletedOrderId = "deleted_order_id";
constexpr std::string_view kItemId = "item_id";
constexpr std::string_view kOrderId = "order_id";
constexpr std::string_view kStatus = "status";
constexpr std::string_view kStation = "station";
constexpr std::string_view kOrderStatus = "order_status";

// Ticket lookups scan the whole stored list on every event. Ids of one register share their length and
// prefix, so the last character tells most of them apart before the full comparison.
bool sameId(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a.isEmpty()) {
        return true;
    }
    return a.back() == b.back() && QStringView(a) == QStringView(b);
}

bool isFinished(KitchenStatus status) {
    return status == KitchenStatus::served || status == KitchenStatus::cancelled;
}

// A station named by a bump: none when blank or "all" in any letter case. What the words then read as
// may still be `all` ("toutes"), which concerns every line like no station at all.
std::optional<KitchenStation> specificStation(const QString& text) {
    if (text.isEmpty() || text.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    const KitchenStation station = kitchenStationFromString(text);
    if (station == KitchenStation::all) {
        return std::nullopt;
    }
    return station;
}

bool hasLineAt(const KitchenOrder& order, KitchenStation station) {
    return std::any_of(order.items.cbegin(), order.items.cend(),
                       [station](const KitchenOrderItem& item) { return item.station == station; });
}

// A ticket without a creation time of its own is timed at its arrival. The clock is read only then:
// reading the local time is a good part of what applying an event costs.
template <typename Now> KitchenOrder parseTicket(const bj::object& map, Now now) {
    KitchenOrder order = KitchenOrder::fromMap(map, QDateTime());
    if (!order.createdAt.isValid()) {
        order.createdAt = now();
    }
    return order;
}

// Oldest first, or newest first; the board's two views. Tickets made at the same instant keep their
// arrival order, and a ticket without a time comes before every timed one, as QDateTime orders them.
// The instant is read once per ticket: comparing local times converts each through the time zone, on
// every comparison of the sort.
QList<KitchenOrder> sortedByCreation(const QList<KitchenOrder>& orders, bool newestFirst) {
    struct Keyed {
        qint64 instant;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(static_cast<std::size_t>(orders.size()));
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const QDateTime& at = orders.at(i).createdAt;
        keys.push_back({at.isValid() ? at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [newestFirst](const Keyed& a, const Keyed& b) {
        return newestFirst ? b.instant < a.instant : a.instant < b.instant;
    });
    QList<KitchenOrder> sorted;
    sorted.reserve(orders.size());
    for (const Keyed& key : keys) {
        sorted.append(orders.at(key.index));
    }
    return sorted;
}

} // namespace

KitchenTickets::KitchenTickets(Clock clock)
    : _clock(std::move(clock)) {}

void KitchenTickets::setPublishers(Publish newKitchenOrder, Publish orderReady) {
    _newKitchenOrder = std::move(newKitchenOrder);
    _orderReady = std::move(orderReady);
}

void KitchenTickets::_publishNewKitchenOrder(const KitchenOrder& order) const {
    if (_newKitchenOrder) {
        _newKitchenOrder(KitchenOrder(order));
    }
}

void KitchenTickets::_publishOrderReady(KitchenOrder order) const {
    if (_orderReady) {
        _orderReady(std::move(order));
    }
}

void KitchenTickets::replaceFromSnapshot(QList<KitchenOrder> orders) {
    QSet<QString> readyTables;
    for (const KitchenOrder& order : std::as_const(orders)) {
        if (order.status == KitchenStatus::ready && order.tableId.has_value()) {
            readyTables.insert(order.tableId->trimmed());
        }
    }
    QSet<QString> keptReady;
    for (const QString& tableId : std::as_const(_readyTableIds)) {
        if (readyTables.contains(tableId)) {
            keptReady.insert(tableId);
        }
    }
    _kitchenOrders = std::move(orders);
    _readyTableIds = std::move(keptReady);
}

void KitchenTickets::reset(QList<KitchenOrder> orders) {
    _kitchenOrders = std::move(orders);
    _readyTableIds.clear();
}

QList<KitchenOrder> KitchenTickets::activeKitchenOrders() const {
    QList<KitchenOrder> active;
    for (const KitchenOrder& order : _kitchenOrders) {
        if (!isFinished(order.status)) {
            active.append(order);
        }
    }
    return sortedByCreation(std::move(active), false);
}

QList<KitchenOrder> KitchenTickets::completedKitchenOrders() const {
    QList<KitchenOrder> completed;
    for (const KitchenOrder& order : _kitchenOrders) {
        if (isFinished(order.status)) {
            completed.append(order);
        }
    }
    return sortedByCreation(std::move(completed), true);
}

qsizetype KitchenTickets::_indexOfKitchenOrder(const QString& id) const {
    for (qsizetype i = 0; i < _kitchenOrders.size(); ++i) {
        if (sameId(_kitchenOrders.at(i).id, id)) {
            return i;
        }
    }
    return -1;
}

// The stored list is implicitly shared with every copy handed out: writing to it detaches it first
// when anyone else still holds it, so a holder keeps the list it was given, exactly as if a new list
// had replaced the stored one. Unshared, the write costs one ticket instead of a copy of the whole list.
void KitchenTickets::_storeKitchenOrder(qsizetype index, KitchenOrder order) {
    if (index < 0) {
        _kitchenOrders.append(std::move(order));
    } else {
        _kitchenOrders[index] = std::move(order);
    }
}

void KitchenTickets::_forgetReadyTableOf(const KitchenOrder& order) {
    if (isFinished(order.status) && order.tableId.has_value()) {
        _readyTableIds.remove(order.tableId->trimmed());
    }
}

void KitchenTickets::applyKitchenOrderNew(const bj::object& payload) {
    const bj::object* inner = objectMember(payload, kOrder);
    KitchenOrder order = parseTicket(inner != nullptr ? *inner : payload, [this] { return now(); });
    const QString key = order.id.trimmed();
    if (key.isEmpty()) {
        return;
    }
    // The master register may resend a ticket with blanks around its id: it is still the same ticket.
    // Stored ids are nearly always trimmed already: compare in place, trim only when an end is blank.
    const auto sameKey = [&key](const KitchenOrder& stored) {
        const QString& id = stored.id;
        if (sameId(id, key)) {
            return true;
        }
        const bool blankEnd = !id.isEmpty() && (id.front().isSpace() || id.back().isSpace());
        return blankEnd && QStringView(id).trimmed() == key;
    };
    const auto found = std::find_if(_kitchenOrders.cbegin(), _kitchenOrders.cend(), sameKey);

    if (found == _kitchenOrders.cend()) {
        _storeKitchenOrder(-1, order);
        _publishNewKitchenOrder(order);
        if (order.status == KitchenStatus::ready) {
            _publishOrderReady(order);
        }
        return;
    }

    const qsizetype index = found - _kitchenOrders.cbegin();
    const bool wasReady = found->status == KitchenStatus::ready;
    // A resend without lines is a header update: the lines already known stay on the ticket.
    if (order.items.isEmpty() && !found->items.isEmpty()) {
        order = order.copyWith(std::nullopt, found->items);
    }
    const bool hasLaterDuplicate = std::any_of(found + 1, _kitchenOrders.cend(), sameKey);
    if (hasLaterDuplicate) {
        // Duplicates are dropped; the first position wins.
        QList<KitchenOrder> next;
        next.reserve(_kitchenOrders.size());
        for (qsizetype i = 0; i < _kitchenOrders.size(); ++i) {
            if (i == index) {
                next.append(order);
            } else if (i < index || !sameKey(_kitchenOrders.at(i))) {
                next.append(_kitchenOrders.at(i));
            }
        }
        _kitchenOrders = std::move(next);
    } else {
        _storeKitchenOrder(index, order);
    }
    if (order.status == KitchenStatus::ready && !wasReady) {
        _publishOrderReady(order);
    }
}

void KitchenTickets::applyKitchenOrderBumped(const bj::object& payload) {
    const QString deletedId = trimmedTextForm(payload, kDeletedOrderId);
    if (!deletedId.isEmpty()) {
        if (_indexOfKitchenOrder(deletedId) >= 0) {
            _kitchenOrders.removeIf(
                [&deletedId](const KitchenOrder& stored) { return stored.id == deletedId; });
        }
        return;
    }

    if (const bj::object* full = objectMember(payload, kOrder)) {
        replaceOrderAndNotifyReady(parseTicket(*full, [this] { return now(); }));
        return;
    }

    const QString itemId = trimmedTextForm(payload, kItemId);
    const QString statusText = trimmedTextForm(payload, kStatus);
    if (!itemId.isEmpty() && !statusText.isEmpty()) {
        applyKitchenItemToggled(payload);
        return;
    }

    const QString orderId = trimmedTextForm(payload, kOrderId);
    if (orderId.isEmpty() || statusText.isEmpty()) {
        return;
    }
    const KitchenStatus lineStatus = kitchenStatusFromString(statusText);
    const std::optional<KitchenStation> station = specificStation(trimmedTextForm(payload, kStation));

    const qsizetype index = _indexOfKitchenOrder(orderId);
    if (index < 0) {
        return;
    }
    const KitchenOrder& previous = _kitchenOrders.at(index);
    if (station.has_value() && !previous.items.isEmpty() && !hasLineAt(previous, *station) &&
        previous.resolvedStation() != *station) {
        return; // the bump is for another station's ticket
    }

    const std::optional<QDateTime> preparedNow =
        lineStatus == KitchenStatus::ready ? std::optional<QDateTime>(now()) : std::nullopt;
    QList<KitchenOrderItem> lines;
    lines.reserve(previous.items.size());
    for (const KitchenOrderItem& item : previous.items) {
        if (station.has_value() && item.station != *station) {
            lines.append(item);
        } else {
            lines.append(item.copyWith(lineStatus, preparedNow));
        }
    }

    const QString orderStatusText = trimmedTextForm(payload, kOrderStatus);
    KitchenStatus ticketStatus = lineStatus;
    if (!orderStatusText.isEmpty()) {
        ticketStatus = kitchenStatusFromString(orderStatusText);
    } else if (station.has_value()) {
        ticketStatus = deriveOrderStatusFromItems(lines, previous.status);
    }

    const bool wasReady = previous.status == KitchenStatus::ready;
    KitchenOrder updated = previous.copyWith(ticketStatus, std::move(lines));
    _storeKitchenOrder(index, updated);
    _forgetReadyTableOf(updated);
    if (!wasReady && updated.status == KitchenStatus::ready) {
        _publishOrderReady(std::move(updated));
    }
}

void KitchenTickets::applyKitchenOrderRecalled(const bj::object& payload) {
    if (const bj::object* full = objectMember(payload, kOrder)) {
        replaceOrderAndNotifyReady(parseTicket(*full, [this] { return now(); }));
        return;
    }
    const QString orderId = trimmedTextForm(payload, kOrderId);
    if (orderId.isEmpty()) {
        return;
    }
    const bj::value* statusValue = jr::find(payload, kStatus);
    const KitchenStatus status = jr::isAbsent(statusValue)
                                     ? KitchenStatus::preparing
                                     : kitchenStatusFromString(jr::textForm(*statusValue));
    const qsizetype index = _indexOfKitchenOrder(orderId);
    if (index < 0) {
        return;
    }
    const KitchenOrder& previous = _kitchenOrders.at(index);
    QList<KitchenOrderItem> lines;
    lines.reserve(previous.items.size());
    for (const KitchenOrderItem& item : previous.items) {
        lines.append(item.copyWith(status));
    }
    _storeKitchenOrder(index, previous.copyWith(status, std::move(lines)));
}

void KitchenTickets::applyKitchenItemToggled(const bj::object& payload) {
    const QString itemId = trimmedTextForm(payload, kItemId);
    const QString statusText = trimmedTextForm(payload, kStatus);
    if (itemId.isEmpty() || statusText.isEmpty()) {
        return;
    }
    const QString orderId = trimmedTextForm(payload, kOrderId);

    qsizetype orderIndex = -1;
    qsizetype lineIndex = -1;
    for (qsizetype i = 0; i < _kitchenOrders.size() && orderIndex < 0; ++i) {
        const KitchenOrder& candidate = _kitchenOrders.at(i);
        if (!orderId.isEmpty() && candidate.id != orderId) {
            continue;
        }
        for (qsizetype j = 0; j < candidate.items.size(); ++j) {
            if (candidate.items.at(j).id == itemId) {
                orderIndex = i;
                lineIndex = j;
                break;
            }
        }
    }
    if (orderIndex < 0) {
        return;
    }

    const KitchenOrder& previous = _kitchenOrders.at(orderIndex);
    const KitchenStatus lineStatus = kitchenStatusFromString(statusText);
    QList<KitchenOrderItem> lines = previous.items;
    lines[lineIndex] = lines.at(lineIndex).copyWith(
        lineStatus, lineStatus == KitchenStatus::ready ? std::optional<QDateTime>(now()) : std::nullopt);

    const QString orderStatusText = trimmedTextForm(payload, kOrderStatus);
    const KitchenStatus ticketStatus = orderStatusText.isEmpty()
                                           ? deriveOrderStatusFromItems(lines, previous.status)
                                           : kitchenStatusFromString(orderStatusText);
    const bool wasReady = previous.status == KitchenStatus::ready;
    KitchenOrder updated = previous.copyWith(ticketStatus, std::move(lines));
    _storeKitchenOrder(orderIndex, updated);
    if (!wasReady && updated.status == KitchenStatus::ready) {
        _publishOrderReady(std::move(updated));
    }
}

void KitchenTickets::replaceOrderAndNotifyReady(KitchenOrder order, bool forceEmitReady) {
    if (order.id.isEmpty()) {
        return;
    }
    const qsizetype index = _indexOfKitchenOrder(order.id);
    const bool replacedReady = index >= 0 && _kitchenOrders.at(index).status == KitchenStatus::ready;
    _storeKitchenOrder(index, order);
    _forgetReadyTableOf(order);
    if (forceEmitReady || (order.status == KitchenStatus::ready && !replacedReady)) {
        _publishOrderReady(std::move(order));
    }
}

KitchenStatus KitchenTickets::deriveOrderStatusFromItems(const QList<KitchenOrderItem>& items,
                                                         KitchenStatus fallback) {
    bool any = false;
    bool allServed = true;
    bool allReadyOrServed = true;
    bool anyStarted = false;
    for (const KitchenOrderItem& item : items) {
        if (item.status == KitchenStatus::cancelled) {
            continue;
        }
        any = true;
        allServed = allServed && item.status == KitchenStatus::served;
        allReadyOrServed =
            allReadyOrServed && (item.status == KitchenStatus::ready || item.status == KitchenStatus::served);
        anyStarted = anyStarted || item.status == KitchenStatus::preparing ||
                     item.status == KitchenStatus::ready || item.status == KitchenStatus::served;
    }
    if (!any) {
        return fallback;
    }
    if (allServed) {
        return KitchenStatus::served;
    }
    if (allReadyOrServed) {
        return KitchenStatus::ready;
    }
    return anyStarted ? KitchenStatus::preparing : fallback;
}

void KitchenTickets::applyWaiterTableReadyAlert(const bj::object& payload) {
    const QString tableId = trimmedTextForm(payload, "table_id");
    if (!tableId.isEmpty()) {
        _readyTableIds.insert(tableId);
    }

    if (const bj::object* order = objectMember(payload, "order")) {
        replaceOrderAndNotifyReady(KitchenOrder::fromMap(*order, now()), /*forceEmitReady=*/true);
        return;
    }

    const QString orderId = trimmedTextForm(payload, "order_id");
    if (!orderId.isEmpty()) {
        const qsizetype index = _indexOfKitchenOrder(orderId);
        if (index >= 0) {
            KitchenOrder ready = _kitchenOrders.at(index).copyWith(KitchenStatus::ready);
            _storeKitchenOrder(index, ready);
            _publishOrderReady(std::move(ready));
            return;
        }
    }

    // A ticket the display does not know (or none named): the waiters still hear that the table's food
    // is ready, through a ticket that never enters the board's list.
    const QDateTime at = now();
    KitchenOrder alert;
    alert.id = jr::isAbsent(payload, "order_id")
                   ? QStringLiteral("alert_") + QString::number(at.toMSecsSinceEpoch())
                   : orderId;
    alert.orderNumber = jr::readText(payload, "order_number", QStringLiteral("#PRETS"));
    alert.orderType = QStringLiteral("dineIn");
    alert.tableId = jr::isAbsent(payload, "table_id") ? std::nullopt : std::optional<QString>(tableId);
    alert.tableName = jr::readOptionalText(payload, "table_name");
    alert.serverName = jr::readText(payload, "waiter_name", QStringLiteral("Cuisine"));
    alert.createdAt = at;
    alert.status = KitchenStatus::ready;
    alert.guestCount = 0;
    _publishOrderReady(std::move(alert));
}

void KitchenTickets::applyOrderCallingUpdate(const bj::value& payload) {
    const bj::object* fields = payload.if_object();
    if (fields == nullptr) {
        return;
    }
    if (const bj::array* orders = arrayMember(*fields, "kitchen_orders")) {
        const QDateTime parsedAt = now();
        QList<KitchenOrder> parsed;
        parsed.reserve(static_cast<qsizetype>(orders->size()));
        for (const bj::value& element : *orders) {
            if (const bj::object* map = element.if_object()) {
                parsed.append(KitchenOrder::fromMap(*map, parsedAt));
            }
        }
        _kitchenOrders = std::move(parsed);
        return;
    }
    if (const bj::object* order = objectMember(*fields, "order")) {
        replaceOrderAndNotifyReady(KitchenOrder::fromMap(*order, now()));
        return;
    }
    applyKitchenOrderBumped(*fields);
}

} // namespace velta
