// Times the application of a full snapshot during a busy service: 2,000 products, 300 kitchen tickets of
// 8 lines, 60 tables, 40 open tabs of 6 lines each, categories, modifier groups, floors and billiard
// sessions (about 1.6 MB of JSON). The two figures that count start from what arrives: the body bytes
// of an HTTP answer (read by its character set, parsed, applied, notified, as the refresh does), and
// the same snapshot as a "SNAPSHOT_SYNC" text message through the live channel's dispatch. Every run
// replaces the lists of the run before, as a real refresh does. Parsing and applying alone, and each
// list on its own, show where the time goes.
//
// Usage: bench_snapshot_apply [runs]   (default 30; the best and the median run are reported, and the
// best processor time, which a busy machine disturbs less)

#include "core/models/json_readers.h"
#include "mesh_client/http_exchange.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"

#include <boost/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

using namespace velta;
namespace bj = boost::json;
namespace jr = velta::json_readers;

namespace {

// These counts size the builders below and are also what main() checks the client against at the
// end. They depend on one another: open tab n sits on table t-n, so kOpenTabs must not exceed
// kTables, and catalogue ids run from 1000 to 1000 + kProducts - 1, which must stay below the
// 90000 used for the uncatalogued article of each tab.
constexpr int kProducts = 2000;
constexpr int kTickets = 300;
constexpr int kLinesPerTicket = 8;
constexpr int kTables = 60;
constexpr int kOpenTabs = 40;
constexpr int kLinesPerTab = 6;

constexpr std::array<const char*, 6> kStations{"hotKitchen", "grill",       "pizza",
                                               "bar",        "coldKitchen", "dessert"};
constexpr std::array<const char*, 5> kCourses{"starter", "main", "dessert", "drinks", "side"};
constexpr std::array<const char*, 4> kStatuses{"pending", "preparing", "ready", "served"};
constexpr std::array<const char*, 8> kCategories{"Entrées",  "Burgers & Grill", "Pizzas",  "Boissons",
                                                 "Desserts", "Salades",         "Tajines", "Accompagnements"};

// Everything derives from n, so two calls with the same n give the same product. For n = 37: id
// 1037, ref "REF-00037", price 45.5 + 37 = 82.5, category 37 % 8 = 5 ("Salades"), station 37 % 6 =
// 1 ("grill"), course 37 % 5 = 2 ("dessert"), and is_86 true as 37 is a multiple of 37. The prices
// repeat after 90 products.
bj::object product(int n) {
    return bj::object{
        {"id", 1000 + n},
        {"ref", jr::toJsonValue(QStringLiteral("REF-%1").arg(n, 5, 10, QLatin1Char('0')))},
        {"label", jr::toJsonValue(QStringLiteral("Plat maison n°%1 sauce du chef").arg(n))},
        {"barcode", jr::toJsonValue(QStringLiteral("611%1").arg(100000000 + n))},
        {"price_ttc", 45.5 + n % 90},
        {"price_ht", 41.36 + n % 90},
        {"vat_rate", 10},
        {"cost_price_ht", 12.4},
        {"stock_reel", n % 50},
        {"is_service", 0},
        {"category", kCategories[static_cast<std::size_t>(n) % kCategories.size()]},
        {"subcategory", nullptr},
        {"color_hex", "#E11D48"},
        {"image_path", jr::toJsonValue(QStringLiteral("media/products/p%1.webp").arg(n))},
        {"kitchen_station", kStations[static_cast<std::size_t>(n) % kStations.size()]},
        {"default_course", kCourses[static_cast<std::size_t>(n) % kCourses.size()]},
        {"is_86", n % 37 == 0},
        {"min_stock_alert", 5},
        {"track_lots", false},
    };
}

// The status index is taken modulo 3, which keeps tickets and lines within "pending", "preparing"
// and "ready". A ticket uses n and its lines use n + l, so the lines of one ticket have mixed
// statuses: ticket 1 is "preparing" while its first three lines are "preparing", "ready" and
// "pending".
bj::object ticket(int n, const QDateTime& base) {
    const QString id = QStringLiteral("ko-%1").arg(n, 4, 10, QLatin1Char('0'));
    bj::array items;
    for (int l = 0; l < kLinesPerTicket; ++l) {
        // Neighbouring tickets share one product: ticket 12 takes positions 84 to 91 and ticket 13
        // starts at 91. The modulo wraps the last tickets back to the start of the catalogue (285
        // * 7 + 5 = 2000 gives 0), so each product_id exists in the products list.
        const int p = (n * 7 + l) % kProducts;
        // modifiers_json is a string that itself contains JSON text, not a nested array, so
        // parsing the snapshot leaves it as text. Both branches of notes are wrapped in bj::value
        // because a bare literal and nullptr would meet as a const char*, and the JSON null would
        // be lost.
        items.push_back(bj::object{
            {"id", jr::toJsonValue(id + QStringLiteral("-l%1").arg(l))},
            {"kitchen_order_id", jr::toJsonValue(id)},
            {"product_id", 1000 + p},
            {"product_ref", jr::toJsonValue(QStringLiteral("REF-%1").arg(p, 5, 10, QLatin1Char('0')))},
            {"product_label", jr::toJsonValue(QStringLiteral("Plat maison n°%1 sauce du chef").arg(p))},
            {"quantity", 1 + l % 3},
            {"course", kCourses[static_cast<std::size_t>(l) % kCourses.size()]},
            {"status", kStatuses[static_cast<std::size_t>(n + l) % 3]},
            {"modifiers_json", R"(["sans oignon","bien cuit"])"},
            {"notes", l == 0 ? bj::value("allergie arachide") : bj::value(nullptr)},
            {"station", kStations[static_cast<std::size_t>(n + l) % kStations.size()]},
        });
    }
    // Creation times are 11 seconds apart. The last ticket falls 299 * 11 = 3289 seconds after
    // base, still inside the hour that snapshot() goes back, so no ticket is dated in the future.
    // With n % kTables each table gets five of the 300 tickets.
    return bj::object{
        {"id", jr::toJsonValue(id)},
        {"order_number", jr::toJsonValue(QStringLiteral("#%1").arg(n + 1))},
        {"order_type", n % 3 == 0 ? "takeaway" : "dineIn"},
        {"table_id", jr::toJsonValue(QStringLiteral("t-%1").arg(n % kTables))},
        {"table_name", jr::toJsonValue(QStringLiteral("Table %1").arg(n % kTables))},
        {"floor_name", "Salle Principale"},
        {"server_name", "Yasmine"},
        {"created_at", jr::toJsonValue(jr::isoDateTimeText(base.addSecs(n * 11)))},
        {"status", kStatuses[static_cast<std::size_t>(n) % 3]},
        {"guest_count", 2 + n % 4},
        {"is_paid", n % 5 == 0},
        {"items", std::move(items)},
    };
}

// Tables are laid out eight to a row with a pitch of 150, which leaves 40 between shapes 110 wide.
// Table 59 lands at x = 80 + 3 * 150 = 530 and y = 80 + 7 * 150 = 1130. The two floor ids must
// match those listed in snapshot(). Seating times advance by a minute, so more than 60 tables
// would reach past the hour that base goes back.
bj::object table(int n, const QDateTime& base) {
    return bj::object{
        {"id", jr::toJsonValue(QStringLiteral("t-%1").arg(n))},
        {"floor_id", n < 40 ? "f-salle" : "f-terrasse"},
        {"number_or_name", jr::toJsonValue(QStringLiteral("T%1").arg(n + 1))},
        {"seats", 4},
        {"shape", n % 4 == 0 ? "round" : "square"},
        {"pos_x", 80 + (n % 8) * 150},
        {"pos_y", 80 + (n / 8) * 150},
        {"width", 110},
        {"height", 110},
        {"status", n % 3 == 0 ? "free" : "occupied"},
        {"waiter_name", "Anouar"},
        {"seated_at", jr::toJsonValue(jr::isoDateTimeText(base.addSecs(n * 60)))},
        {"total_amount", 120.5 + n},
        {"guest_count", 2},
        {"table_kind", "dining"},
    };
}

bj::object openTab(int n) {
    bj::array items;
    for (int l = 0; l < kLinesPerTab; ++l) {
        const int p = (n * 13 + l * 5) % kProducts;
        items.push_back(bj::object{
            {"product_id", l == kLinesPerTab - 1 ? 90000 + n : 1000 + p}, // one article outside the catalogue
            {"product_label", "Article du jour"},
            {"quantity", 1 + l % 2},
            {"unit_price_ttc", 45.5 + p % 90},
            {"course", kCourses[static_cast<std::size_t>(l) % kCourses.size()]},
            {"sent_to_kitchen_qty", l % 2},
            {"note", l == 0 ? bj::value("sans sel") : bj::value(nullptr)},
        });
    }
    return bj::object{
        {"id", jr::toJsonValue(QStringLiteral("tab-%1").arg(n))},
        {"table_id", jr::toJsonValue(QStringLiteral("t-%1").arg(n))},
        {"table_name", jr::toJsonValue(QStringLiteral("T%1").arg(n + 1))},
        {"guest_count", 2},
        {"waiter_name", "Anouar"},
        {"tab_version", 3 + n},
        {"items", std::move(items)},
    };
}

// Builds the whole document in memory once. The times hang on a single base read here, an hour
// before now, so tickets and tables agree with each other.
bj::object snapshot() {
    const QDateTime base = QDateTime::currentDateTime().addSecs(-3600);
    bj::array products;
    for (int n = 0; n < kProducts; ++n) {
        products.push_back(product(n));
    }
    bj::array tickets;
    for (int n = 0; n < kTickets; ++n) {
        tickets.push_back(ticket(n, base));
    }
    bj::array tables;
    for (int n = 0; n < kTables; ++n) {
        tables.push_back(table(n, base));
    }
    bj::array tabs;
    bj::object versions;
    for (int n = 0; n < kOpenTabs; ++n) {
        tabs.push_back(openTab(n));
        // The version is keyed by table id and repeats the tab_version that openTab() writes: tab
        // 5 and the entry "t-5" both hold 8. Change the 3 + n in both places or the two disagree.
        versions[QStringLiteral("t-%1").arg(n).toStdString()] = 3 + n;
    }
    bj::array categories;
    for (std::size_t i = 0; i < kCategories.size(); ++i) {
        categories.push_back(bj::object{{"name", kCategories[i]}, {"display_order", static_cast<int>(i)}});
    }
    bj::array groups;
    for (int g = 0; g < 20; ++g) {
        // product_ids is again JSON text inside a string, while modifiers is a real array. The
        // three ids are those of products 1 to 3, so they stay in the catalogue as long as
        // kProducts is at least 4.
        groups.push_back(bj::object{
            {"id", jr::toJsonValue(QStringLiteral("g%1").arg(g))},
            {"name", "Cuisson"},
            {"is_required", true},
            {"product_ids", "[1001, 1002, 1003]"},
            {"modifiers", bj::array{bj::object{{"id", "m1"}, {"name", "Saignant"}, {"is_default", true}},
                                    bj::object{{"id", "m2"}, {"name", "À point"}, {"is_default", false}}}},
        });
    }
    // The large lists are moved in, so they are not copied and the local arrays must not be read
    // afterwards. main() looks up five of these keys by name with at(), which throws for a missing
    // key, so a renamed list must be renamed there too.
    return bj::object{
        {"store_name", "Bistro Atlas"},
        {"currency_symbol", "DH"},
        {"kds_warning_minutes", 8},
        {"kds_urgent_minutes", 15},
        {"show_paid_badge_on_kds", true},
        {"waiter_table_access_mode", "allAccess"},
        {"waiter_pay_enabled", true},
        {"visual_identity", bj::object{{"brand_name", "Bistro Atlas"}, {"primary_color_hex", "#E11D48"}}},
        {"floors", bj::array{bj::object{{"id", "f-salle"}, {"order_index", 1}, {"is_active", true}},
                             bj::object{{"id", "f-terrasse"}, {"order_index", 2}, {"is_active", true}}}},
        {"tables", std::move(tables)},
        {"products", std::move(products)},
        {"categories", std::move(categories)},
        {"modifier_groups", std::move(groups)},
        {"kitchen_orders", std::move(tickets)},
        {"open_order_tabs", std::move(tabs)},
        {"open_table_versions", std::move(versions)},
        {"billiard_sessions", bj::array{bj::object{{"id", "s1"}, {"hourly_rate", 70}}}},
    };
}

struct Figures {
    double best = 0;
    double median = 0;
    double bestCpu = 0; // processor time of the process: unlike the wall clock, it leaves out the
                        // time other programs of a busy machine had the processor
};

void print(const QString& what, const Figures& figures) {
    std::printf("%-36s best %6.2f ms   median %6.2f ms   best processor time %6.2f ms\n",
                what.toUtf8().constData(), figures.best, figures.median, figures.bestCpu);
}

// Needs runs to be at least 1, as front() and the median read the sorted list without testing for
// an empty one. There is no warm-up: the first run counts like the others.
template <typename Run> Figures measure(int runs, Run run) {
    std::vector<double> ms;
    // Larger than a real reading, so the first run replaces it.
    double bestCpu = 1e300;
    for (int i = 0; i < runs; ++i) {
        // The processor clock is read before the wall clock starts and again after the elapsed
        // time is stored, so its interval encloses the wall interval. std::clock() counts in units
        // of 1 / CLOCKS_PER_SEC seconds: 12,000 ticks at 1,000,000 per second make 12 ms.
        const std::clock_t cpuStart = std::clock();
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        ms.push_back(elapsed.count());
        bestCpu = std::min(bestCpu, 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    }
    std::sort(ms.begin(), ms.end());
    // With an even number of runs this takes the upper of the two middle values: 30 runs give
    // index 15, the sixteenth fastest. Five runs give index 2, the true middle.
    return {ms.front(), ms[ms.size() / 2], bestCpu};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is not a number, and max() turns that or a negative count into
    // one run, which measure() requires.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    // Declared before the client, so it is destroyed after it and outlives it.
    testing::FakePlatform fake = testing::makeFakePlatformServices();
    // The production clock.
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);
    // The lambda is connected without a context object, so it runs directly inside the emitting
    // call. main() never enters the event loop, so the count rests on signals emitted during the
    // measured calls themselves.
    long notifications = 0;
    QObject::connect(&client, &VeltaSatelliteClient::changed, [&notifications] { ++notifications; });

    const std::string bytes = bj::serialize(snapshot());
    // Built ahead of the measures so that the conversion from UTF-8 to QString is not timed as
    // part of the dispatch.
    const QString envelope = QStringLiteral(R"({"event":"SNAPSHOT_SYNC","payload":)") +
                             QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())) +
                             QLatin1Char('}');

    // The parsed value dies at the end of the lambda, so freeing the tree is part of the time.
    const Figures parseOnly = measure(runs, [&] {
        bj::value parsed = bj::parse(bytes);
        static_cast<void>(parsed);
    });
    const Figures parseInArena = measure(runs, [&] {
        // The arena starts at twice the size of the text, about 3.2 MB for 1.6 MB. The value
        // shares ownership of the resource, so its memory is released in one go when the value
        // dies, and each run gets a new arena.
        bj::value parsed =
            bj::parse(bytes, bj::make_shared_resource<bj::monotonic_resource>(2 * bytes.size()));
        static_cast<void>(parsed);
    });
    // Kept const and parsed outside the timing, since the same tree serves the apply-only runs and
    // the per-list figures at the end.
    const bj::object parsedOnce = bj::parse(bytes).as_object();
    const Figures applyOnly = measure(runs, [&] { peer.applySnapshot(parsedOnce); });
    // What the HTTP refresh does with a 200 answer: read the body by its character set, parse, apply,
    // notify.
    const QByteArray body = QByteArray::fromStdString(bytes);
    const Figures total = measure(runs, [&] { peer.applySnapshotAnswer(body, "application/json"); });
    const Figures dispatched = measure(runs, [&] { peer.handleWsMessage(envelope); });

    // The state checked is the one left by the dispatch runs, the last to touch the client. The
    // two full paths must each notify once per run, 60 times for 30 runs, and applying alone must
    // not notify. The first tab must still have all six lines, including the one outside the
    // catalogue. A mismatch ends the program before a figure is printed.
    if (client.products().size() != kProducts || client.kitchenOrders().size() != kTickets ||
        client.tables().size() != kTables || client.openTabs().size() != kOpenTabs ||
        client.openTabItems().first().size() != kLinesPerTab || notifications != 2 * runs) {
        std::fprintf(stderr, "the snapshot was not applied in full\n");
        return 1;
    }

    std::printf("snapshot: %.2f MB of JSON; %d products, %d tickets x %d lines, %d tables, %d open tabs\n",
                static_cast<double>(bytes.size()) / 1e6, kProducts, kTickets, kLinesPerTicket, kTables,
                kOpenTabs);
    print("HTTP answer: read, parse, apply", total);
    print("SNAPSHOT_SYNC message dispatch", dispatched);
    print("parse only (default memory)", parseOnly);
    print("parse only (one arena)", parseInArena);
    print("apply only", applyOnly);
    // Where the application's time goes: each list applied on its own (parsed beforehand).
    for (const char* key : {"products", "kitchen_orders", "tables", "open_order_tabs", "modifier_groups"}) {
        // Copies one list into an object of its own before the measure starts, so the copy is not
        // timed. This comes after the check above, which therefore does not depend on what a
        // partial snapshot does to the other lists.
        const bj::object part{{key, parsedOnce.at(key)}};
        const Figures figures = measure(runs, [&] { peer.applySnapshot(part); });
        print(QStringLiteral("  apply %1 alone").arg(QLatin1String(key)), figures);
    }
    return 0;
}
