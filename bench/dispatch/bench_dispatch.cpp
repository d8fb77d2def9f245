// Times the live channel's dispatch of ticket envelopes during a busy service: 300 tickets stored, and
// a stream of "KITCHEN_ORDER_NEW" (a ticket resent with its lines) and "KITCHEN_ORDER_BUMPED" (the
// ticket after the bump, as the master register sends it) envelopes of about 1 KB each. Each envelope
// is parsed and applied exactly as one arriving on the socket, listeners attached to the change
// notification and to both ticket streams, and the queued stream deliveries are drained as part of the
// measured time.
//
// Usage: bench_dispatch [envelopes per run]   (default 60000; the best of 5 runs is reported)

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"

#include <boost/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace velta;
namespace bj = boost::json;
namespace jr = velta::json_readers;

namespace {

// Builds all the JSON texts up front, then replays them through the test peer, so that building
// them stays outside the clock. ticket() makes each ticket in three variants: 0 fills the
// snapshot, 1 goes into the NEW envelopes and 2 into the BUMPED ones. Ids match across the
// variants, which is why the snapshot is applied before measure() runs. One client serves all
// three measurements, so its state and the two counters carry over from one to the next.
constexpr int kStoredTickets = 300;
constexpr int kLinesPerTicket = 4;
constexpr int kRuns = 5;
constexpr int kDrainEvery = 64;

constexpr std::array<const char*, 6> kStations{"chaud", "grill", "pizza", "bar", "froid", "dessert"};
// ticket() indexes this modulo 3, so "served" is not used in the generated tickets.
constexpr std::array<const char*, 4> kStatuses{"pending", "preparing", "ready", "served"};
constexpr std::array<const char*, 8> kDishes{
    "Entrecôte sauce poivre", "Frites maison", "Salade César", "Pizza Reine", "Tiramisu", "Mojito",
    "Côte de bœuf",           "Crème brûlée"};

// Pads to four digits, so 7 gives "ko-0007". Snapshot and envelopes both take their ids from here
// and must agree.
QString ticketId(int n) {
    return QStringLiteral("ko-%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The variant shifts dishes and statuses but leaves ids, stations and creation time alone, so a
// resent ticket differs in content while staying the same ticket.
bj::object ticket(int n, const QDateTime& base, int variant) {
    bj::array items;
    for (int l = 0; l < kLinesPerTicket; ++l) {
        const int k = (n + l + variant) % static_cast<int>(kDishes.size());
        items.push_back(bj::object{
            {"id", jr::toJsonValue(ticketId(n) + QStringLiteral("-l%1").arg(l))},
            {"kitchen_order_id", jr::toJsonValue(ticketId(n))},
            {"product_id", 100 + k},
            {"product_label", kDishes[static_cast<std::size_t>(k)]},
            {"quantity", 1 + (l % 2)},
            {"course", l == 0 ? "starter" : "main"},
            {"status", kStatuses[static_cast<std::size_t>((l + variant) % 3)]},
            {"modifiers_json", "[\"sans oignon\",\"bien cuit\"]"},
            {"station", kStations[static_cast<std::size_t>((n + l) % kStations.size())]},
        });
    }
    return bj::object{
        {"id", jr::toJsonValue(ticketId(n))},
        {"order_number", jr::toJsonValue(QStringLiteral("#%1").arg(n + 1))},
        {"order_type", "dineIn"},
        {"table_id", jr::toJsonValue(QStringLiteral("t-%1").arg(n % 40))},
        {"table_name", jr::toJsonValue(QStringLiteral("Table %1").arg(n % 40))},
        {"server_name", "Yasmine"},
        {"created_at", jr::toJsonValue(jr::isoDateTimeText(base.addSecs(n * 7)))},
        {"status", kStatuses[static_cast<std::size_t>(variant % 3)]},
        {"guest_count", 2 + n % 4},
        {"is_paid", false},
        {"items", std::move(items)},
    };
}

QString envelope(const char* event, bj::object payload) {
    return jr::toJsonText(bj::object{{"event", event}, {"payload", std::move(payload)}});
}

// Alternating new and bumped envelopes over every stored ticket.
QList<QString> envelopes(const QDateTime& base) {
    QList<QString> texts;
    for (int n = 0; n < kStoredTickets; ++n) {
        texts.append(envelope("KITCHEN_ORDER_NEW", bj::object{{"order", ticket(n, base, 1)}}));
        const char* station = kStations[static_cast<std::size_t>(n % kStations.size())];
        texts.append(envelope("KITCHEN_ORDER_BUMPED", bj::object{{"order_id", jr::toJsonValue(ticketId(n))},
                                                                 {"status", "ready"},
                                                                 {"station", station},
                                                                 {"order_status", "preparing"},
                                                                 {"order", ticket(n, base, 2)}}));
    }
    return texts;
}

struct Figures {
    double perSecond = 0;
    double microseconds = 0;
};

// pick maps the envelope number to an index into texts and must stay within the list. It is a
// template parameter, so the call can be inlined in the timed loop.
template <typename Pick>
Figures measure(VeltaSatelliteClientTestPeer& peer, const QList<QString>& texts, int count, Pick pick) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            peer.handleWsMessage(texts.at(pick(i)));
            // Drains after envelopes 64, 128 and so on, so posted deliveries do not pile up over
            // the whole run.
            if (i % kDrainEvery == kDrainEvery - 1) {
                QCoreApplication::sendPostedEvents();
            }
        }
        // Delivers the remainder before the clock is read: with 60000 envelopes, the last 32 come
        // after the final full batch of 64.
        QCoreApplication::sendPostedEvents();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    // A best run of 1.5 s over 60000 envelopes gives 40000 per second and 25 us each.
    return {count / best, best * 1e6 / count};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and becomes 1, which keeps the divisions by count
    // valid.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60000;

    testing::FakePlatform fake = testing::makeFakePlatformServices();
    const QDateTime base = QDateTime::currentDateTime().addSecs(-3600);
    // The production clock: "now" is read once per applied event.
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);

