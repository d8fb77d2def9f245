/*
 * Applies kitchen and menu writes to one JSON snapshot and reports each applied change as an
 * answer plus the events to broadcast. A write first checks its body, then looks up its ticket or
 * product, and changes the snapshot only after the checks pass, so an error outcome leaves the
 * snapshot as it was and carries no events. Ticket status is either set outright or derived from
 * the lines, depending on how much of the ticket the write covers. The lookups return pointers
 * into the snapshot, which stay good only until it is replaced or its arrays change size.
 */
#include "sim_restaurant.h"

#include "sim_lease_authority.h"
#include "sim_seed_data.h"

#include <QDateTime>
#include <QStringList>

namespace velta::sim {

namespace {

bool isFinished(std::string_view status) {
    return status == "served" || status == "cancelled";
}

// Gives a line exactly one station: a missing or unknown name, and "all", count as hotKitchen, so
// such a line can still be bumped from there.
QString lineStation(const bj::object& line) {
    const auto station = SimRestaurant::stationFromWire(trimmedString(line, "station"));
    return station && *station != QLatin1String("all") ? *station : QStringLiteral("hotKitchen");
}

// The station a write names: none for "no station", an error outcome for a text we do not know.
std::optional<SimOutcome> readStation(const bj::object& body, std::optional<QString>& station) {
    // An absent, null or blank station leaves the output untouched. The returned none means "no
    // error" here, so callers go on when they get it.
    const bj::value* value = body.if_contains("station");
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        return SimOutcome::error(400, "INVALID_STATION", QStringLiteral("Poste de cuisine invalide."));
    }
    const QString text = toQString(value->get_string()).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    station = SimRestaurant::stationFromWire(text);
    if (!station) {
        return SimOutcome::error(400, "INVALID_STATION",
                                 QStringLiteral("Poste de cuisine inconnu : ") + text);
    }
    return std::nullopt;
}

// None means success, with the status written to the output. A missing status becomes an empty
// text, which is not a known name, and is refused like any unknown one.
std::optional<SimOutcome> readStatus(const bj::object& body, QString& status) {
    const auto wire = SimRestaurant::statusFromWire(stringMember(body, "status").value_or(QString()));
    if (!wire) {
        return SimOutcome::error(400, "INVALID_STATUS", QStringLiteral("Statut de ticket inconnu."));
    }
    status = *wire;
    return std::nullopt;
}

// Puts "success" first, then copies the payload behind it; the payload itself stays intact so the
// caller can still move it into an event.
bj::object withSuccess(const bj::object& payload) {
    bj::object body{{"success", true}};
    for (const auto& entry : payload) {
        body[entry.key()] = entry.value();
    }
    return body;
}

SimOutcome orderNotFound() {
    return SimOutcome::error(404, "ORDER_NOT_FOUND",
                             QStringLiteral("Ticket introuvable sur la caisse principale."));
}

// Only "ready" stamps prepared_at. Other statuses leave the stamp alone, so a line going from
// ready to served keeps the time it was prepared.
void setLineStatus(bj::object& line, const QString& status, const QString& isoNow) {
    line["status"] = toJson(status);
    if (status == QLatin1String("ready")) {
        line["prepared_at"] = toJson(isoNow);
    }
}

} // namespace

SimOutcome SimOutcome::error(int status, const char* code, const QString& message) {
    SimOutcome outcome;
    outcome.status = status;
    outcome.body = {{"success", false}, {"error_code", code}, {"message", toJson(message)}};
    return outcome;
}

SimRestaurant::SimRestaurant(std::function<qint64()> nowMs)
    : _nowMs(std::move(nowMs)) {}

// Drops every ticket and menu change and seeds again from the current clock. The reprint count and
// the ticket cap are not part of the snapshot and survive.
void SimRestaurant::reset(const SimStoreIdentity& identity) {
    _snapshot = seedSnapshot(identity, _nowMs());
}

QString SimRestaurant::_isoNow() const {
    return isoUtc(_nowMs());
}

// Guarantees an array to work on: when "kitchen_orders" is missing or of another type, it is
// replaced by an empty array in the snapshot.
bj::array& SimRestaurant::_orders() {
    bj::value& orders = _snapshot["kitchen_orders"];
    if (!orders.is_array()) {
        orders = bj::array{};
    }
    return orders.as_array();
}

