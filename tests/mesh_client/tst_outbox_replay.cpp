// No write lost: queued writes survive a restart (even a killed process) and reach the master register
// later, in their order, each applied once; the replay stops, drops or hands over to the rejection
// handling by the answer.

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_canned_http_server.h"
#include "support_client.h"
#include "support_json.h"
#include "velta_master_simulator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace velta;
using velta::testing::CannedHttpServer;
using velta::testing::CannedReply;
using velta::testing::CannedRequest;
using velta::testing::FakePlatform;

namespace bj = boost::json;
namespace jr = velta::json_readers;
using velta::testing::ClientPtr;
using velta::testing::keysOf;
using velta::testing::parseObject;
using velta::testing::pointAt;
using velta::testing::startSimulator;

namespace {

// Run as a child process with this flag and an ini path, the test binary queues one bump and waits
// to be killed.
constexpr char kQueueingChildFlag[] = "--velta-queue-one-write-and-wait";

// Passed to each client as its clock, so times taken by the client do not depend on when the test
// runs.
const QDateTime kNow = QDateTime(QDate(2024, 3, 14), QTime(12, 30, 5, 250));
const QString kKey = QString::fromLatin1(kOfflineOutboxKey);

// The services are used as given, folders included, so these clients keep their queue in the
// journal. The timeout puts an end to a request that gets no answer after 5 seconds.
ClientPtr makeClient(const PlatformServices& services) {
    VeltaSatelliteClient::Timings timings;
    timings.requestTimeout = std::chrono::seconds(5);
    return ClientPtr(new VeltaSatelliteClient(services, timings, [] { return kNow; }));
}

// Builds a record as the queue holds it in memory. The key goes into the body as well, since the
// register's copy of a write carries it in both header and body.
OfflineOutboxRecord record(const QString& key, const QString& path, bj::object body) {
    OfflineOutboxRecord r;
    r.idempotencyKey = key;
    r.path = path;
    // Assigning by name overwrites a key the body already has, as when a body the simulator
    // received is queued again. It must come before the body is moved into the record.
    body["idempotency_key"] = jr::toJsonString(key);
    r.body = std::move(body);
    r.createdAt = QStringLiteral("2024-03-14T12:00:00");
    return r;
}

// Picks the POST requests under /api/kds/ in the order of arrival. Other traffic, such as the
// snapshot fetched after a delivery, would otherwise spoil the counts.
QList<sim::SimRequestRecord> writesSeenBy(const sim::VeltaMasterSimulator& simulator) {
    QList<sim::SimRequestRecord> writes;
    for (const sim::SimRequestRecord& r : simulator.requests()) {
        if (r.method == QLatin1String("POST") && r.path.startsWith(QLatin1String("/api/kds/"))) {
            writes.append(r);
        }
    }
    return writes;
}

// Returns a copy of the ticket, or nullopt when the board does not have it. Callers fall back to
// an empty KitchenOrder, so a ticket that is absent shows up as a failed comparison.
std::optional<KitchenOrder> ticket(const VeltaSatelliteClient& client, const QString& id) {
    for (const KitchenOrder& order : client.kitchenOrders()) {
        if (order.id == id) {
            return order;
        }
    }
    return std::nullopt;
}

// Application folders at a fixed place, so that a restarted display finds what a killed one stored.
class FoldersAt : public AppFolders {
public:
    explicit FoldersAt(QString dir)
        : _dir(std::move(dir)) {}
    // The same folder answers for every kind, so the journal ends up beside the ini file.
    QString applicationSupportDir() const override { return _dir; }
    QString configDir() const override { return _dir; }
    QString temporaryDir() const override { return _dir; }
    QString documentsDir() const override { return _dir; }

private:
    QString _dir;
};

// Two calls with the same folder share what is on disk, the ini file and the journal. The
// credential store object is new on each call.
PlatformServices servicesIn(const QString& dir) {
    PlatformServices services;
    services.preferences = createIniPreferencesStore(dir + QStringLiteral("/velta_kds.ini"));
    services.credentials = std::make_shared<testing::FakeCredentialStore>();
    services.folders = std::make_shared<FoldersAt>(dir);
    return services;
}

// The child: a display with its data in the folder argv[2] which bumps a ticket, says so on its output
// with the write's key, and then runs until it is killed. Without a register (argc 3) the bump is
// queued; with one (argv[3] its port) the display connects first and the bump is in flight when the
// line is printed.
int runQueueingChild(int argc, char** argv) {
    // The child needs an application object of its own for the event loop that its coroutines and
    // network requests run on.
    QCoreApplication app(argc, argv);
    VeltaSatelliteClient client(servicesIn(QString::fromLocal8Bit(argv[2])));
    QCoro::waitFor(client.init());
    // The port is read only when a fourth argument is there; with three the condition stops at
    // argc and the display stays without a register.
    if (argc == 4 && !QCoro::waitFor(client.connectToMaster(QStringLiteral("127.0.0.1"),
                                                            int(QByteArray(argv[3]).toUInt())))) {
        // The parent expects a line starting with "QUEUED ", so this text fails its check and is
        // shown as the reason.
        std::printf("UNEXPECTED\n");
        std::fflush(stdout);
        return 3;
    }
    // A QCoro task runs at once up to its first suspension. The write is therefore already in the
    // queue when this call returns, although nobody has waited for its answer.
    QCoro::Task<bool> bump =
        client.bumpKitchenOrder(QStringLiteral("KO-1001"), KitchenStatus::ready, QStringLiteral("chaud"));
    // Waiting is possible only without a register, where the bump ends with false after queueing.
    // With one, the parent holds the answer back and the wait would go on until the request timed
    // out.
    if (argc == 3 && QCoro::waitFor(std::move(bump))) {
        std::printf("UNEXPECTED\n");
        std::fflush(stdout);
        return 3;
    }
    if (client.offlineOutbox().size() != 1) {
        std::printf("UNEXPECTED\n");
        std::fflush(stdout);
        return 3;
    }
    // This line tells the parent that the write is queued and under which key. The flush matters
    // because stdout is a pipe here and would keep the line in its buffer.
    std::printf("QUEUED %s\n", client.offlineOutbox().first().idempotencyKey.toUtf8().constData());
    std::fflush(stdout);
    // The loop keeps the process, and a request in flight, alive until the parent kills it.
    return app.exec();
}

} // namespace

