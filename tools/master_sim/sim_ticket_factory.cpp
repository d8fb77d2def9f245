// The tickets a busy service sends: a random station, a few of its dishes, now and then a drink,
// a cooking degree, a note or an allergy.

#include "sim_restaurant.h"
#include "sim_seed_data.h"

#include <QStringList>

#include <map>

namespace velta::sim {

namespace {

// Each list must keep at least one entry, because lineFor and randomOrder index it with
// random.bounded(size).
const QStringList kModifiers = {QStringLiteral("Saignant"),           QStringLiteral("À point"),
                                QStringLiteral("Bien cuit"),          QStringLiteral("Sans oignons"),
                                QStringLiteral("Supplément fromage"), QStringLiteral("Sauce piquante")};
const QStringList kNotes = {QStringLiteral("Allergie : arachides"), QStringLiteral("Sans gluten"),
                            QStringLiteral("Allergie : lactose"), QStringLiteral("Servir bien chaud")};
const QStringList kServers = {QStringLiteral("Youssef"), QStringLiteral("Salma"), QStringLiteral("Karim"),
                              QStringLiteral("Nadia")};

// Builds one ticket line from a catalogue product. The random draws come in a fixed order
// (modifier, quantity, note), so moving one changes what a seeded generator yields after it.
bj::object lineFor(const bj::object& product, const QString& orderId, int index, QRandomGenerator& random,
                   const QString& status) {
    // One line in four gets a single modifier. The others keep an empty array, which
    // modifiers_json carries as the text [] and not as a nested array.
    bj::array modifiers;
    if (random.bounded(4) == 0) {
        modifiers.push_back(toJson(kModifiers.at(random.bounded(int(kModifiers.size())))));
    }
    const QString course = trimmedString(product, "default_course");
    const QString station = trimmedString(product, "kitchen_station");
    bj::object line;
    line["id"] = toJson(QStringLiteral("%1-L%2").arg(orderId).arg(index));
    line["kitchen_order_id"] = toJson(orderId);
    line["product_id"] = integerMember(product, "id").value_or(0);
    line["product_ref"] = toJson(trimmedString(product, "ref"));
    line["product_label"] = toJson(trimmedString(product, "label"));
    line["quantity"] = double(1 + random.bounded(3));
    line["course"] = toJson(course.isEmpty() ? QStringLiteral("main") : course);
    line["status"] = toJson(status);
    line["modifiers_json"] = bj::serialize(modifiers);
    line["notes"] = random.bounded(6) == 0 ? bj::value(toJson(kNotes.at(random.bounded(int(kNotes.size())))))
                                           : bj::value(nullptr);
    line["station"] = toJson(station.isEmpty() ? QStringLiteral("hotKitchen") : station);
    line["prepared_at"] = nullptr;
    return line;
}

using ProductsByStation = std::map<QString, std::vector<const bj::object*>>;

// The products in stock, by kitchen station.
ProductsByStation productsByStation(const bj::object& snapshot) {
    // The lists hold pointers into the snapshot, so the map must be dropped before the products
    // change. A station gets its key together with its first product, so no list is empty and
    // picking a random dish from one always has a choice.
    ProductsByStation byStation;
    const bj::array* products = arrayMember(snapshot, "products");
    for (const bj::value& v : orEmpty(products)) {
        // A product without the is_86 flag counts as in stock.
        if (const bj::object* p = v.if_object(); p && !boolMember(*p, "is_86").value_or(false)) {
            byStation[trimmedString(*p, "kitchen_station")].push_back(p);
        }
    }
    return byStation;
}

} // namespace

// Returns a copy of the order with one more line, leaving the stored order untouched, so the
// caller has to apply the result. The answer is none for an unknown id, an order without an items
// array, or a catalogue with nothing in stock.
std::optional<bj::object> SimRestaurant::changedOrder(const QString& orderId, QRandomGenerator& random) {
    const bj::object* found = _order(orderId);
    if (!found) {
        return std::nullopt;
    }
    bj::object order = *found;
    const ProductsByStation byStation = productsByStation(_snapshot);
    bj::array* items = arrayMember(order, "items");
    if (!items || byStation.empty()) {
        return std::nullopt;
    }
    // The new dish comes from the station of the first line, so the ticket stays with the same
    // cooks. If that station has nothing in stock, the first station in key order takes its place.
    const QString station = items->empty() || !items->front().is_object()
                                ? QString()
                                : trimmedString(items->front().as_object(), "station");
    auto dishes = byStation.find(station);
    if (dishes == byStation.end()) {
        dishes = byStation.begin();
    }
    const QString status = trimmedString(order, "status");
    // The index is worked out before the line is added: an order with three lines gets one ending
    // in -L4. A held order gets a held line; in any other state the new line starts as pending.
    items->push_back(lineFor(*dishes->second.at(random.bounded(int(dishes->second.size()))), orderId,
                             int(items->size()) + 1, random,
                             status == "held" ? status : QStringLiteral("pending")));
    order["status"] = toJson(deriveOrderStatus(*items, status));
    return order;
}

bj::object SimRestaurant::randomOrder(QRandomGenerator& random) {
    const ProductsByStation byStation = productsByStation(_snapshot);
    QString id;
    do {
        // Ids already taken are skipped. With the counter at 5 and KO-2005 free, the id is KO-2005
        // and the counter moves to 6, so the display number below is 206.
        id = QStringLiteral("KO-%1").arg(2000 + _nextOrderNumber++);
    } while (_order(id));
    const int number = 200 + _nextOrderNumber;

    // With nothing in stock the offset is 0 and station equals end(), which avoids a draw from an
    // empty range and leaves the ticket without lines.
    const auto station =
        std::next(byStation.begin(), byStation.empty() ? 0 : random.bounded(int(byStation.size())));
    // Desserts wait for the floor to call them, as a real service holds them back.
    const QString status =
        station != byStation.end() && station->first == QLatin1String("dessert") && random.bounded(3) == 0
            ? QStringLiteral("held")
            : QStringLiteral("pending");
    bj::array items;
    if (station != byStation.end()) {
        const int count = 1 + random.bounded(3);
        for (int i = 0; i < count; ++i) {
            const auto& dishes = station->second;
            items.push_back(
                lineFor(*dishes.at(random.bounded(int(dishes.size()))), id, i + 1, random, status));
        }
        const auto bar = byStation.find(QStringLiteral("bar"));
        if (station->first != QLatin1String("bar") && bar != byStation.end() && random.bounded(3) == 0) {
            items.push_back(lineFor(*bar->second.front(), id, count + 1, random, status));
        }
    }
    // One draw from 0 to 9 settles the order type and the fields that depend on it: 0 to 5 dine
    // in, 6 and 7 takeaway, 8 delivery, 9 kiosk. Delivery and kiosk orders are already paid, and a
    // kiosk order alone has a tent number.
    const int kind = random.bounded(10);
    const bool atTable = kind < 6;
    const QString table = QStringLiteral("T%1").arg(1 + random.bounded(6));
    bj::object order;
    order["id"] = toJson(id);
    order["order_number"] = toJson(QStringLiteral("#%1").arg(number));
    order["order_type"] = atTable ? "dineIn" : kind < 8 ? "takeaway" : kind < 9 ? "delivery" : "kiosk";
    order["table_id"] = atTable ? bj::value(toJson(table)) : bj::value(nullptr);
    order["table_name"] =
        atTable ? bj::value(toJson(QStringLiteral("Table ") + table.mid(1))) : bj::value(nullptr);
    order["floor_name"] = atTable ? bj::value("Salle principale") : bj::value(nullptr);
    order["server_name"] = toJson(kServers.at(random.bounded(int(kServers.size()))));
    order["created_at"] = toJson(isoUtc(_nowMs()));
    order["status"] = toJson(status);
    order["items"] = std::move(items);
    order["tent_number"] =
        kind == 9 ? bj::value(toJson(QString::number(1 + random.bounded(40)))) : bj::value(nullptr);
    order["general_notes"] = nullptr;
    order["guest_count"] = atTable ? 1 + random.bounded(6) : 0;
    order["station"] = nullptr;
    order["is_void_notice"] = false;
    order["void_reason"] = nullptr;
    order["is_paid"] = kind >= 8;
    order["sale_id"] = toJson(QStringLiteral("S-") + id);
    order["daily_call_number"] = number;
    order["show_on_tv"] = !atTable;
    return order;
}

} // namespace velta::sim
