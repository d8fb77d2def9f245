// The kitchen's writes survive a flaky link: each is on disk before its first attempt, a newer write
// waits behind the queued ones, a write that failed while the link stayed up is sent again on a backoff,
// a repeated tap queues nothing, a full queue says what it lost, and a start with the register down
// connects by itself once it is back.

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_json.h"
#include "velta_master_simulator.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace velta;
using velta::testing::ClientPtr;
using velta::testing::FakePlatform;
using velta::testing::keysOf;
using velta::testing::pointAt;
using velta::testing::startSimulator;

namespace bj = boost::json;
namespace jr = velta::json_readers;

namespace {

// These are compared as exact strings with the paths the register recorded, so they must match
// what the client builds for order KO-1001 and its line KO-1001-L1. The bump path is also posted
// directly in the broken body test.
const QString kBump = QStringLiteral("/api/kds/orders/KO-1001/bump");
const QString kToggle = QStringLiteral("/api/kds/orders/KO-1001/items/KO-1001-L1/toggle");

// Short delays keep the retry and reconnect tests quick. Tests that must not see a timer act on
// its own replace these values through setTimings before the client does any work.
ClientPtr makeClient(const PlatformServices& services) {
    VeltaSatelliteClient::Timings timings;
    timings.requestTimeout = std::chrono::seconds(5);
    timings.reconnectStep = std::chrono::milliseconds(100);
    timings.outboxRetryDelays = {std::chrono::milliseconds(100), std::chrono::milliseconds(200)};
    return ClientPtr(new VeltaSatelliteClient(services, timings, {}));
}

// Order and repeats are kept: a write sent twice appears twice, so the list shows both how often
// and in which sequence the client sent. Other requests the client makes, such as reads, are
// filtered out.
QStringList writePaths(const sim::VeltaMasterSimulator& simulator) {
    QStringList paths;
    for (const sim::SimRequestRecord& r : simulator.requests()) {
        if (r.method == QLatin1String("POST") && r.path.startsWith(QLatin1String("/api/kds/"))) {
            paths.append(r.path);
        }
    }
    return paths;
}

// The tests use this path to see that the cache has been written, to read it and to overwrite it,
// so the name must stay equal to the one the client uses.
QString ticketCachePath(const FakePlatform& fake) {
    return fake.folders->applicationSupportDir() + QStringLiteral("/kds_tickets_cache.json");
}

// The ids come in the order the client holds its tickets, so comparing two of these lists also
// compares the sequence of the tickets.
QStringList ticketIds(const VeltaSatelliteClient& client) {
    QStringList ids;
    for (const KitchenOrder& order : client.kitchenOrders()) {
        ids.append(order.id);
    }
    return ids;
}

// An earlier run of the display: paired with the register, it showed the register's tickets and kept
// them on disk, then stopped. `shown`, when given, receives the ids of the tickets it showed.
bool earlierRunKeptItsTickets(const FakePlatform& fake, const sim::VeltaMasterSimulator& simulator,
                              QStringList* shown = nullptr) {
    // This client ends with the function, while its stored files stay in the folders of `fake`. A
    // later client built from the same `fake.services` therefore starts as the same display after
    // a restart.
    auto first = makeClient(fake.services);
    QCoro::waitFor(first->init());
    // Failure is returned rather than checked here, because QVERIFY leaves a function with a bare
    // return and cannot be used in one that returns bool. Callers wrap the call in QVERIFY
    // instead.
    if (!QCoro::waitFor(first->connectToMaster(QStringLiteral("127.0.0.1"), simulator.port())) ||
        first->kitchenOrders().isEmpty()) {
        return false;
    }
    if (shown != nullptr) {
        *shown = ticketIds(*first);
    }
    // The cache may reach the disk after the connection is up, so the event loop runs until the
    // file exists. If it never appears, the wait times out and the result is false.
    return QTest::qWaitFor([&] { return QFile::exists(ticketCachePath(fake)); });
}

// Answers every request with a 200 whose body stops short of its announced length.
class TruncatingServer : public QObject {
public:
    // Port 0 lets the system pick a free port, which port() reports afterwards. Call listen()
    // before port().
    bool listen() {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    ++answered;
                    // The header announces 400 bytes but only the 15 of {"success":true follow, so
                    // the body is short and is not valid JSON either. Only the status says
                    // success.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 400\r\n\r\n{\"success\":true");
                    socket->flush();
                    // The socket sends what is still buffered before it closes, so the client gets
                    // the status and the partial body, then the end of the connection instead of
                    // the missing 385 bytes.
                    socket->disconnectFromHost();
                });
                // A socket from nextPendingConnection() is a child of the server and would
                // otherwise stay until the server is destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return _server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return _server.serverPort(); }
    int answered = 0;

private:
    QTcpServer _server;
};

} // namespace