// QtTest stores column values as QVariant, so the enum must be a known metatype before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(velta::SatelliteConnectionState)

class TstOutboxReplay : public QObject {
    Q_OBJECT

private slots:
    void queuedWritesReplayInOrderAfterRestart();
    void replayAnswers_data();
    void replayAnswers();
    void malformedPathsAreDropped_data();
    void malformedPathsAreDropped();
    void recordsLeaveByKeyWhileTheQueueIsFull();
    void listenerMayFlushAgainOnDelivery();
    void killedDisplayReplaysAfterRestart_data();
    void killedDisplayReplaysAfterRestart();
};

// Runs a queue through its whole life: three writes made offline, a second client that loads them,
// one replay, and then the same records once more.
void TstOutboxReplay::queuedWritesReplayInOrderAfterRestart() {
    FakePlatform fake = testing::makeFakePlatformServices();
    QStringList keys;
    {
        auto offline = makeClient(fake.services);
        QCoro::waitFor(offline->init());
        // With no register to talk to, a write returns false and stays in the queue. The three
        // calls use three kinds of write, each with its own path.
        QVERIFY(!QCoro::waitFor(offline->bumpKitchenOrder(QStringLiteral("KO-1001"), KitchenStatus::ready,
                                                          QStringLiteral("chaud"))));
        QVERIFY(!QCoro::waitFor(offline->toggleKitchenItem(
            QStringLiteral("KO-1002"), QStringLiteral("KO-1002-L1"), KitchenStatus::ready)));
        QVERIFY(!QCoro::waitFor(offline->recallKitchenOrder(QStringLiteral("KO-1007"))));
        keys = keysOf(offline->offlineOutbox());
        QCOMPARE(keys.size(), 3);
    }

    // The simulator starts after the offline client is gone, so whatever it receives must come
    // from the restarted client's queue.
    auto simulator = startSimulator();
    QVERIFY(simulator);
    auto client = makeClient(fake.services);
    QCoro::waitFor(client->init());
    QCOMPARE(keysOf(client->offlineOutbox()), keys);
    // The lease is issued for this client's device id.
    pointAt(*client, simulator->port(), simulator->issueLease(client->deviceId()).token);

    // The return value is the number of records delivered, which must match the three that were
    // queued.
    QCOMPARE(QCoro::waitFor(client->flushOfflineOutbox()), 3);
    QVERIFY(client->offlineOutbox().isEmpty());
    // Once the queue is empty, no stored journal is left for a later start to send again.
    QVERIFY(!testing::storedOutboxJournal(fake).has_value());

    const QList<sim::SimRequestRecord> writes = writesSeenBy(*simulator);
    QCOMPARE(writes.size(), 3);
    const QStringList paths = {QStringLiteral("/api/kds/orders/KO-1001/bump"),
                               QStringLiteral("/api/kds/orders/KO-1002/items/KO-1002-L1/toggle"),
                               QStringLiteral("/api/kds/orders/KO-1007/recall")};
    // Position i must agree in path, header key and body key. A replay in another order, or one
    // that made new keys, would fail here.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(writes[i].path, paths[i]);
        QCOMPARE(QString::fromUtf8(writes[i].header("X-Idempotency-Key")), keys[i]);
        QCOMPARE(jr::readText(parseObject(writes[i].body), "idempotency_key"), keys[i]);
        QCOMPARE(writes[i].header("Authorization").left(7), QByteArray("Bearer "));
    }
    QCOMPARE(simulator->appliedIdempotencyKeys(), keys);

    // Each answer is applied to the board's copy.
    QCOMPARE(ticket(*client, QStringLiteral("KO-1001")).value_or(KitchenOrder()).items.value(0).status,
             KitchenStatus::ready);
    // A recall sends the ticket back to preparing; the client takes this over from the answer.
    QCOMPARE(ticket(*client, QStringLiteral("KO-1007")).value_or(KitchenOrder()).status,
             KitchenStatus::preparing);
    // And the whole picture is fetched again.
    QTRY_COMPARE(simulator->requestsTo(QStringLiteral("/api/snapshot")).size(), 1);

    // Answers lost on the way: the same records come again and the master register applies nothing twice.
    for (const sim::SimRequestRecord& write : writes) {
        const bj::object body = parseObject(write.body);
        VeltaSatelliteClientTestPeer(*client).offlineOutbox().append(
            record(jr::readText(body, "idempotency_key"), write.path, body));
    }
    // A repeated write still counts as delivered and leaves the queue, hence 3 again. The
    // simulator stays at 3 applied writes instead of 6 and counts 3 repeats.
    QCOMPARE(QCoro::waitFor(client->flushOfflineOutbox()), 3);
    QCOMPARE(simulator->appliedWriteCount(), 3);
    QCOMPARE(simulator->idempotentReplayCount(), 3);
}