// Returns the first ticket with that id. The pointer goes stale as soon as a ticket is added or
// erased, so use it before addOrder or _pruneFinished runs.
bj::object* SimRestaurant::_order(const QString& orderId) {
    for (bj::value& v : _orders()) {
        if (bj::object* o = v.if_object(); o && idText(o->if_contains("id")) == orderId) {
            return o;
        }
    }
    return nullptr;
}

// Shares the search with the writers. Through _orders() it may add an empty "kitchen_orders" to
// the snapshot, but it changes nothing else.
const bj::object* SimRestaurant::findOrder(const QString& orderId) const {
    return const_cast<SimRestaurant*>(this)->_order(orderId);
}

const bj::object* SimRestaurant::findProduct(std::int64_t productId) const {
    const bj::array* products = arrayMember(_snapshot, "products");
    for (const bj::value& v : orEmpty(products)) {
        if (const bj::object* p = v.if_object(); p && integerMember(*p, "id") == productId) {
            return p;
        }
    }
    return nullptr;
}

// Matches exactly, with no trimming or change of case: "ready" passes and "Ready" does not.
// stationFromWire is more lenient.
std::optional<QString> SimRestaurant::statusFromWire(const QString& text) {
    static const QStringList names = {QStringLiteral("held"),      QStringLiteral("pending"),
                                      QStringLiteral("preparing"), QStringLiteral("ready"),
                                      QStringLiteral("served"),    QStringLiteral("cancelled")};
    if (names.contains(text)) {
        return text;
    }
    return std::nullopt;
}

// Accepts the French and the canonical kitchen names in any case and with spaces around them, so "
// Froid " gives "coldKitchen". Code comparing stations relies on this one spelling.
std::optional<QString> SimRestaurant::stationFromWire(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("chaud") || t == QLatin1String("hotkitchen")) {
        return QStringLiteral("hotKitchen");
    }
    if (t == QLatin1String("froid") || t == QLatin1String("coldkitchen")) {
        return QStringLiteral("coldKitchen");
    }
    for (const char* plain : {"bar", "pizza", "grill", "dessert", "all"}) {
        if (t == QLatin1String(plain)) {
            return QString::fromLatin1(plain);
        }
    }
    return std::nullopt;
}

// Sums up a ticket from its lines, leaving out cancelled ones and entries that are not objects.
// Lines preparing, ready and cancelled give two considered, one ready and two started, hence
// "preparing"; ready and served together give "ready".
QString SimRestaurant::deriveOrderStatus(const bj::array& items, const QString& fallback) {
    int considered = 0, served = 0, readyOrServed = 0, started = 0;
    for (const bj::value& v : items) {
        const bj::object* line = v.if_object();
        const QString status = line ? trimmedString(*line, "status") : QString();
        if (!line || status == QLatin1String("cancelled")) {
            continue;
        }
        ++considered;
        served += status == QLatin1String("served");
        readyOrServed += status == QLatin1String("ready") || status == QLatin1String("served");
        started += status == QLatin1String("preparing") || status == QLatin1String("ready") ||
                   status == QLatin1String("served");
    }
    if (considered == 0) {
        // With every line cancelled, or none at all, there is nothing to derive from. Without this
        // test, zero served out of zero would read as "served".
        return fallback;
    }
    if (served == considered) {
        return QStringLiteral("served");
    }
    if (readyOrServed == considered) {
        return QStringLiteral("ready");
    }
    // When no line has been started the ticket keeps the status passed in, so a held ticket with
    // held lines stays held.
    return started > 0 ? QStringLiteral("preparing") : fallback;
}