// Each test builds its own FakePlatform, so no outbox, pairing or ticket cache carries over from
// one test to another. A slot ending in _data supplies the rows for the test of the same name.
class TstOutboxResilience : public QObject {
    Q_OBJECT

private slots:
    void writeIsStoredBeforeItsFirstAttempt();
    void newerWriteWaitsBehindQueuedOne();
    void failedWriteIsRetriedWhileTheLinkStaysUp_data();
    void failedWriteIsRetriedWhileTheLinkStaysUp();
    void acceptedAnswerWithBrokenBodyKeepsTheWrite();
    void repeatedTapQueuesNothing_data();
    void repeatedTapQueuesNothing();
    void fullQueueCountsAndNamesLostWrites();
    void startWithRegisterDownConnectsWhenItIsBack();
    void startWithRegisterDownShowsTheKeptTickets();
    void unusableKeptTicketsStartAsBefore();
    void registerForgottenDuringTheStartShowsNoKeptTickets();
};

void TstOutboxResilience::writeIsStoredBeforeItsFirstAttempt() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    pointAt(*client, simulator->port(), simulator->issueLease(client->deviceId()).token);
    // The register receives the write but its answer is held back, which freezes the client
    // between sending and hearing the result. That is the moment this test looks at.
    simulator->holdResponses(QStringLiteral("/api/kds/"));

    // Empty means the call has not finished, which a plain bool could not tell apart from a
    // refused write.
    std::optional<bool> accepted;
    // The coroutine reaches its captures through this lambda object, so `bump`, `client` and
    // `accepted` must all outlive the running task.
    auto bump = [&]() -> QCoro::Task<void> {
        accepted = co_await client->bumpKitchenOrder(QStringLiteral("KO-1001"), KitchenStatus::ready);
    };
    // The task starts at once and is not waited for here: waiting would block, since the answer is
    // only released further down.
    QCoro::Task<void> running = bump();
    QTRY_COMPARE(simulator->heldResponseCount(), 1);
    // In flight: already on disk with the key the register receives.
    QCOMPARE(client->offlineOutbox().size(), 1);
    const QString key = client->offlineOutbox().first().idempotencyKey;
    QVERIFY(testing::storedOutboxJournal(fake).value_or(QString()).contains(key));
    QCOMPARE(client->pendingWriteCount(), 1);
    QCOMPARE(client->ticketsWithPendingWrites(), QSet<QString>{QStringLiteral("KO-1001")});

    simulator->releaseHeldResponses();
    QTRY_VERIFY(accepted.has_value());
    QVERIFY(*accepted);
    QVERIFY(client->offlineOutbox().isEmpty());
    // Once the queue is empty there is no stored journal at all, so a restart finds nothing to
    // send again.
    QVERIFY(!testing::storedOutboxJournal(fake).has_value());
    // One entry with the key seen on disk shows that the write was applied once, under the same
    // key it was stored with.
    QCOMPARE(simulator->appliedIdempotencyKeys(), QStringList{key});
}

// A 503 queues the bump; the line toggle made after it must not overtake it.
void TstOutboxResilience::newerWriteWaitsBehindQueuedOne() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    VeltaSatelliteClient::Timings timings = client->timings();
    timings.outboxRetryDelays = {std::chrono::seconds(60)}; // the test starts the replay itself
    client->setTimings(timings);
    pointAt(*client, simulator->port(), simulator->issueLease(client->deviceId()).token);

    simulator->setWriteFailure(503, 1);
    // False means the register has not accepted the write, not that it is lost: it now waits in
    // the outbox.
    QVERIFY(!QCoro::waitFor(client->bumpKitchenOrder(QStringLiteral("KO-1001"), KitchenStatus::ready)));
    // The toggle waits behind the bump: the replay it starts sends the bump first, then the toggle, whose
    // own answer comes back.
    QVERIFY(QCoro::waitFor(client->toggleKitchenItem(QStringLiteral("KO-1001"), QStringLiteral("KO-1001-L1"),
                                                     KitchenStatus::ready)));
    QTRY_VERIFY(client->offlineOutbox().isEmpty());
    // Three sends for two writes: the bump that got the 503, the same bump replayed, then the
    // toggle. A toggle that overtook the queue would stand second.
    QCOMPARE(writePaths(*simulator), (QStringList{kBump, kBump, kToggle}));
    // The failed attempt was not applied, so the three sends leave two keys.
    QCOMPARE(simulator->appliedIdempotencyKeys().size(), 2);
}

