// bench_board_rush [--tickets N] [--rush-seconds S] [--after-seconds S] [--idle-seconds S] [--width W]
//                  [--height H] [--samples K]
//
// The board under a service rush, in one process, rendered offscreen on the software backend in a
// 1920x1080 window (the real root, the real board, the client fed through its own message dispatch):
//   start      from the root's creation (the window exists, no QML loaded yet) to the first frame with
//              every ticket on the board, and to the first frame where every card that lies in the
//              viewport has been built and laid out (wall clock); the cards further down follow later
//   idle       CPU share of a core over a quiet period, the 1 s clock running; then with 20 pulsing
//              cancellation notices on the board
//   new ticket one "KITCHEN_ORDER_NEW" envelope handled to the frame that shows its card, median / p95
//   rush       50 envelopes a second (a new ticket, then the bump of an old one, in turn): CPU share,
//              event-to-frame p50 / p99 of the new tickets, and how long the board takes to show the
//              last one once the envelopes stop (the backlog)
//   memory     resident memory idle, at the end of the rush, and some seconds after it
//
// Run: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software bench_board_rush --tickets 200
// Process CPU time is what the load of other processes does not distort; note `uptime` beside the run.

#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "board_service.h"
#include "memory_platform.h"
#include "mesh_client/velta_satellite_client.h"
#include "screens/board/kds_board_screen.h"
#include "screens/board/kds_ticket_card_list_model.h"
#include "support/satellite_client_peer.h"

#include <boost/json.hpp>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickView>
#include <QTimer>

#include <time.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

using velta::KitchenOrder;
namespace bj = boost::json;

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS")) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts.at(1).toDouble() / 1024.0 : -1;
        }
    }
    return -1;
}

// What the allocator holds: in live blocks, and free but kept (which the system cannot take back
// while a live block shares its page). Empty where the allocator does not tell.
QString heapText() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return QStringLiteral(" (heap: %1 MB in use, %2 MB free in it)")
        .arg(static_cast<double>(info.uordblks) / 1048576.0, 0, 'f', 1)
        .arg(static_cast<double>(info.fordblks) / 1048576.0, 0, 'f', 1);
#else
    return {};
#endif
}

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until `done` holds (checked after every frame and every 5 ms) or `limitMs` passes.
bool waitFor(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) {
            return false;
        }
        pump(1);
    }
    return true;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) {
        return -1;
    }
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples.at(std::min(at, samples.size() - 1));
}

QString envelope(const char* event, const bj::object& payload) {
    bj::object message;
    message["event"] = event;
    message["payload"] = payload;
    return QString::fromStdString(bj::serialize(message));
}

class Rig {
public:
    Rig(int tickets, int width, int height)
        : _now(QDate(2024, 3, 15), QTime(20, 30, 0)) {
        _view = std::make_unique<QQuickView>();
        _view->setGeometry(10, 10, width, height);
        QObject::connect(_view.get(), &QQuickWindow::frameSwapped, _view.get(), [this] { _onFrame(); });
        _started.start();
        _app = velta::startVeltaKds(_view.get(), velta::screenshots::makeMemoryPlatform());
        if (_app == nullptr) {
            return;
        }
        client()->setClock([this] { return _now.addMSecs(_started.elapsed()); });
        velta::VeltaSatelliteClientTestPeer peer(*client());
        peer.kitchenOrders() = velta::bench::service(_now, false, tickets);
        peer.notify();
        for (const KitchenOrder& order : client()->activeKitchenOrders()) {
            _activeIds.push_back(order.id);
        }
        _view->show();
        client()->setConnectionState(velta::SatelliteConnectionState::connected);
    }
    ~Rig() {
        if (_app != nullptr) {
            _app->dispose();
        }
    }

    bool started() const { return _app != nullptr; }
    velta::VeltaSatelliteClient* client() const { return _app->client(); }
    velta::KdsBoardScreen* board() const { return _app->board(); }
    QDateTime now() const { return _now.addMSecs(_started.elapsed()); }
    qint64 sinceStartMs() const { return _started.elapsed(); }

    // Wall milliseconds since start of the first frame swapped once each condition held, in turn (a
    // later one is looked for from the frame where the one before it held); -1 for those never met.
    std::vector<double> firstFramesAfter(const std::vector<std::function<bool()>>& ready, int limitMs) {
        std::vector<double> at(ready.size(), -1);
        std::size_t next = 0;
        _afterFrame = [&] {
            while (next < ready.size() && ready.at(next)()) {
                at[next++] = static_cast<double>(_started.nsecsElapsed()) / 1e6;
            }
        };
        waitFor([&] { return next == ready.size(); }, limitMs);
        _afterFrame = nullptr;
        return at;
    }