// In each row the second record is a valid bump, so the number of writes sent tells whether the
// replay went on after the first answer.
void TstOutboxReplay::replayAnswers_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("firstPath");
    QTest::addColumn<QByteArray>("firstBody");
    QTest::addColumn<int>("delivered");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("writesSent");
    QTest::addColumn<QString>("lastErrorCode");
    QTest::addColumn<SatelliteConnectionState>("state");

    const QString bump = QStringLiteral("/api/kds/orders/KO-1001/bump");
    const QByteArray bumpBody = R"({"order_id":"KO-1001","status":"ready"})";
    const QStringList both = {QStringLiteral("first"), QStringLiteral("second")};
    using S = SatelliteConnectionState;

    // One write is sent and both records stay: the second must not overtake the first, which is
    // still waiting.
    QTest::newRow("503 stops with the record first")
        << "503" << bump << bumpBody << 0 << both << 1 << "" << S::connected;
    // No write is seen because nothing listens on the port any more; the records stay just as
    // after a 503.
    QTest::newRow("network error stops")
        << "unreachable" << bump << bumpBody << 0 << both << 0 << "" << S::connected;
    // A refused write would be refused again, so it leaves the queue. Two writes are sent but
    // delivered is 1, because a dropped record is not counted.
    QTest::newRow("409 drops the record and goes on")
        << "" << bump << QByteArray(R"({"order_id":"KO-1001","status":"ready","station":"bar"})") << 1
        << QStringList{} << 2 << "" << S::connected;
    QTest::newRow("404 drops the record and goes on")
        << "" << QStringLiteral("/api/kds/orders/KO-9999/bump")
        << QByteArray(R"({"order_id":"KO-9999","status":"ready"})") << 1 << QStringList{} << 2 << ""
        << S::connected;
    // The answer concerns the display and not the write, so both records are kept for a later
    // lease while the state changes to disconnected.
    QTest::newRow("401 INVALID_LEASE stops through the rejection handling")
        << "bad lease" << bump << bumpBody << 0 << both << 1 << "INVALID_LEASE" << S::disconnected;
    // The lease is a real one and the device is revoked afterwards. The writes stay queued, but
    // the state becomes revoked instead of disconnected.
    QTest::newRow("403 DEVICE_REVOKED stops through the rejection handling")
        << "revoked" << bump << bumpBody << 0 << both << 1 << "DEVICE_REVOKED" << S::revoked;
}