void TstOutboxResilience::failedWriteIsRetriedWhileTheLinkStaysUp_data() {
    QTest::addColumn<int>("failures");
    QTest::newRow("one 503") << 1;
    // makeClient gives two delays, 100 ms and 200 ms, but four failures need four retries. The row
    // passes only if the client goes on retrying after the list is used up.
    QTest::newRow("503 storm past the backoff steps") << 4;
}

void TstOutboxResilience::failedWriteIsRetriedWhileTheLinkStaysUp() {
    QFETCH(int, failures);
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    pointAt(*client, simulator->port(), simulator->issueLease(client->deviceId()).token);

    simulator->setWriteFailure(503, failures);
    QVERIFY(!QCoro::waitFor(client->bumpKitchenOrder(QStringLiteral("KO-1001"), KitchenStatus::ready)));
    QCOMPARE(client->pendingWriteCount(), 1);
    // Read before the retries run, so the final comparison shows that they reuse the key of the
    // first attempt.
    const QString key = client->offlineOutbox().first().idempotencyKey;
    // No reconnection happens: the retry timer alone sends it again.
    QTRY_VERIFY_WITH_TIMEOUT(client->offlineOutbox().isEmpty(), 10000);
    // The first attempt plus one retry per failure, and the last one succeeds: 4 failures give 5
    // sends. A larger number would mean that the write was sent again after it was accepted.
    QCOMPARE(writePaths(*simulator).size(), failures + 1);
    QCOMPARE(simulator->appliedIdempotencyKeys(), QStringList{key});
    QVERIFY(!testing::storedOutboxJournal(fake).has_value());
}

void TstOutboxResilience::acceptedAnswerWithBrokenBodyKeepsTheWrite() {
    TruncatingServer server;
    QVERIFY(server.listen());
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    VeltaSatelliteClient::Timings timings = client->timings();
    // With a retry only after 60 seconds, the timer cannot add requests of its own, so the exact
    // counts of 1 and 2 below hold.
    timings.outboxRetryDelays = {std::chrono::seconds(60)};
    client->setTimings(timings);
    // This server never looks at the token, so any text will do.
    pointAt(*client, server.port(), QStringLiteral("lease"));

    // Posting through the peer gives access to the raw result, whose fields are checked below,
    // where bumpKitchenOrder would only return true or false.
    const bj::object result = QCoro::waitFor(VeltaSatelliteClientTestPeer(*client).postRpc(
        kBump, bj::object{{"order_id", "KO-1001"}, {"status", "ready"}}, true));
    QCOMPARE(server.answered, 1);
    // A 200 alone does not count as acceptance. Without a readable body the write must stay
    // queued, since dropping it could lose it.
    QVERIFY(!isAcceptedWriteResult(result));
    QVERIFY(jr::readTruth(result, "queued"));
    QCOMPARE(client->pendingWriteCount(), 1);

    // The replay treats it the same way: still queued, first.
    QCOMPARE(QCoro::waitFor(client->flushOfflineOutbox()), 0);
    QCOMPARE(server.answered, 2);
    QCOMPARE(client->pendingWriteCount(), 1);
}

void TstOutboxResilience::repeatedTapQueuesNothing_data() {
    QTest::addColumn<QStringList>("taps"); // b: bump to ready, r: recall, t: toggle a line
    QTest::addColumn<int>("queued");
    QTest::newRow("second bump while the first waits") << QStringList{"b", "b"} << 1;
    // The recall in between makes the second bump a new change. If it were dropped as a repeat of
    // the first, the replay would end on the recall and leave the order in the wrong state.
    QTest::newRow("bump, recall, bump again") << QStringList{"b", "r", "b"} << 3;
    // Each toggle names the target status, ready, so the second asks for nothing new.
    QTest::newRow("line toggle twice") << QStringList{"t", "t"} << 1;
    // Same order but different targets, the ticket and one of its lines, so both are kept.
    QTest::newRow("bump then toggle") << QStringList{"b", "t"} << 2;
}