    // Dispatches a new ticket's envelope; its card's first frame is recorded in `latencies`.
    void sendNewTicket(int serial) {
        KitchenOrder order = velta::bench::service(now(), false, 1).constFirst();
        order.id = QStringLiteral("rush%1").arg(serial);
        order.orderNumber = QStringLiteral("R%1").arg(serial);
        order.createdAt = now();
        const QString message = envelope("KITCHEN_ORDER_NEW", order.toMap());
        _pending.push_back({order.id, static_cast<double>(_started.nsecsElapsed()) / 1e6});
        _activeIds.push_back(order.id);
        velta::VeltaSatelliteClientTestPeer(*client()).handleWsMessage(message);
    }

    // Serves the oldest active ticket, so that the board keeps its size through a rush. The rig keeps
    // its own queue of what it put on the board: asking the client for its sorted tickets on every
    // envelope would add the sort of the whole board to the figures.
    void serveOldest() {
        if (_activeIds.empty()) {
            return;
        }
        bj::object payload;
        payload["order_id"] = _activeIds.front().toStdString();
        _activeIds.pop_front();
        payload["status"] = "served";
        velta::VeltaSatelliteClientTestPeer(*client()).handleWsMessage(
            envelope("KITCHEN_ORDER_BUMPED", payload));
    }

    std::vector<double> takeLatencies() { return std::exchange(_latencies, {}); }
    bool allShown() const { return _pending.empty(); }
    double lastShownAtMs() const { return _lastShownAtMs; }
    int frameCount() const { return _frames; }

private:
    struct Pending {
        QString id;
        double sentAtMs;
    };

    void _onFrame() {
        ++_frames;
        const double at = static_cast<double>(_started.nsecsElapsed()) / 1e6;
        if (board() != nullptr) {
            std::erase_if(_pending, [&](const Pending& p) {
                if (board()->cards()->rowOf(p.id) < 0) {
                    return false;
                }
                _latencies.push_back(at - p.sentAtMs);
                _lastShownAtMs = at;
                return true;
            });
        }
        if (_afterFrame) {
            _afterFrame();
        }
    }

    QDateTime _now;
    QElapsedTimer _started;
    std::unique_ptr<QQuickView> _view;
    velta::VeltaKdsApp* _app = nullptr;
    std::function<void()> _afterFrame;
    std::vector<Pending> _pending;
    std::deque<QString> _activeIds; // oldest first
    std::vector<double> _latencies;
    double _lastShownAtMs = 0;
    int _frames = 0;
};