    // Both counters run over all 15 timed runs, so the printed totals are not per run.
    long notifications = 0;
    long published = 0;
    QObject::connect(&client, &VeltaSatelliteClient::changed, [&notifications] { ++notifications; });
    QObject::connect(&client, &VeltaSatelliteClient::newKitchenOrder,
                     [&published](const KitchenOrder&) { ++published; });
    QObject::connect(&client, &VeltaSatelliteClient::orderReady,
                     [&published](const KitchenOrder&) { ++published; });

    bj::array stored;
    for (int n = 0; n < kStoredTickets; ++n) {
        stored.push_back(ticket(n, base, 0));
    }
    peer.applySnapshot(bj::object{{"kitchen_orders", std::move(stored)}});

    const QList<QString> texts = envelopes(base);
    qsizetype bytes = 0;
    for (const QString& text : texts) {
        // Counted in UTF-8 because QString sizes are UTF-16 units: the "ô" of "Entrecôte" is one
        // unit but two bytes.
        bytes += text.toUtf8().size();
    }
    const int kinds = static_cast<int>(texts.size());

    const Figures mixed = measure(peer, texts, count, [kinds](int i) { return i % kinds; });
    // With 600 texts the index stays even after wrapping: i = 300 gives 600 % 600 = 0, the first
    // NEW again.
    const Figures fresh = measure(peer, texts, count, [kinds](int i) { return (2 * i) % kinds; });
    const Figures bumped = measure(peer, texts, count, [kinds](int i) { return (2 * i + 1) % kinds; });

    std::printf(
        "tickets stored: %lld, envelope size: %lld bytes on average, %d envelopes per run, best of %d\n",
        static_cast<long long>(client.kitchenOrders().size()), static_cast<long long>(bytes / kinds), count,
        kRuns);
    std::printf("KITCHEN_ORDER_NEW:    %9.0f envelopes/s  (%.2f us each)\n", fresh.perSecond,
                fresh.microseconds);
    std::printf("KITCHEN_ORDER_BUMPED: %9.0f envelopes/s  (%.2f us each)\n", bumped.perSecond,
                bumped.microseconds);
    std::printf("both, alternating:    %9.0f envelopes/s  (%.2f us each)\n", mixed.perSecond,
                mixed.microseconds);
    std::printf("(%ld notifications, %ld stream deliveries)\n", notifications, published);
    // The envelopes reuse stored ids, so a count other than 300 means tickets were added or lost,
    // and the exit code reports it.
    return client.kitchenOrders().size() == kStoredTickets ? 0 : 1;
}