void TstOutboxResilience::repeatedTapQueuesNothing() {
    QFETCH(QStringList, taps);
    QFETCH(int, queued);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services); // no register known: everything queues
    for (const QString& tap : taps) {
        const QString id = QStringLiteral("KO-1001");
        if (tap == QLatin1String("b")) {
            QVERIFY(!QCoro::waitFor(client->bumpKitchenOrder(id, KitchenStatus::ready)));
        } else if (tap == QLatin1String("r")) {
            QVERIFY(!QCoro::waitFor(client->recallKitchenOrder(id)));
        } else {
            QVERIFY(!QCoro::waitFor(
                client->toggleKitchenItem(id, QStringLiteral("KO-1001-L1"), KitchenStatus::ready)));
        }
    }
    QCOMPARE(client->pendingWriteCount(), queued);
}

void TstOutboxResilience::fullQueueCountsAndNamesLostWrites() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake.services);
    VeltaSatelliteClientTestPeer peer(*client);
    // The queue is filled directly, which is quicker than making real writes. Keys run from k0,
    // the oldest, and each record has its own path.
    for (int i = 0; i < kOfflineOutboxCapacity; ++i) {
        OfflineOutboxRecord r;
        r.idempotencyKey = QStringLiteral("k%1").arg(i);
        r.path = QStringLiteral("/api/kds/orders/%1/bump").arg(i);
        r.createdAt = QStringLiteral("2024-03-14T12:00:00");
        peer.offlineOutbox().append(r);
    }
    // Created before the bump so that it catches the message logged when a write is pushed out.
    testing::LogCapture log;
    QVERIFY(!QCoro::waitFor(client->bumpKitchenOrder(QStringLiteral("KO-1001"), KitchenStatus::ready)));
    // The new bump takes a place and the oldest record gives way: the size stays at the capacity,
    // k0 is gone and k1 is now first, and the loss is counted once.
    QCOMPARE(client->pendingWriteCount(), kOfflineOutboxCapacity);
    QCOMPARE(client->lostWriteCount(), 1);
    QCOMPARE(client->offlineOutbox().first().idempotencyKey, QStringLiteral("k1"));
    QVERIFY(log.contains(QStringLiteral("Offline outbox full: write k0 to /api/kds/orders/0/bump")));
}

void TstOutboxResilience::startWithRegisterDownConnectsWhenItIsBack() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    // Without this earlier run the new client would know no register, and there would be nothing
    // for it to reconnect to.
    QVERIFY(earlierRunKeptItsTickets(fake, *simulator));
    simulator->stopListening();
    auto client = makeClient(fake.services);
    QCoro::waitFor(client->init());
    QVERIFY(client->connectionState() != SatelliteConnectionState::connected);
    // A write made meanwhile waits in the outbox.
    QVERIFY(!QCoro::waitFor(client->bumpKitchenOrder(QStringLiteral("KO-1001"), KitchenStatus::ready)));
    QCOMPARE(client->pendingWriteCount(), 1);

    QVERIFY(simulator->startListening());
    // Nothing in this test calls connectToMaster after the restart, so the client's own reconnect
    // attempts must find the register. The long limit leaves room for attempts that are still
    // failing.
    QTRY_COMPARE_WITH_TIMEOUT(client->connectionState(), SatelliteConnectionState::connected, 15000);
    QTRY_VERIFY(client->offlineOutbox().isEmpty());
    QCOMPARE(simulator->appliedIdempotencyKeys().size(), 1);
}

void TstOutboxResilience::startWithRegisterDownShowsTheKeptTickets() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    QStringList shown;
    QString token;
    {
        // Written out instead of using earlierRunKeptItsTickets because the lease token has to be
        // read while this client is alive. The block ends it before the next client starts on the
        // same storage.
        auto first = makeClient(fake.services);
        QCoro::waitFor(first->init());
        QVERIFY(QCoro::waitFor(first->connectToMaster(QStringLiteral("127.0.0.1"), simulator->port())));
        QVERIFY(!first->kitchenOrders().isEmpty());
        shown = ticketIds(*first);
        token = VeltaSatelliteClientTestPeer(*first).leaseToken().value_or(QString());
        QTRY_VERIFY(QFile::exists(ticketCachePath(fake)));
    }
    QFile cache(ticketCachePath(fake));
    QVERIFY(cache.open(QIODevice::ReadOnly));
    const QByteArray kept = cache.readAll();
    // Checked first so that the search below looks for a real token. The ticket cache must not
    // contain the lease token.
    QVERIFY(!token.isEmpty());
    QVERIFY(!kept.contains(token.toUtf8()));

    simulator->stopListening();
    auto client = makeClient(fake.services);
    VeltaSatelliteClient::Timings timings = client->timings();
    timings.restoreTicketsAfter = std::chrono::milliseconds(200);
    timings.reconnectStep = std::chrono::seconds(30); // the register stays away meanwhile
    // The timings must be in place before init(), which begins the start that restoreTicketsAfter
    // applies to.
    client->setTimings(timings);
    QCoro::waitFor(client->init());
    QVERIFY(client->connectionState() != SatelliteConnectionState::connected);
    // A value here marks the tickets as coming from disk rather than from the register. It appears
    // only after the 200 ms have passed without a connection, hence the wait.
    QTRY_VERIFY(client->restoredDataAt().has_value());
    QCOMPARE(ticketIds(*client), shown);

    // The register's answer replaces them.
    QVERIFY(simulator->startListening());
    QVERIFY(QCoro::waitFor(client->connectToMaster(QStringLiteral("127.0.0.1"), simulator->port())));
    QVERIFY(!client->restoredDataAt().has_value());
}

