/*
 * Builds the snapshot a fresh simulator starts from: a fixed catalogue, floor plan and eight
 * kitchen tickets, with the store's identity filled in. Compact spec structs hold the data, and
 * small builders turn them into the JSON objects placed in the snapshot. Ticket lines refer to
 * products by id and take label, station and course from the catalogue, so these agree with it.
 * Times are computed back from the given now, so the same clock value yields the same snapshot.
 */
#include "sim_seed_data.h"

#include "sim_lease_authority.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace velta::sim {

namespace {

// One ticket line in short form. Only the product is required; the defaults give one pending piece
// without modifiers or notes.
struct SimLineSpec {
    std::int64_t productId;
    double quantity = 1;
    const char* status = "pending";
    QStringList modifiers = {};
    std::optional<QString> notes = {};
};

// The station must be spelled in canonical form, as it is copied unchanged into both the product
// and its ticket lines.
struct ProductSpec {
    std::int64_t id;
    const char* ref;
    const char* label;
    double priceTtc;
    const char* category;
    const char* station;
    const char* course;
};

// The ids are used as plain numbers in kitchenOrders, so renumbering a product changes what the
// seeded tickets contain.
const ProductSpec kProducts[] = {
    {1, "ENT-01", "Salade César", 65, "Entrées", "coldKitchen", "starter"},
    {2, "ENT-02", "Soupe harira", 35, "Entrées", "hotKitchen", "starter"},
    {3, "PLT-01", "Tajine poulet citron", 95, "Plats", "hotKitchen", "main"},
    {4, "PLT-02", "Couscous royal", 120, "Plats", "hotKitchen", "main"},
    {5, "GRL-01", "Entrecôte grillée", 160, "Grillades", "grill", "main"},
    {6, "GRL-02", "Brochettes kefta", 85, "Grillades", "grill", "main"},
    {7, "PIZ-01", "Pizza margherita", 70, "Pizzas", "pizza", "main"},
    {8, "PIZ-02", "Pizza quatre fromages", 90, "Pizzas", "pizza", "main"},
    {9, "DES-01", "Pastilla au lait", 45, "Desserts", "dessert", "dessert"},
    {10, "DES-02", "Fondant au chocolat", 50, "Desserts", "dessert", "dessert"},
    {11, "BAR-01", "Thé à la menthe", 20, "Boissons", "bar", "drinks"},
    {12, "BAR-02", "Jus d'orange pressé", 25, "Boissons", "bar", "drinks"},
    {13, "ACC-01", "Frites maison", 25, "Plats", "hotKitchen", "side"},
};

// An unknown id falls back to the first product instead of failing, so a mistyped id in a ticket
// shows up as "Salade César".
const ProductSpec& productSpec(std::int64_t id) {
    for (const auto& p : kProducts) {
        if (p.id == id) {
            return p;
        }
    }
    return kProducts[0];
}

bj::object product(const ProductSpec& p) {
    bj::object o;
    o["id"] = p.id;
    o["ref"] = p.ref;
    o["label"] = p.label;
    o["barcode"] = nullptr;
    o["price_ttc"] = p.priceTtc;
    // Takes the 10 % tax out of the price and rounds to cents: 65 / 1.1 = 59.0909, stored as
    // 59.09. The divisor must agree with the vat_rate below.
    o["price_ht"] = std::round(p.priceTtc / 1.1 * 100) / 100;
    o["vat_rate"] = 10.0;
    o["stock_reel"] = 40.0;
    o["is_service"] = 0;
    o["category"] = p.category;
    o["kitchen_station"] = p.station;
    o["default_course"] = p.course;
    o["is_86"] = false;
    return o;
}

bj::array categories() {
    bj::array out;
    // These must match the category texts in kProducts letter for letter, since products name
    // their category by text and not by id.
    const char* names[] = {"Entrées", "Plats", "Grillades", "Pizzas", "Desserts", "Boissons"};
    int order = 1;
    for (const char* name : names) {
        out.push_back(bj::object{{"name", name}, {"display_order", order++}});
    }
    return out;
}

bj::array tables() {
    bj::array out;
    // The index drives the variety: T1 to T4 stand on F1 and T5 and T6 on F2, T3 and T6 have six
    // seats, even numbers are round, and only T6 is free.
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("T%1").arg(i);
        bj::object t;
        t["id"] = toJson(id);
        t["floor_id"] = i <= 4 ? "F1" : "F2";
        t["number_or_name"] = toJson(id);
        t["seats"] = i % 3 == 0 ? 6 : 4;
        t["shape"] = i % 2 == 0 ? "round" : "square";
        t["pos_x"] = 120.0 * i;
        t["pos_y"] = 100.0;
        t["status"] = i <= 5 ? "occupied" : "free";
        out.push_back(std::move(t));
    }
    return out;
}