// Sets the status of a whole ticket or of one station's share of it. Without a station every line
// changes and the ticket takes the status as given; with one, only that station's lines change and
// the ticket status is derived from all of them.
SimOutcome SimRestaurant::bump(const QString& orderId, const bj::object& body) {
    QString status;
    std::optional<QString> station;
    if (auto bad = readStatus(body, status)) {
        return *bad;
    }
    if (auto bad = readStation(body, station)) {
        return *bad;
    }
    // From here on an empty station means the whole ticket, so "all" is folded into it.
    if (station == QLatin1String("all")) {
        station.reset();
    }
    bj::object* order = _order(orderId);
    if (!order) {
        return orderNotFound();
    }
    bj::array* items = arrayMember(*order, "items");
    const QString previous = trimmedString(*order, "status");
    const QString now = _isoNow();
    bool anyAtStation = false;
    // This pass only looks. Lines are written further down, so a refusal for the wrong station
    // leaves the ticket unchanged.
    for (bj::value& v : orEmpty(items)) {
        if (bj::object* line = v.if_object(); line && station && lineStation(*line) == *station) {
            anyAtStation = true;
        }
    }
    // A ticket that belongs to the station as a whole is bumped whole, whatever its lines say.
    const bool ownStation = station && stationFromWire(trimmedString(*order, "station")) == *station;
    if (station && !anyAtStation && !ownStation) {
        return SimOutcome::error(409, "STATION_NOT_ON_ORDER",
                                 QStringLiteral("Ce ticket n'a aucune ligne pour ce poste."));
    }
    // The middle test covers a ticket assigned to the station although no line is: the refusal
    // above has let it through, and it is bumped whole.
    for (bj::value& v : orEmpty(items)) {
        bj::object* line = v.if_object();
        if (line && (!station || !anyAtStation || lineStation(*line) == *station)) {
            setLineStatus(*line, status, now);
        }
    }
    // Deriving matters when other stations are still at work: on a ticket with grill preparing,
    // hotKitchen preparing and bar ready, bumping grill to ready leaves two of three ready, so the
    // ticket stays "preparing".
    const QString orderStatus =
        station && anyAtStation && items ? deriveOrderStatus(*items, previous) : status;
    (*order)["status"] = toJson(orderStatus);

    // "status" repeats what was asked for the lines; "order_status" is what the ticket ended up
    // with, and the two can differ after a station bump.
    bj::object payload{{"order_id", toJson(orderId)}, {"status", toJson(status)}};
    if (station) {
        payload["station"] = toJson(*station);
    }
    payload["order_status"] = toJson(orderStatus);
    payload["order"] = *order;
    SimOutcome outcome;
    // The answer has to be built before the next line moves the payload away.
    outcome.body = withSuccess(payload);
    outcome.events.push_back({QStringLiteral("KITCHEN_ORDER_BUMPED"), std::move(payload)});
    return outcome;
}

// Puts a ticket back to "preparing" together with its lines, served ones included. The body is not
// used, and earlier prepared_at stamps remain.
SimOutcome SimRestaurant::recall(const QString& orderId, const bj::object&) {
    bj::object* order = _order(orderId);
    if (!order) {
        return orderNotFound();
    }
    const QString status = QStringLiteral("preparing");
    bj::array* items = arrayMember(*order, "items");
    for (bj::value& v : orEmpty(items)) {
        // A line voided at the till stays voided when the ticket comes back to the board.
        if (bj::object* line = v.if_object();
            line && trimmedString(*line, "status") != QLatin1String("cancelled")) {
            (*line)["status"] = toJson(status);
        }
    }
    (*order)["status"] = toJson(status);
    bj::object payload{{"order_id", toJson(orderId)}, {"status", toJson(status)}, {"order", *order}};
    SimOutcome outcome;
    outcome.body = {{"success", true},
                    {"order_id", toJson(orderId)},
                    {"order_status", toJson(status)},
                    {"order", *order}};
    outcome.events.push_back({QStringLiteral("KITCHEN_ORDER_RECALLED"), std::move(payload)});
    return outcome;
}

// Changes one line and always derives the ticket status from all lines, so marking the last open
// line ready turns the whole ticket ready.
SimOutcome SimRestaurant::toggleItem(const QString& orderId, const QString& itemId, const bj::object& body) {
    QString status;
    if (auto bad = readStatus(body, status)) {
        return *bad;
    }
    bj::object* order = _order(orderId);
    if (!order) {
        return orderNotFound();
    }
    bj::array* items = arrayMember(*order, "items");
    bj::object* target = nullptr;
    for (bj::value& v : orEmpty(items)) {
        if (bj::object* line = v.if_object(); line && idText(line->if_contains("id")) == itemId) {
            target = line;
            break;
        }
    }
    // A found line also proves that the ticket has an items array, which is why items can be
    // dereferenced below without a test.
    if (!target) {
        return SimOutcome::error(404, "ITEM_NOT_FOUND", QStringLiteral("Ligne introuvable sur ce ticket."));
    }
    setLineStatus(*target, status, _isoNow());
    const QString orderStatus = deriveOrderStatus(*items, trimmedString(*order, "status"));
    (*order)["status"] = toJson(orderStatus);
    bj::object payload{{"order_id", toJson(orderId)},
                       {"item_id", toJson(itemId)},
                       {"status", toJson(status)},
                       {"order_status", toJson(orderStatus)}};
    SimOutcome outcome;
    outcome.body = withSuccess(payload);
    // The full ticket goes into the answer only; the event carries just the ids and the two
    // statuses.
    outcome.body["order"] = *order;
    outcome.events.push_back({QStringLiteral("KITCHEN_ITEM_TOGGLED"), std::move(payload)});
    return outcome;
}