void TstOutboxReplay::replayAnswers() {
    QFETCH(QString, fault);
    QFETCH(QString, firstPath);
    QFETCH(QByteArray, firstBody);
    QFETCH(int, delivered);
    QFETCH(QStringList, remaining);
    QFETCH(int, writesSent);
    QFETCH(QString, lastErrorCode);
    QFETCH(SatelliteConnectionState, state);

    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    const QString lease = simulator->issueLease(client->deviceId()).token;
    // One row swaps the issued lease for a token the simulator never gave out; the others start
    // with a valid one.
    pointAt(*client, simulator->port(),
            fault == QLatin1String("bad lease") ? QStringLiteral("bm90LWEtbGVhc2U") : lease);
    VeltaSatelliteClientTestPeer(*client).offlineOutbox() = {
        record(QStringLiteral("first"), firstPath, parseObject(firstBody)),
        record(QStringLiteral("second"), QStringLiteral("/api/kds/orders/KO-1002/bump"),
               bj::object{{"order_id", "KO-1002"}, {"status", "ready"}})};
    // The queue was set directly in memory, so it is written out here. Otherwise the check of the
    // stored journal at the end would have nothing to follow.
    QCoro::waitFor(VeltaSatelliteClientTestPeer(*client).persistOfflineOutbox());

    if (fault == QLatin1String("503")) {
        simulator->setWriteFailure(503, 1);
    } else if (fault == QLatin1String("unreachable")) {
        // The listener goes away after the client was given its port, so the address is right but
        // the connection fails.
        simulator->stopListening();
    } else if (fault == QLatin1String("revoked")) {
        simulator->revokeDevice(client->deviceId());
    }

    testing::LogCapture log;
    QCOMPARE(QCoro::waitFor(client->flushOfflineOutbox()), delivered);
    QCOMPARE(keysOf(client->offlineOutbox()), remaining);
    QCOMPARE(writesSeenBy(*simulator).size(), writesSent);
    QCOMPARE(client->lastErrorCode().value_or(QString()), lastErrorCode);
    QCOMPARE(client->connectionState(), state);
    if (fault == QLatin1String("unreachable")) {
        QVERIFY(log.contains(QStringLiteral("[VeltaSatelliteClient] Outbox replay paused on ") + firstPath +
                             QStringLiteral(": ")));
    }
    // What is stored follows what is queued.
    QCOMPARE(testing::storedOutboxJournal(fake).has_value(), !remaining.isEmpty());
    // The count is 2 because one stored record names its key twice, at the top level and in its
    // body. A record stored twice would give 4.
    if (!remaining.isEmpty()) {
        QCOMPARE(testing::storedOutboxJournal(fake)->count(QLatin1String("\"idempotency_key\":\"first\"")),
                 2);
    }
}

