// bench_board_tick [ticks]: the cost of one clock tick of the board with 200 active tickets on "all",
// measured in process CPU time: the recompute and card list update, then the frame the tick causes,
// rendered by the software renderer in an offscreen 1280x720 window. Also prints the resident memory.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software bench_board_tick 300
// (--no-void-notices leaves out the pulsing cancellation notices, which redraw on every frame.)

#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "board_service.h"
#include "memory_platform.h"
#include "mesh_client/velta_satellite_client.h"
#include "screens/board/kds_board_screen.h"
#include "screens/board/kds_ticket_card_list_model.h"
#include "support/satellite_client_peer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickView>
#include <QTextStream>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using velta::KitchenOrder;
using velta::KitchenOrderItem;
using velta::KitchenStation;
using velta::KitchenStatus;

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

// "VmRSS" or "VmHWM" of this process, in MB.
double memoryMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts.at(1).toDouble() / 1024.0 : -1;
        }
    }
    return -1;
}

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    double median = 0;
    double p95 = 0;
    double mean = 0;
};

Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    Figures f;
    if (samples.empty()) {
        return f;
    }
    f.median = samples.at(samples.size() / 2);
    f.p95 = samples.at(std::min(samples.size() - 1, samples.size() * 95 / 100));
    double sum = 0;
    for (double s : samples) {
        sum += s;
    }
    f.mean = sum / static_cast<double>(samples.size());
    return f;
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
    velta::prepareVeltaApplication();
    const QStringList args = QCoreApplication::arguments();
    const int ticks = args.size() > 1 ? std::max(10, args.at(1).toInt()) : 200;
    // Void notices pulse without end; without them the frames come from the tick alone.
    const bool withVoidNotices = !args.contains(QStringLiteral("--no-void-notices"));
    QTextStream out(stdout);

    QDateTime now(QDate(2024, 3, 15), QTime(20, 30, 0));
    auto view = std::make_unique<QQuickView>();
    view->setGeometry(10, 10, 1280, 720);
    velta::VeltaKdsApp::Timings timings;
    // The bench drives the clock itself, one tick per measured frame.
    timings.board.clockInterval = std::chrono::hours(24);
    velta::VeltaKdsApp* app =
        velta::startVeltaKds(view.get(), velta::screenshots::makeMemoryPlatform(), timings);
    if (app == nullptr) {
        out << "the root did not start" << Qt::endl;
        return 1;
    }
    velta::VeltaSatelliteClient* client = app->client();
    client->setClock([&now] { return now; });
    velta::VeltaSatelliteClientTestPeer peer(*client);
    peer.kitchenOrders() = velta::bench::service(now, withVoidNotices);
    peer.notify();
    view->show();
    client->setConnectionState(velta::SatelliteConnectionState::connected);
    QElapsedTimer settle;
    settle.start();
    while (app->board() == nullptr && settle.elapsed() < 5000) {
        pump(10);
    }
    pump(1500);
    velta::KdsBoardScreen* board = app->board();
    if (board == nullptr || board->visibleCount() != 200) {
        out << "the board does not show the 200 tickets" << Qt::endl;
        return 1;
    }
    const double rssLoaded = memoryMb("VmRSS");

    int frames = 0;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&frames] { ++frames; });

    std::vector<double> tickMs;
    std::vector<double> frameMs;
    std::vector<double> totalMs;
    int missedFrames = 0;
    for (int i = 0; i < ticks; ++i) {
        now = now.addSecs(1);
        const int framesBefore = frames;
        const double start = processCpuMs();
        board->tick();
        const double afterTick = processCpuMs();
        // Sleeps in the event loop until the frame is out: waiting costs no CPU.
        if (frames == framesBefore) {
            QEventLoop loop;
            QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double end = processCpuMs();
        if (frames == framesBefore) {
            ++missedFrames;
            continue;
        }
        tickMs.push_back(afterTick - start);
        frameMs.push_back(end - afterTick);
        totalMs.push_back(end - start);
        // A kitchen display ticks once a second; let the loop go idle between ticks.
        pump(5);
    }

    const Figures tick = summarise(tickMs);
    const Figures frame = summarise(frameMs);
    const Figures total = summarise(totalMs);
    out << "tickets on the board: " << board->visibleCount() << ", cards: " << board->cards()->rowCount()
        << ", ticks measured: " << totalMs.size() << " (no frame: " << missedFrames << ")" << Qt::endl;
    out << Qt::fixed << qSetRealNumberPrecision(3);
    out << "recompute + card list update: median " << tick.median << " ms, p95 " << tick.p95 << " ms CPU"
        << Qt::endl;
    out << "rendered frame:               median " << frame.median << " ms, p95 " << frame.p95 << " ms CPU"
        << Qt::endl;
    out << "one tick in all:              median " << total.median << " ms, p95 " << total.p95 << " ms, mean "
        << total.mean << " ms CPU" << Qt::endl;
    out << qSetRealNumberPrecision(1) << "resident memory: " << memoryMb("VmRSS") << " MB now, " << rssLoaded
        << " MB once loaded, peak " << memoryMb("VmHWM") << " MB" << Qt::endl;
    app->dispose();
    return 0;
}