// Checks the request and counts it. The station is validated but has no further effect, and with
// the snapshot unchanged there is no event to send.
SimOutcome SimRestaurant::reprint(const QString& orderId, const bj::object& body) {
    std::optional<QString> station;
    if (auto bad = readStation(body, station)) {
        return *bad;
    }
    if (!_order(orderId)) {
        return orderNotFound();
    }
    ++_reprints;
    SimOutcome outcome;
    outcome.body = {{"success", true},
                    {"order_id", toJson(orderId)},
                    {"message", "Ticket renvoyé à l'imprimante de la cuisine."}};
    return outcome;
}

SimOutcome SimRestaurant::set86(const bj::object& body) {
    const auto productId = integerMember(body, "product_id");
    const auto flag = boolMember(body, "is_86");
    if (!productId || *productId <= 0) {
        return SimOutcome::error(400, "INVALID_PRODUCT_ID",
                                 QStringLiteral("Identifiant de produit invalide."));
    }
    if (!flag) {
        return SimOutcome::error(400, "INVALID_FLAG", QStringLiteral("Indicateur de rupture invalide."));
    }
    bj::array* products = arrayMember(_snapshot, "products");
    bj::object* last = nullptr;
    // The loop does not stop at a match, so every entry sharing the id gets the same flag; the
    // answer shows the last of them.
    for (bj::value& v : orEmpty(products)) {
        if (bj::object* p = v.if_object(); p && integerMember(*p, "id") == productId) {
            (*p)["is_86"] = *flag;
            last = p;
        }
    }
    if (!last) {
        return SimOutcome::error(404, "PRODUCT_NOT_FOUND",
                                 QStringLiteral("Produit introuvable au catalogue."));
    }
    bj::object payload{{"product_id", *productId}, {"is_86", *flag}};
    // The operator's name is passed on in the event only, neither stored on the product nor
    // returned in the answer.
    if (const auto op = stringMember(body, "operator_name")) {
        payload["operator_name"] = toJson(*op);
    }
    SimOutcome outcome;
    outcome.body = {{"success", true}, {"product_id", *productId}, {"is_86", *flag}, {"product", *last}};
    outcome.events.push_back({QStringLiteral("PRODUCT_86_UPDATED"), std::move(payload)});
    return outcome;
}

// A ticket with a known id is overwritten where it stands and keeps its place in the list; a new
// one goes to the end. That order is what _pruneFinished takes as age.
std::vector<SimEvent> SimRestaurant::addOrder(bj::object order) {
    const QString id = idText(order.if_contains("id"));
    if (bj::object* existing = _order(id)) {
        *existing = order;
    } else {
        _orders().push_back(order);
    }
    // The snapshot already holds its own copy, so the ticket can be moved here. The announcement
    // comes before any deletions the cap causes.
    std::vector<SimEvent> events{
        {QStringLiteral("KITCHEN_ORDER_NEW"), bj::object{{"order", std::move(order)}}}};
    for (auto& e : _pruneFinished()) {
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<SimEvent> SimRestaurant::_pruneFinished() {
    std::vector<SimEvent> events;
    bj::array& orders = _orders();
    // Removes from the front, so the earliest added finished ticket goes first, along with entries
    // that are not objects. Active tickets are never dropped: with a cap of 150, 152 tickets and
    // one of them served, it stops at 151.
    while (int(orders.size()) > _maxOrders) {
        auto it = std::find_if(orders.begin(), orders.end(), [](const bj::value& v) {
            const bj::object* o = v.if_object();
            return !o || isFinished(trimmedString(*o, "status").toStdString());
        });
        if (it == orders.end()) {
            break;
        }
        // The id is read before erase, which invalidates the iterator. The removal is announced as
        // a bump event that holds only "deleted_order_id".
        const QString id = it->is_object() ? idText(it->as_object().if_contains("id")) : QString();
        orders.erase(it);
        if (!id.isEmpty()) {
            events.push_back(
                {QStringLiteral("KITCHEN_ORDER_BUMPED"), bj::object{{"deleted_order_id", toJson(id)}}});
        }
    }
    return events;
}

} // namespace velta::sim
