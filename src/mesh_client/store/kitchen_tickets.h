#pragma once

#include "core/models/kitchen_order.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace velta {

struct VeltaSatelliteClientTestPeer;

// The kitchen tickets and the tables whose food is ready, as the live events and snapshots leave them.
// None of its operations notifies; the new-ticket and ready streams are published through the given
// functions. Each event parses what it needs before it touches the list, so a ticket that fails to
// parse (RecordParseError) leaves the list as it was. The stored list is implicitly shared with every
// copy handed out: a write detaches it first, so a holder keeps the list it was given.
class KitchenTickets {
public:
    using Clock = std::function<QDateTime()>;
    // Takes the ticket over: the publisher may keep it.
    using Publish = std::function<void(KitchenOrder&&)>;

    explicit KitchenTickets(Clock clock);
    void setClock(Clock clock) { _clock = std::move(clock); }
    void setPublishers(Publish newKitchenOrder, Publish orderReady);

    const QList<KitchenOrder>& kitchenOrders() const { return _kitchenOrders; }
    const QSet<QString>& readyTableIds() const { return _readyTableIds; }
    // Not served or cancelled, oldest first.
    QList<KitchenOrder> activeKitchenOrders() const;
    // Served or cancelled, newest first.
    QList<KitchenOrder> completedKitchenOrders() const;

    void applyKitchenOrderNew(const boost::json::object& payload);
    void applyKitchenOrderBumped(const boost::json::object& payload);
    void applyKitchenOrderRecalled(const boost::json::object& payload);
    void applyKitchenItemToggled(const boost::json::object& payload);
    void applyWaiterTableReadyAlert(const boost::json::object& payload);
    void applyOrderCallingUpdate(const boost::json::value& payload);
    void replaceOrderAndNotifyReady(KitchenOrder order, bool forceEmitReady = false);
    static KitchenStatus deriveOrderStatusFromItems(const QList<KitchenOrderItem>& items,
                                                    KitchenStatus fallback);

    // A snapshot's list replaces the whole list: a table stays ready only while a ready ticket of the
    // new list still names it.
    void replaceFromSnapshot(QList<KitchenOrder> orders);
    // A list of its own (demo mode): no table is ready.
    void reset(QList<KitchenOrder> orders);
    // A freed table or a closed tab: nobody waits for that table's food any more.
    void forgetReadyTable(const QString& tableId) { _readyTableIds.remove(tableId); }

private:
    friend struct VeltaSatelliteClientTestPeer;

    QDateTime now() const { return _clock(); }
    void _publishNewKitchenOrder(const KitchenOrder& order) const;
    void _publishOrderReady(KitchenOrder order) const;
    // Position of the first ticket whose id equals `id` unchanged; -1 when there is none.
    qsizetype _indexOfKitchenOrder(const QString& id) const;
    // Puts `order` at `index` (or at the end when index is -1) of the stored list.
    void _storeKitchenOrder(qsizetype index, KitchenOrder order);
    // A finished ticket's table is no longer waiting for its food.
    void _forgetReadyTableOf(const KitchenOrder& order);

    Clock _clock;
    Publish _newKitchenOrder;
    Publish _orderReady;
    QList<KitchenOrder> _kitchenOrders;
    QSet<QString> _readyTableIds;
};

} // namespace velta
