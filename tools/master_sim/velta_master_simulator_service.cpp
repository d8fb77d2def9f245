// The busy service the simulator plays on its own: new tickets, and the ones it sent changed by the floor
// and cooked until served, through the same operations as the displays' writes, so the events are the
// ones a real service produces.

#include "velta_master_simulator.h"

namespace velta::sim {

namespace {

bool isOver(const QString& status) {
    return status == QLatin1String("served") || status == QLatin1String("cancelled");
}

// The lines still to cook, in order.
QStringList linesToCook(const bj::object& order) {
    QStringList ids;
    for (const bj::value& v : orEmpty(arrayMember(order, "items"))) {
        const bj::object* line = v.if_object();
        const QString status = line ? trimmedString(*line, "status") : QString();
        if (line && status != QLatin1String("ready") && !isOver(status)) {
            ids.append(idText(line->if_contains("id")));
        }
    }
    return ids;
}

} // namespace

void VeltaMasterSimulator::serviceTurn() {
    if (_serviceTurns++ % 2 == 0) {
        const QString id = generateTicket();
        if (!id.isEmpty()) {
            _serviceTickets.append(id);
        }
        return;
    }
    // A copy: tickets that are done leave the list on the way.
    const QStringList tickets = _serviceTickets;
    for (const QString& id : tickets) {
        if (!_advanceServiceTicket(id)) {
            _serviceTickets.removeAll(id);
            _changedServiceTickets.remove(id);
        }
    }
}

// Moves one ticket on by one step, read from the ticket as it stands now (a cook may have bumped or
// recalled it meanwhile). False when the service is done with it.
bool VeltaMasterSimulator::_advanceServiceTicket(const QString& orderId) {
    const bj::object* order = _restaurant.findOrder(orderId);
    if (!order || boolMember(*order, "is_void_notice").value_or(false)) {
        return false;
    }
    const QString status = trimmedString(*order, "status");
    if (isOver(status)) {
        return false;
    }
    if (!_changedServiceTickets.contains(orderId)) {
        _changedServiceTickets.insert(orderId);
        if (auto changed = _restaurant.changedOrder(orderId, _random)) {
            addKitchenOrder(std::move(*changed));
            return true;
        }
    }
    const auto bump = [&](const char* to) {
        _broadcast(_restaurant.bump(orderId, bj::object{{"status", to}}).events);
    };
    if (status == QLatin1String("pending") || status == QLatin1String("held")) {
        bump("preparing");
        return true;
    }
    if (status == QLatin1String("ready")) {
        bump("served");
        return false;
    }
    // Lines are ticked one by one; the last one goes with the whole ticket, as a cook bumps it ready.
    const QStringList lines = linesToCook(*order);
    if (lines.size() > 1) {
        _broadcast(_restaurant.toggleItem(orderId, lines.front(), bj::object{{"status", "ready"}}).events);
    } else {
        bump("ready");
    }
    return true;
}

} // namespace velta::sim