// These paths would change the host or port if they were simply joined to the register's address.
// With port 4000, for instance, a path starting with "0/" would turn it into 40000, and "@" would
// make the real address mere user info.
void TstOutboxReplay::malformedPathsAreDropped_data() {
    QTest::addColumn<QString>("path"); // $OTHER: host and port of a server that must hear nothing
    QTest::newRow("user info") << "@$OTHER/api/kds/orders/KO-1001/bump";
    QTest::newRow("two slashes") << "//$OTHER/api/kds/orders/KO-1001/bump";
    QTest::newRow("no leading slash") << "api/kds/orders/KO-1001/bump";
    QTest::newRow("port continuation") << "0/api/kds/orders/KO-1001/bump";
}

void TstOutboxReplay::malformedPathsAreDropped() {
    QFETCH(QString, path);
    auto simulator = startSimulator();
    QVERIFY(simulator);
    CannedHttpServer other;
    QVERIFY(other.listen());
    // Rows without $OTHER pass through unchanged.
    path.replace(QLatin1String("$OTHER"), QStringLiteral("127.0.0.1:%1").arg(other.port()));

    // As a start would find them in the store.
    FakePlatform fake = testing::makeFakePlatformServices();
    bj::array stored;
    stored.push_back(
        record(QStringLiteral("bad"), path, bj::object{{"order_id", "KO-1001"}, {"status", "ready"}})
            .toMap());
    stored.push_back(record(QStringLiteral("good"), QStringLiteral("/api/kds/orders/KO-1002/bump"),
                            bj::object{{"order_id", "KO-1002"}, {"status", "ready"}})
                         .toMap());
    fake.preferences->values.insert(kKey, jr::toJsonText(bj::value(stored)));
    auto client = makeClient(fake.services);
    QCoro::waitFor(client->init());
    // Loading accepts the bad path, as it is not empty. The form of the path is judged later,
    // during the replay.
    QCOMPARE(keysOf(client->offlineOutbox()), (QStringList{"bad", "good"}));
    pointAt(*client, simulator->port(), simulator->issueLease(client->deviceId()).token);

    testing::LogCapture log;
    // The malformed record is dropped without being counted, and the good one behind it is still
    // delivered.
    QCOMPARE(QCoro::waitFor(client->flushOfflineOutbox()), 1);
    QVERIFY(client->offlineOutbox().isEmpty());
    QVERIFY(log.contains(
        QStringLiteral("[VeltaSatelliteClient] Dropping malformed outbox record bad: path ") + path));
    const QList<sim::SimRequestRecord> writes = writesSeenBy(*simulator);
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().path, QStringLiteral("/api/kds/orders/KO-1002/bump"));
    // The second server is a real listener, so a request that went astray to its address would
    // have been recorded here.
    QVERIFY(other.requests.isEmpty());
}

