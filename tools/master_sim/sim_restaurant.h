#pragma once

// The simulator's small restaurant. Its whole state is one snapshot object, exactly what the display
// receives: settings, catalogue, tables and kitchen tickets. The kitchen and menu writes change it in
// place and say which events every display must hear about the change.

#include "sim_json.h"

#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velta::sim {

struct SimStoreIdentity;

struct SimEvent {
    QString event;
    bj::value payload;
};

// The answer to one write, and what to broadcast when it was applied.
struct SimOutcome {
    int status = 200;
    bj::object body;
    std::vector<SimEvent> events;

    bool applied() const { return status >= 200 && status < 300; }
    static SimOutcome error(int status, const char* code, const QString& message);
};

class SimRestaurant {
public:
    explicit SimRestaurant(std::function<qint64()> nowMs);

    void reset(const SimStoreIdentity& identity);
    const bj::object& snapshot() const { return _snapshot; }
    void replaceSnapshot(bj::object snapshot) { _snapshot = std::move(snapshot); }

    const bj::object* findOrder(const QString& orderId) const;
    const bj::object* findProduct(std::int64_t productId) const;

    SimOutcome bump(const QString& orderId, const bj::object& body);
    SimOutcome recall(const QString& orderId, const bj::object& body);
    SimOutcome toggleItem(const QString& orderId, const QString& itemId, const bj::object& body);
    SimOutcome reprint(const QString& orderId, const bj::object& body);
    SimOutcome set86(const bj::object& body);

    // Adds a ticket (replacing one with the same id) and announces it; drops the oldest finished
    // tickets beyond the cap.
    std::vector<SimEvent> addOrder(bj::object order);
    // A ticket for a random station and course, as a busy service sends them.
    bj::object randomOrder(QRandomGenerator& random);
    // The ticket as the floor changes it: one more dish of its station (or of any station); none when
    // there is no such ticket.
    std::optional<bj::object> changedOrder(const QString& orderId, QRandomGenerator& random);

    void setMaxOrders(int maxOrders) { _maxOrders = maxOrders; }
    int reprintCount() const { return _reprints; }

    // Canonical status and station names; none for a text the display should never send.
    static std::optional<QString> statusFromWire(const QString& text);
    static std::optional<QString> stationFromWire(const QString& text);
    static QString deriveOrderStatus(const bj::array& items, const QString& fallback);

private:
    bj::object* _order(const QString& orderId);
    bj::array& _orders();
    QString _isoNow() const;
    std::vector<SimEvent> _pruneFinished();

    std::function<qint64()> _nowMs;
    bj::object _snapshot;
    int _maxOrders = 150;
    int _reprints = 0;
    int _nextOrderNumber = 1;
};

} // namespace velta::sim