// CPU share of one core over `seconds` of the running loop.
double cpuShare(int seconds) {
    const double cpu = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    pump(seconds * 1000);
    return 100.0 * (processCpuMs() - cpu) / static_cast<double>(wall.elapsed());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    auto option = [&](const char* name, const char* fallback) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"),
                             QString::fromLatin1(fallback));
        parser.addOption(o);
        return o;
    };
    const auto ticketsOption = option("tickets", "200");
    const auto rushOption = option("rush-seconds", "60");
    const auto afterOption = option("after-seconds", "30");
    const auto idleOption = option("idle-seconds", "10");
    const auto widthOption = option("width", "1920");
    const auto heightOption = option("height", "1080");
    const auto samplesOption = option("samples", "40");
    parser.process(application);
    const int tickets = std::max(1, parser.value(ticketsOption).toInt());
    const int rushSeconds = std::max(0, parser.value(rushOption).toInt());
    const int afterSeconds = std::max(0, parser.value(afterOption).toInt());
    const int idleSeconds = std::max(1, parser.value(idleOption).toInt());
    const int samples = std::max(1, parser.value(samplesOption).toInt());

    velta::prepareVeltaApplication();
    Rig rig(tickets, parser.value(widthOption).toInt(), parser.value(heightOption).toInt());
    if (!rig.started()) {
        std::printf("the root did not start\n");
        return 1;
    }
    std::printf("board rush, %d tickets on \"all\", %s, backend %s\n", tickets,
                qPrintable(QGuiApplication::platformName()), qgetenv("QT_QUICK_BACKEND").constData());

    // Start: the first frame once the board holds every ticket, and the first once the cards in the
    // viewport are built.
    const std::vector<double> startMs = rig.firstFramesAfter(
        {[&] { return rig.board() != nullptr && rig.board()->visibleCount() == tickets; },
         [&] { return rig.board()->cards()->viewportDrawn(); }},
        30000);
    if (startMs.at(0) < 0) {
        std::printf("the board never showed the %d tickets\n", tickets);
        return 1;
    }
    std::printf("start: root created to the first frame with the tickets: %.1f ms, with the viewport's cards "
                "drawn: %.1f ms\n",
                startMs.at(0), startMs.at(1));
    pump(2000);

    const double idleCpu = cpuShare(idleSeconds);
    const double idleRss = residentMb();
    const QString idleHeap = heapText();
    std::printf("idle: %.2f %% of a core over %d s, resident %.1f MB\n", idleCpu, idleSeconds, idleRss);

    // One new ticket at a time, each once the previous one is drawn and the loop went quiet again.
    int serial = 0;
    for (int i = 0; i < samples; ++i) {
        rig.sendNewTicket(++serial);
        waitFor([&] { return rig.allShown(); }, 5000);
        rig.serveOldest();
        pump(120);
    }
    const std::vector<double> single = rig.takeLatencies();
    std::printf("new ticket to frame: median %.1f ms, p95 %.1f ms (%zu of %d drawn)\n",
                percentile(single, 0.5), percentile(single, 0.95), single.size(), samples);

    if (rushSeconds > 0) {
        // 50 envelopes a second, a new ticket and a bump in turn. The timer only wakes the sender: it
        // sends what is due by the wall clock, so that a board which holds the loop up gets the full
        // rate all the same (a late timer alone would quietly lower it).
        QTimer rush;
        int sent = 0;
        QElapsedTimer wall;
        rush.setInterval(20);
        rush.setTimerType(Qt::PreciseTimer);
        QObject::connect(&rush, &QTimer::timeout, [&] {
            const qint64 due = std::min<qint64>(wall.elapsed() / 20, qint64(rushSeconds) * 50);
            while (sent < due) {
                if (sent++ % 2 == 0) {
                    rig.sendNewTicket(++serial);
                } else {
                    rig.serveOldest();
                }
            }
        });
        const double cpu = processCpuMs();
        const int rebuildsBefore = rig.board()->rebuildCount();
        const int framesBefore = rig.frameCount();
        wall.start();
        rush.start();
        pump(rushSeconds * 1000);
        rush.stop();
        const double rushCpu = 100.0 * (processCpuMs() - cpu) / static_cast<double>(wall.elapsed());
        const double stoppedAt = static_cast<double>(rig.sinceStartMs());
        const double rushRss = residentMb();
        const int rebuilds = rig.board()->rebuildCount() - rebuildsBefore;
        const int frames = rig.frameCount() - framesBefore;
        waitFor([&] { return rig.allShown(); }, 120000);
        const double backlog = std::max(0.0, rig.lastShownAtMs() - stoppedAt);
        const std::vector<double> lags = rig.takeLatencies();
        std::printf("rush: %d envelopes in %d s: %.1f %% of a core, event to frame p50 %.1f ms, p99 %.1f ms, "
                    "last ticket drawn %.1f ms after the envelopes stopped\n",
                    sent, rushSeconds, rushCpu, percentile(lags, 0.5), percentile(lags, 0.99), backlog);
        // Changes are gathered: at most one rebuild per frame whatever the message rate.
        std::printf("rush: %d rebuilds and %d frames for %d envelopes\n", rebuilds, frames, sent);
        pump(afterSeconds * 1000);
        std::printf("memory: idle %.1f MB%s, end of rush %.1f MB, %d s after %.1f MB%s\n", idleRss,
                    qPrintable(idleHeap), rushRss, afterSeconds, residentMb(), qPrintable(heapText()));
    }

    // 20 cancellation notices pulse on the board.
    {
        velta::VeltaSatelliteClientTestPeer peer(*rig.client());
        QList<KitchenOrder> orders = peer.kitchenOrders();
        int voids = 0;
        for (KitchenOrder& order : orders) {
            if (voids < 20 && order.status != velta::KitchenStatus::served) {
                order.isVoidNotice = true;
                order.voidReason = QStringLiteral("Erreur de saisie");
                ++voids;
            }
        }
        peer.kitchenOrders() = orders;
        peer.notify();
        pump(1500);
        std::printf("idle with %d pulsing void notices: %.2f %% of a core over %d s\n", voids,
                    cpuShare(idleSeconds), idleSeconds);
    }
    return 0;
}