// A write queued while the first record is in flight pushes that record out of a full queue; when its
// answer comes, the replay must not take the next record for it.
void TstOutboxReplay::recordsLeaveByKeyWhileTheQueueIsFull() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    bool holdFirst = true;
    server.handler = [&](const CannedRequest&) -> std::optional<CannedReply> {
        // exchange() returns true once and clears the flag. The first request gets no reply and is
        // held; later ones get a default reply straight away.
        if (std::exchange(holdFirst, false)) {
            return std::nullopt;
        }
        return CannedReply{};
    };
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    pointAt(*client, server.port(), QStringLiteral("lease"));
    VeltaSatelliteClientTestPeer peer(*client);
    QStringList expected;
    // A small queue shows the same: a full one of the real size would take minutes to replay.
    const int capacity = 200;
    peer.outboxCapacity() = capacity;
    // Fills the queue exactly to its capacity with k0 to k199, so a single further write forces
    // one out.
    for (int i = 0; i < capacity; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        peer.offlineOutbox().append(
            record(key, QStringLiteral("/api/kds/orders/%1/bump").arg(i), bj::object{}));
        expected.append(key);
    }
    expected.append(QStringLiteral("late"));

    std::optional<int> delivered;
    // A coroutine lambda reads its captures from the lambda object, so replay has to stay alive as
    // long as the task runs. The optional is set when the flush ends.
    auto replay = [&]() -> QCoro::Task<void> { delivered = co_await client->flushOfflineOutbox(); };
    QCoro::Task<void> running = replay();
    // From here on k0 has been sent and its answer is pending, which is the state the rest of the
    // test depends on.
    QTRY_COMPARE(server.heldCount(), 1);
    // A second replay does not start while one runs.
    QCOMPARE(QCoro::waitFor(client->flushOfflineOutbox()), 0);
    // The queue holds 200 records, so adding "late" pushes out the oldest, k0, and k1 becomes the
    // first.
    QCoro::waitFor(
        peer.enqueueOfflineWrite(bj::object{{"n", 1}}, QStringLiteral("late"), QStringLiteral("/late")));
    QCOMPARE(client->offlineOutbox().first().idempotencyKey, QStringLiteral("k1"));
    // The answer for k0 arrives when k0 is no longer queued. Removing whatever stands first would
    // delete k1 before it was ever sent.
    server.releaseHeld();

    QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 20000);
    // 201 deliveries: k0, which was on its way when it left the queue, then k1 to k199, then
    // "late".
    QCOMPARE(*delivered, capacity + 1);
    QStringList sent;
    for (const CannedRequest& request : server.requests) {
        if (request.method != "POST") {
            continue; // the snapshot refresh that follows a delivery
        }
        sent.append(QString::fromUtf8(request.header("X-Idempotency-Key").value_or("")));
    }
    // Comparing the full list shows that no key was skipped, sent twice or sent out of order.
    QCOMPARE(sent, expected);
    QVERIFY(client->offlineOutbox().isEmpty());
    QVERIFY(!peer.flushingOutbox());
}

// A listener told of a delivery may start the next replay at once (a write queued meanwhile): the
// replay that told it is over by then and must not turn the new one away.
void TstOutboxReplay::listenerMayFlushAgainOnDelivery() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    pointAt(*client, simulator->port(), simulator->issueLease(client->deviceId()).token);
    VeltaSatelliteClientTestPeer peer(*client);
    peer.offlineOutbox() = {record(QStringLiteral("first"), QStringLiteral("/api/kds/orders/KO-1001/bump"),
                                   bj::object{{"order_id", "KO-1001"}, {"status", "ready"}})};

    std::optional<int> again;
    auto flushAgain = [&]() -> QCoro::Task<void> { again = co_await client->flushOfflineOutbox(); };
    // Holds the second replay's task and also tells the listener that it has already started one.
    std::optional<QCoro::Task<void>> second;
    // Being declared last, the listener is destroyed before the variables the lambda refers to,
    // and its connection ends with it.
    QObject listener;
    QObject::connect(client.get(), &VeltaSatelliteClient::changed, &listener, [&] {
        // The signal can come more than once, also from the second replay. Without this guard each
        // one would queue another record.
        if (second.has_value()) {
            return;
        }
        peer.offlineOutbox().append(record(QStringLiteral("second"),
                                           QStringLiteral("/api/kds/orders/KO-1002/bump"),
                                           bj::object{{"order_id", "KO-1002"}, {"status", "ready"}}));
        second.emplace(flushAgain());
    });

    // The outer flush reports its own record alone; the one queued by the listener belongs to the
    // second replay.
    QCOMPARE(QCoro::waitFor(client->flushOfflineOutbox()), 1);
    QVERIFY(second.has_value());
    QTRY_VERIFY(again.has_value());
    // A replay turned away because another is running returns 0, as the test before this one
    // shows. The 1 means it really ran.
    QCOMPARE(*again, 1);
    QCOMPARE(simulator->appliedIdempotencyKeys(), (QStringList{"first", "second"}));
    QVERIFY(client->offlineOutbox().isEmpty());
    QVERIFY(!peer.flushingOutbox());
}

void TstOutboxReplay::killedDisplayReplaysAfterRestart_data() {
    QTest::addColumn<bool>("inFlight");
    QTest::newRow("killed with the bump queued") << false;
    // The register took the write but its answer never reached the display: the replay carries the same
    // key, so the register applies it once.
    QTest::newRow("killed during the bump's first attempt") << true;
}

