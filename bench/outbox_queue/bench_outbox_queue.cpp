// Times what the UI thread spends on one bump while the register is away and the outbox already holds
// about 5,000 writes: the write built, checked against the waiting ones, stored durably (journal append
// and sync to disk) and the client notified. The same is timed with the queue kept in the ini
// preferences (every change rewrites the whole queue) for comparison.
//
// Usage: bench_outbox_queue [folder on the disk to measure]   (default: a folder below the current one;
// /tmp may be a RAM disk, which would hide the cost of the sync)

#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace velta;
namespace bj = boost::json;

namespace {

constexpr int kMeasured = 200;
constexpr int kPrefilled = kOfflineOutboxCapacity - kMeasured;

class FolderAt : public AppFolders {
public:
    explicit FolderAt(QString dir)
        : _dir(std::move(dir)) {}
    QString applicationSupportDir() const override { return _dir; }
    QString configDir() const override { return _dir; }
    QString temporaryDir() const override { return _dir; }
    QString documentsDir() const override { return _dir; }

private:
    QString _dir;
};

OfflineOutboxRecord record(int n) {
    OfflineOutboxRecord r;
    r.idempotencyKey = QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    r.path = QStringLiteral("/api/kds/orders/ko-%1/bump").arg(n);
    r.body = bj::object{{"order_id", "ko-" + std::to_string(n)},
                        {"status", "ready"},
                        {"station", "chaud"},
                        {"device_id", "3f2a9c1e-7b44-4d0a-9a51-0c2e5d8f6b13"},
                        {"idempotency_key", r.idempotencyKey.toStdString()}};
    r.createdAt = QStringLiteral("2024-03-14T12:30:05.250");
    return r;
}

// Median and worst of `kMeasured` bumps, in milliseconds.
std::pair<double, double> measure(const QString& dir, bool journal) {
    PlatformServices services;
    services.preferences = createIniPreferencesStore(dir + QStringLiteral("/velta_kds.ini"));
    services.credentials = std::make_shared<testing::FakeCredentialStore>();
    if (journal) {
        services.folders = std::make_shared<FolderAt>(dir);
    }
    VeltaSatelliteClient client(services);
    VeltaSatelliteClientTestPeer peer(client);
    for (int n = 0; n < kPrefilled; ++n) {
        peer.offlineOutbox().append(record(n));
    }
    QCoro::waitFor(peer.persistOfflineOutbox());

    std::vector<double> times;
    for (int i = 0; i < kMeasured; ++i) {
        QElapsedTimer timer;
        timer.start();
        // No register is known: the bump is queued and the task ends without waiting for anything.
        QCoro::Task<bool> bump =
            client.bumpKitchenOrder(QStringLiteral("ko-t%1").arg(i), KitchenStatus::ready);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (QCoro::waitFor(std::move(bump))) {
            std::fprintf(stderr, "unexpected: a bump was accepted\n");
        }
    }
    client.dispose();
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    for (const bool journal : {true, false}) {
        QTemporaryDir dir(base + QStringLiteral("/bench_outbox_XXXXXX"));
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot make a folder below %s\n", qPrintable(base));
            return 1;
        }
        const auto [median, worst] = measure(dir.path(), journal);
        std::printf("%s: one bump queued with %d-%d writes waiting: median %.3f ms, worst %.3f ms\n",
                    journal ? "journal" : "ini preferences", kPrefilled, kPrefilled + kMeasured - 1, median,
                    worst);
    }
    return 0;
}
