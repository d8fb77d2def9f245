// Times what the board's rules cost on one rebuild of a busy service: 500 active tickets of 8 lines
// spread over every station. One rebuild = the station counts of the seven tabs, then for the "all"
// station the sorted ticket list, per ticket its lines, course sections and urgency, and the all-day
// sums. The board rebuilds every second, so this must stay well under a millisecond.
//
// Usage: bench_board_rules [rebuilds]   (default 2000)

#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "rules/kds_urgency.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace velta;

namespace {

constexpr int kTickets = 500;
constexpr int kLinesPerTicket = 8;

constexpr std::array<KitchenStation, 6> kStations{KitchenStation::hotKitchen,  KitchenStation::grill,
                                                  KitchenStation::pizza,       KitchenStation::bar,
                                                  KitchenStation::coldKitchen, KitchenStation::dessert};
constexpr std::array<CourseType, 5> kCourses{CourseType::drinks, CourseType::starter, CourseType::main,
                                             CourseType::side, CourseType::dessert};
constexpr std::array<KitchenStatus, 4> kLineStatuses{KitchenStatus::pending, KitchenStatus::preparing,
                                                     KitchenStatus::held, KitchenStatus::ready};

QList<QString> dishNames() {
    QList<QString> names;
    const char* base[] = {"Entrecôte",    "Frites",        "Burger",     "Salade César", "Tiramisu",
                          "Mojito",       "Pizza Reine",   "Margherita", "Soupe",        "Crème brûlée",
                          "Côte de bœuf", "Eau gazeuse",   "Café",       "Tartare",      "Risotto",
                          "Carpaccio",    "Glace vanille", "Limonade",   "Poulet rôti",  "Gratin"};
    for (const char* name : base) {
        names.append(QString::fromUtf8(name));
        names.append(QString::fromUtf8(name).toUpper()); // the register does not always agree on case
    }
    return names;
}

QList<KitchenOrder> busyService(const QDateTime& now) {
    const QList<QString> names = dishNames();
    QList<KitchenOrder> orders;
    orders.reserve(kTickets);
    for (int t = 0; t < kTickets; ++t) {
        KitchenOrder order;
        order.id = QStringLiteral("ko-%1").arg(t);
        order.orderNumber = QStringLiteral("#%1").arg(t + 1);
        order.tableName = QStringLiteral("T%1").arg(t % 40);
        order.createdAt = now.addSecs(-((t * 37) % 1500)); // up to 25 minutes old, not in order
        order.status = t % 17 == 0 ? KitchenStatus::held : KitchenStatus::pending;
        order.isVoidNotice = t % 50 == 0;
        for (int l = 0; l < kLinesPerTicket; ++l) {
            KitchenOrderItem item;
            item.id = QStringLiteral("%1-%2").arg(order.id).arg(l);
            item.productLabel = names[(t * 7 + l * 3) % names.size()];
            item.quantity = 1 + (l % 3);
            item.station = kStations[static_cast<std::size_t>((t + l) % 6)];
            item.course = kCourses[static_cast<std::size_t>((t * 3 + l) % 5)];
            item.status = kLineStatuses[static_cast<std::size_t>((t + l * 5) % 4)];
            order.items.append(item);
        }
        orders.append(order);
    }
    return orders;
}

// One rebuild; returns a figure depending on every result so that nothing is optimised away.
qint64 rebuild(const QList<KitchenOrder>& active, const QDateTime& now) {
    qint64 sink = 0;
    for (const KdsStationTab& tab : KdsStationTab::tabs()) {
        sink += std::count_if(active.cbegin(), active.cend(), [&tab](const KitchenOrder& order) {
            return KdsBoardLogic::orderMatchesStation(order, tab.station);
        });
    }
    const QList<KitchenOrder> shown = KdsBoardLogic::filterOrdersForStation(active, KitchenStation::all);
    for (const KitchenOrder& order : shown) {
        const QList<KitchenOrderItem> lines =
            KdsBoardLogic::filterItemsForStation(order, KitchenStation::all);
        sink += KdsBoardLogic::groupItemsByCourse(lines).size();
        sink += static_cast<qint64>(resolveKdsUrgency(order, now, 15, 8));
    }
    sink += KdsBoardLogic::aggregateAllDayProduction(shown, KitchenStation::all).size();
    return sink;
}

} // namespace

int main(int argc, char** argv) {
    const int rebuilds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const QDateTime now(QDate(2024, 3, 15), QTime(20, 30));
    const QList<KitchenOrder> active = busyService(now);

    qint64 sink = 0;
    for (int i = 0; i < 50; ++i) { // warm caches and allocator
        sink += rebuild(active, now);
    }
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(rebuilds));
    for (int i = 0; i < rebuilds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sink += rebuild(active, now);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    std::printf("board rules, one rebuild of %d tickets x %d lines (%d rebuilds): median %.1f us, "
                "best %.1f us, p99 %.1f us (target < 1000 us) [check %lld]\n",
                kTickets, kLinesPerTicket, rebuilds, median, micros.front(), p99,
                static_cast<long long>(sink % 1000));
    return 0;
}