// The display process dies (SIGKILL: no chance to save anything) right after a bump; the restarted
// display finds the bump and delivers it once connected.
void TstOutboxReplay::killedDisplayReplaysAfterRestart() {
#ifdef Q_OS_WIN
    // QSKIP leaves the test function, so nothing below runs on Windows.
    QSKIP("needs SIGKILL");
#endif
    QFETCH(bool, inFlight);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto simulator = startSimulator();
    QVERIFY(simulator);

    // The flag and the folder give the child argc 3, its offline mode. Adding the port below makes
    // it 4 and lets it connect first.
    QStringList arguments{QString::fromLatin1(kQueueingChildFlag), dir.path()};
    if (inFlight) {
        // The hold is set before the child starts, or the answer to its bump might get through.
        simulator->holdResponses(QStringLiteral("/api/kds/"));
        arguments << QString::number(simulator->port());
    }
    QProcess child;
    // Only the error output is forwarded; standard output stays readable here, as the QUEUED line
    // comes that way.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForStarted());
    // The loop runs meanwhile: the child talks to this process's simulator.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() != QProcess::Running, 30000);
    const QByteArray line = child.readLine();
    QVERIFY2(line.startsWith("QUEUED "), line.constData());
    // The 7 characters skipped are "QUEUED " with its space, and trimming takes off the line end.
    const QString key = QString::fromUtf8(line.mid(7).trimmed());
    if (inFlight) {
        // The child prints its line as soon as the write is queued, perhaps before the request
        // arrives. Waiting for the held answer makes sure the register had the write before the
        // kill.
        QTRY_COMPARE(simulator->heldResponseCount(), 1);
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    // CrashExit confirms that a signal ended the child; a normal exit would have given it the
    // chance to save.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Released once the child is dead, the answer reaches nobody, and the restarted display's
    // replay will not be held back. Clearing the requests makes the later count cover that replay
    // alone.
    simulator->releaseHeldResponses();
    simulator->clearRequests();

    QFile journal(dir.filePath(QString::fromLatin1(kOfflineOutboxJournalName)));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    // The key must be on disk before a new client opens the folder, which proves that the killed
    // process stored the write itself.
    QVERIFY(journal.readAll().contains(key.toUtf8()));
    journal.close();

    // A display with a lease connects (and replays) from its start; the other one is paired here.
    auto client = makeClient(servicesIn(dir.path()));
    QCoro::waitFor(client->init());
    // Connecting a second time is skipped when init() has already brought the display online.
    if (client->connectionState() != SatelliteConnectionState::connected) {
        QVERIFY(QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), simulator->port())));
    }
    QTRY_VERIFY(client->offlineOutbox().isEmpty());
    QCOMPARE(simulator->appliedIdempotencyKeys(), QStringList{key});
    // In flight, the first attempt was applied and the replay is recognised as a repeat: 1. When
    // the bump was merely queued, the replay is the first arrival: 0.
    QCOMPARE(simulator->idempotentReplayCount(), inFlight ? 1 : 0);
    const QList<sim::SimRequestRecord> writes = writesSeenBy(*simulator);
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.first().path, QStringLiteral("/api/kds/orders/KO-1001/bump"));
    QCOMPARE(QString::fromUtf8(writes.first().header("X-Idempotency-Key")), key);
    const bj::object body = parseObject(writes.first().body);
    QCOMPARE(jr::readText(body, "idempotency_key"), key);
    // The station was given to the bump in the child, so finding it here shows that the body came
    // back whole from the journal.
    QCOMPARE(jr::readText(body, "station"), QStringLiteral("chaud"));

    // Delivered means gone from the disk too.
    QVERIFY(!journal.exists());
}

// The test binary doubles as the child program, so the choice comes before any application object
// exists; each branch creates its own. Other arguments go on to QtTest.
int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], kQueueingChildFlag) == 0) {
        return runQueueingChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    TstOutboxReplay test;
    // QTEST_MAIN would set this path itself; a main written by hand has to do it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outbox_replay.moc"
