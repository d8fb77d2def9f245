// What the service history costs the UI thread, and how long the 7-day figures take.
//
// Recording: 10,000 tickets pass through a client-like list (a new ticket, then one ticket moved to
// preparing, one to ready and one served, each a separate change notification, the list copied and one
// ticket replaced as the client does; finished tickets trimmed 200 at a time, like a snapshot). Timed:
// the recorder's look at each change, and its once-a-second hand-over of the changed rows to the writer
// (whose SQLite work runs on its own thread, timed apart).
// Figures: 100,000 rows over 7 days read back from SQLite (writer thread), then the figures for all
// stations and for one, best and median of several runs.
//
// Usage: bench_service_stats [tickets] [rows]   (default 10000 100000)

#include "stats/service_figures.h"
#include "stats/service_history_store.h"
#include "stats/service_history_writer.h"
#include "stats/service_recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace velta;

namespace {

const std::array<KitchenStation, 6> kStations{KitchenStation::hotKitchen,  KitchenStation::grill,
                                              KitchenStation::pizza,       KitchenStation::bar,
                                              KitchenStation::coldKitchen, KitchenStation::dessert};

KitchenOrder makeTicket(int n, const QDateTime& created) {
    KitchenOrder order;
    order.id = QStringLiteral("ticket-%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0'));
    order.orderNumber = QStringLiteral("#%1").arg(n % 100);
    order.tableName = QStringLiteral("T%1").arg(n % 30);
    order.createdAt = created;
    for (int i = 0; i < 6; ++i) {
        KitchenOrderItem item;
        item.id = QStringLiteral("%1-%2").arg(n).arg(i);
        item.productLabel = QStringLiteral("Plat %1").arg(i);
        item.station = kStations.at(static_cast<std::size_t>((n + i / 3) % 6)); // two stations a ticket
        order.items.append(item);
    }
    return order;
}

KitchenOrder withStatus(const KitchenOrder& order, KitchenStatus status) {
    QList<KitchenOrderItem> items = order.items;
    for (KitchenOrderItem& item : items) {
        item.status = status;
    }
    return order.copyWith(status, items);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void benchRecording(int tickets, const QString& folder) {
    ServiceHistoryWriter::Settings settings;
    settings.path = folder + QStringLiteral("/record.sqlite");
    ServiceHistoryWriter writer(settings, [] { return QDateTime::currentDateTime(); });
    ServiceRecorder recorder(nullptr, &writer);

    QDateTime now(QDate(2026, 12, 21), QTime(11, 0));
    QList<KitchenOrder> list;
    QHash<int, qsizetype> position; // ticket number -> index in the list
    qsizetype offset = 0;           // tickets trimmed from the front so far
    std::vector<double> observeNs;
    observeNs.reserve(static_cast<std::size_t>(tickets) * 4);
    double flushNs = 0;
    int flushes = 0;
    int changes = 0;
    std::size_t peakList = 0;
    QElapsedTimer timer;

    // The list the change replaced. The recorder keeps the last list it saw and lets it go at the next
    // one; without the recorder the client itself would free it when replacing it, so freeing it is the
    // client's cost either way and happens outside the timed look.
    QList<KitchenOrder> replaced;
    auto observe = [&](const QList<KitchenOrder>& orders) {
        timer.start();
        recorder.observe(orders, now, 8, 15);
        observeNs.push_back(double(timer.nsecsElapsed()));
        replaced = QList<KitchenOrder>();
        ++changes;
        if (changes % 4 == 0) { // a busy second: four changes
            timer.start();
            recorder.flush(now);
            flushNs += double(timer.nsecsElapsed());
            ++flushes;
        }
    };
    auto move = [&](int n, KitchenStatus status) {
        if (n < 0) {
            return;
        }
        const qsizetype at = position.value(n) - offset;
        QList<KitchenOrder> next = list;
        next[at] = withStatus(next.at(at), status);
        replaced = list;
        list = next;
        observe(list);
    };

    QElapsedTimer wall;
    wall.start();
    for (int n = 0; n < tickets + 15; ++n) {
        now = now.addSecs(4);
        if (n < tickets) {
            QList<KitchenOrder> next = list;
            next.append(makeTicket(n, now));
            position.insert(n, offset + next.size() - 1);
            replaced = list;
            list = next;
            observe(list);
        }
        if (n - 5 < tickets) {
            move(n - 5, KitchenStatus::preparing);
        }
        if (n - 10 < tickets) {
            move(n - 10, KitchenStatus::ready);
        }
        if (n - 15 < tickets) {
            move(n - 15, KitchenStatus::served);
        }
        peakList = std::max(peakList, static_cast<std::size_t>(list.size()));
        if (list.size() >= 1000) {
            // A snapshot that no longer holds the 200 oldest (served) tickets.
            QList<KitchenOrder> next = list.mid(200);
            offset += 200;
            replaced = list;
            list = next;
            observe(list);
        }
    }
    const double uiMs = double(wall.elapsed());
    timer.start();
    writer.waitForIdle();
    const double drainMs = double(timer.nsecsElapsed()) / 1e6;

    std::vector<double> sorted = observeNs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : observeNs) {
        sum += v;
    }
    const double meanUs = sum / double(observeNs.size()) / 1000;
    const double flushPerChangeUs = flushNs / double(changes) / 1000;
    std::printf("recording: %d tickets, %d status changes, list up to %zu tickets\n", tickets, changes,
                peakList);
    std::printf("  observe per change: mean %.2f us, median %.2f us, p99 %.2f us, max %.1f us\n", meanUs,
                sorted[sorted.size() / 2] / 1000, sorted[sorted.size() * 99 / 100] / 1000,
                sorted.back() / 1000);
    std::printf("  hand-over to the writer: %.2f us per change (%d batches, %.1f us each)\n",
                flushPerChangeUs, flushes, flushNs / flushes / 1000);
    std::printf("  UI thread per change, all in: %.2f us (target < 50 us)\n", meanUs + flushPerChangeUs);
    std::printf("  (loop %.0f ms incl. building the lists; writer thread still busy %.0f ms after)\n", uiMs,
                drainMs);
}

ServiceRecords weekOfRows(int count, const QDate& today) {
    QRandomGenerator random(7);
    const QStringList codes = {QStringLiteral("chaud"), QStringLiteral("grill"), QStringLiteral("pizza"),
                               QStringLiteral("bar"),   QStringLiteral("froid"), QStringLiteral("dessert")};
    ServiceRecords rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int ticket = i / 2; // two stations a ticket
        const QDate day = today.addDays(-(ticket % 7));
        const QDateTime seen =
            QDateTime(day, QTime(11, 0)).addSecs((ticket * 7919) % (11 * 3600) + i % 2 * 20);
        ServiceRecord r;
        r.ticketId = QStringLiteral("t%1").arg(ticket);
        r.station = codes.at((ticket + i % 2) % codes.size());
        r.serviceDay = day.toString(Qt::ISODate);
        r.orderNumber = QStringLiteral("#%1").arg(ticket % 100);
        r.firstSeen = seen;
        r.createdAt = seen;
        const int seconds = 120 + static_cast<int>(random.bounded(900));
        if (random.bounded(50) == 0) {
            r.cancelledAt = seen.addSecs(60);
        } else {
            r.readyAt = seen.addSecs(seconds);
            r.servedAt = seen.addSecs(seconds + 90);
        }
        r.pastWarning = seconds >= 480;
        r.pastUrgent = seconds > 960;
        rows.append(r);
    }
    return rows;
}

void benchFigures(int count, const QString& folder) {
    const QDate today(2026, 12, 21);
    const QString path = folder + QStringLiteral("/week.sqlite");
    {
        ServiceHistoryStore store;
        store.open(path);
        store.write(weekOfRows(count, today));
    }
    ServiceHistoryWriter::Settings settings;
    settings.path = path;
    settings.retentionDays = 3650;
    ServiceHistoryWriter writer(settings, [] { return QDateTime::currentDateTime(); });
    writer.waitForIdle();

    const QDateTime from = today.addDays(-6).startOfDay();
    const QDateTime to = today.addDays(1).startOfDay();
    ServiceRecords rows;
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    QObject receiver;
    writer.load(from, to, &receiver, [&](std::optional<ServiceRecords> loaded) {
        rows = loaded.value_or(ServiceRecords{});
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;

    auto run = [&](const QString& station) {
        ServiceFiguresQuery query;
        query.from = from;
        query.to = to;
        query.station = station;
        query.slowestFrom = today.startOfDay();
        std::vector<double> ms;
        ServiceFigures figures;
        for (int i = 0; i < 15; ++i) {
            timer.start();
            figures = computeServiceFigures(rows, query);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf(
            "  station %-6s: best %.1f ms, median %.1f ms  (%d done, median %.0f s, p90 %.0f s, %d late, "
            "%zu buckets)\n",
            qPrintable(station), *std::min_element(ms.begin(), ms.end()), median(ms), figures.ticketsDone,
            figures.medianToReadySeconds.value_or(0), figures.p90ToReadySeconds.value_or(0),
            figures.lateCount, static_cast<std::size_t>(figures.buckets.size()));
    };
    std::printf("7-day figures over %lld rows (read from SQLite on the writer thread in %.0f ms):\n",
                static_cast<long long>(rows.size()), loadMs);
    run(QStringLiteral("all"));
    run(QStringLiteral("grill"));
    std::printf("  (target < 50 ms)\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int tickets = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    benchRecording(tickets, dir.path());
    benchFigures(rows, dir.path());
    return 0;
}