bj::array floors() {
    return bj::array{
        bj::object{{"id", "F1"}, {"name", "Salle principale"}, {"order_index", 0}, {"is_active", true}},
        bj::object{{"id", "F2"}, {"name", "Terrasse"}, {"order_index", 1}, {"is_active", true}}};
}

// One ticket in short form. Its age is given in minutes before now, so the tickets look equally
// recent whenever the simulator starts.
struct OrderSpec {
    const char* id;
    const char* number;
    const char* type;
    std::optional<QString> table;
    const char* server;
    int minutesAgo;
    const char* status;
    std::vector<SimLineSpec> lines;
};

// Builds one line whose id comes from the ticket id and its position, as in "KO-1002-L3", which
// keeps line ids unique across the seeded tickets.
bj::object line(const QString& orderId, int index, const SimLineSpec& spec, qint64 nowMs) {
    const ProductSpec& p = productSpec(spec.productId);
    bj::array modifiers;
    for (const QString& m : spec.modifiers) {
        modifiers.push_back(toJson(m));
    }
    bj::object o;
    o["id"] = toJson(QStringLiteral("%1-L%2").arg(orderId).arg(index));
    o["kitchen_order_id"] = toJson(orderId);
    o["product_id"] = p.id;
    o["product_ref"] = p.ref;
    o["product_label"] = p.label;
    o["quantity"] = spec.quantity;
    o["course"] = p.course;
    o["status"] = spec.status;
    // This field is a string containing JSON, not a nested array; a line without modifiers gets
    // the text "[]".
    o["modifiers_json"] = bj::serialize(modifiers);
    o["notes"] = toJsonOrNull(spec.notes);
    o["station"] = p.station;
    // Ready and served lines count as prepared one minute before now; others get null. The
    // string_view makes this compare text rather than pointers.
    const bool done = std::string_view(spec.status) == "ready" || std::string_view(spec.status) == "served";
    o["prepared_at"] = done ? bj::value(toJson(isoUtc(nowMs - 60'000))) : bj::value(nullptr);
    return o;
}

bj::object order(const OrderSpec& spec, qint64 nowMs) {
    const QString id = QString::fromLatin1(spec.id);
    bj::array items;
    int index = 1;
    for (const auto& l : spec.lines) {
        items.push_back(line(id, index++, l, nowMs));
    }
    bj::object o;
    o["id"] = toJson(id);
    o["order_number"] = spec.number;
    o["order_type"] = spec.type;
    o["table_id"] = toJsonOrNull(spec.table);
    // Drops the leading letter of the table id, so "T3" becomes "Table 3". A ticket without a
    // table has null here and a guest count of 0.
    o["table_name"] =
        spec.table ? bj::value(toJson(QStringLiteral("Table ") + spec.table->mid(1))) : bj::value(nullptr);
    o["floor_name"] = spec.table ? bj::value("Salle principale") : bj::value(nullptr);
    o["server_name"] = spec.server;
    // Widened before multiplying so the product is computed in 64 bits: 25 minutes gives 1,500,000
    // ms.
    o["created_at"] = toJson(isoUtc(nowMs - qint64(spec.minutesAgo) * 60'000));
    o["status"] = spec.status;
    o["items"] = std::move(items);
    o["tent_number"] = nullptr;
    o["general_notes"] = nullptr;
    o["guest_count"] = spec.table ? 2 : 0;
    // No seeded ticket belongs to a station as a whole, so a station bump on one goes by its lines
    // alone.
    o["station"] = nullptr;
    o["is_void_notice"] = false;
    o["void_reason"] = nullptr;
    o["is_paid"] = false;
    o["sale_id"] = toJson(QStringLiteral("S-") + id);
    o["daily_call_number"] = nullptr;
    o["show_on_tv"] = false;
    return o;
}

// The tickets cover held, pending, preparing, ready and served, with and without a table, plus one
// whose only line is cancelled.
bj::array kitchenOrders(qint64 now) {
    const QString allergy = QStringLiteral("Allergie : fruits à coque");
    std::vector<OrderSpec> specs = {
        {"KO-1001",
         "#101",
         "dineIn",
         QStringLiteral("T3"),
         "Youssef",
         3,
         "pending",
         {{3, 1, "pending"}, {1, 1, "pending", {}, QStringLiteral("Sans croûtons")}}},
        {"KO-1002",
         "#102",
         "dineIn",
         QStringLiteral("T5"),
         "Salma",
         6,
         "preparing",
         {{5, 1, "preparing", {QStringLiteral("Saignant"), QStringLiteral("Sauce poivre vert")}},
          {13, 2, "preparing"},
          {11, 2, "ready"}}},
        {"KO-1003",
         "#103",
         "takeaway",
         std::nullopt,
         "Comptoir",
         9,
         "preparing",
         {{7, 2, "preparing"}, {8, 1, "pending", {QStringLiteral("Sans olives")}, allergy}}},
        {"KO-1004",
         "#104",
         "dineIn",
         QStringLiteral("T1"),
         "Youssef",
         12,
         "ready",
         {{6, 2, "ready"}, {4, 1, "ready"}}},
        {"KO-1005",
         "#105",
         "dineIn",
         QStringLiteral("T2"),
         "Salma",
         14,
         "held",
         {{10, 2, "held"}, {9, 1, "held"}}},
        {"KO-1006", "#106", "dineIn", QStringLiteral("T4"), "Karim", 2, "pending", {{2, 1, "cancelled"}}},
        {"KO-1007", "#107", "delivery", std::nullopt, "Livraison", 25, "served", {{12, 3, "served"}}},
        {"KO-1008",
         "#108",
         "dineIn",
         std::nullopt,
         "Borne",
         1,
         "pending",
         {{7, 1, "pending", {}, QStringLiteral("Sans gluten")}, {12, 1, "pending"}}},
    };
    bj::array out;
    for (const auto& s : specs) {
        out.push_back(order(s, now));
    }
    // The extras are set by position, so out[4], out[5] and out[7] must stay KO-1005, KO-1006 and
    // KO-1008. A ticket inserted before them would shift the notes onto the wrong ones.
    auto& held = out[4].as_object();
    held["general_notes"] = "Desserts à envoyer sur appel";
    auto& voided = out[5].as_object();
    voided["is_void_notice"] = true;
    voided["void_reason"] = "Client parti avant l'envoi";
    // Replaces the "dineIn" of the spec and fills fields that order() leaves null or false.
    auto& kiosk = out[7].as_object();
    kiosk["order_type"] = "kiosk";
    kiosk["tent_number"] = "12";
    kiosk["is_paid"] = true;
    kiosk["daily_call_number"] = 42;
    kiosk["show_on_tv"] = true;
    return out;
}

} // namespace

// Always UTC with milliseconds and a trailing Z: 0 gives "1970-01-01T00:00:00.000Z".
QString isoUtc(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

bj::object seedSnapshot(const SimStoreIdentity& identity, qint64 nowMs) {
    bj::array products;
    for (const auto& p : kProducts) {
        products.push_back(product(p));
    }
    bj::object s;
    s["store_name"] = toJson(identity.storeName);
    s["currency_symbol"] = toJson(identity.currencySymbol);
    // With limits of 8 and 15 minutes, the seeded ages put tickets on both sides: 9, 12 and 14
    // minutes lie between them and 25 lies beyond.
    s["kds_warning_minutes"] = 8;
    s["kds_urgent_minutes"] = 15;
    s["show_paid_badge_on_kds"] = true;
    s["standby_secondary_host_url"] = nullptr;
    s["visual_identity"] = bj::object{{"brand_name", toJson(identity.storeName)}};
    s["floors"] = floors();
    s["tables"] = tables();
    s["products"] = std::move(products);
    s["categories"] = categories();
    // Lists with nothing in them are still sent, each as an empty value of its own type, so a
    // reader finds the key present.
    s["modifier_groups"] = bj::array{};
    s["kitchen_orders"] = kitchenOrders(nowMs);
    s["open_order_tabs"] = bj::array{};
    s["open_table_versions"] = bj::object{};
    s["billiard_sessions"] = bj::array{};
    return s;
}

} // namespace velta::sim