void TstOutboxResilience::unusableKeptTicketsStartAsBefore() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    QVERIFY(earlierRunKeptItsTickets(fake, *simulator));
    QFile cache(ticketCachePath(fake));
    QVERIFY(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text breaks off after the colon, so the file exists but cannot be parsed. This is a
    // different case from having no cache at all.
    cache.write("{\"saved_at\":");
    // Closing writes the buffered text out, so the client started below reads the broken content.
    cache.close();

    simulator->stopListening();
    testing::LogCapture log;
    auto client = makeClient(fake.services);
    VeltaSatelliteClient::Timings timings = client->timings();
    timings.restoreTicketsAfter = std::chrono::milliseconds(100);
    timings.reconnectStep = std::chrono::seconds(30);
    client->setTimings(timings);
    QCoro::waitFor(client->init());
    // The message proves that the restore was tried and refused. Checking for missing tickets
    // before that point would pass even if the client had not yet looked.
    QTRY_VERIFY(log.contains(QStringLiteral("Tickets kept on disk not used: not a ticket cache")));
    QVERIFY(!client->restoredDataAt().has_value());
    QVERIFY(client->kitchenOrders().isEmpty());
}

// The user forgets the register before the start's watch ends: its tickets must not come back on a
// display that no longer serves it.
void TstOutboxResilience::registerForgottenDuringTheStartShowsNoKeptTickets() {
    auto simulator = startSimulator();
    QVERIFY(simulator);
    FakePlatform fake = testing::makeFakePlatformServices();
    QVERIFY(earlierRunKeptItsTickets(fake, *simulator));

    simulator->stopListening();
    testing::LogCapture log;
    auto client = makeClient(fake.services);
    VeltaSatelliteClient::Timings timings = client->timings();
    // Long enough for init() and disconnect() to finish while the watch is still running.
    timings.restoreTicketsAfter = std::chrono::milliseconds(1000);
    timings.reconnectStep = std::chrono::seconds(30);
    client->setTimings(timings);
    QCoro::waitFor(client->init());
    QVERIFY(client->connectionState() != SatelliteConnectionState::connected);
    // Confirms that the kept tickets have not been shown yet, so the disconnect below really comes
    // before the restore.
    QVERIFY(!client->restoredDataAt().has_value());
    QCoro::waitFor(client->disconnect());
    QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);

    // Nothing happens to wait for, so wait for a timer armed now with the watch's own delay: it is due
    // after the watch, which the event loop would have run first had it still been armed.
    QTimer pastTheWatch;
    pastTheWatch.setSingleShot(true);
    QSignalSpy passed(&pastTheWatch, &QTimer::timeout);
    pastTheWatch.start(timings.restoreTicketsAfter);
    // The wait returns as soon as the timer fires, normally after about 1 second. The factor 20
    // only sets the limit, 1000 ms * 20 = 20 seconds, for a slow machine.
    QVERIFY(passed.wait(int(timings.restoreTicketsAfter.count()) * 20));
    // Runs whatever the elapsed timers left in the event queue before the final checks.
    QCoreApplication::processEvents();
    QVERIFY(!client->restoredDataAt().has_value());
    QVERIFY(client->kitchenOrders().isEmpty());
    // A refused restore logs this phrase too, as the unusable cache test shows, so its absence
    // means that the cache was not even tried.
    QVERIFY(!log.contains(QStringLiteral("kept on disk")));
}

// Timers and sockets need an event loop, which QCoreApplication provides without a display.
QTEST_GUILESS_MAIN(TstOutboxResilience)

#include "tst_outbox_resilience.moc"
