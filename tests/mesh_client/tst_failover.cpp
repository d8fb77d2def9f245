// Failover to a standby master register: the probes and what makes a standby alive,
// when the reconnection chain fails over, what it does when the failover breaks, and a whole
// connect / heartbeat / reconnect / failover / revoke cycle without the lease token in the log.

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_live_servers.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
namespace live = velta::testing::live;
using namespace velta::testing::stored_keys;
using velta::testing::live::makeClient;

namespace {

const QString kLocalhost = QStringLiteral("127.0.0.1");

// Turns a table row into a scripted answer: 0 never answers, a negative status cuts the
// connection, and anything else is an HTTP status with the given body.
live::ScriptedReply replyOf(int status, const QByteArray& body) {
    if (status == 0) {
        return live::ScriptedReply::silence();
    }
    if (status < 0) {
        return live::ScriptedReply::cutConnection();
    }
    live::ScriptedReply reply = live::ScriptedReply::json(status, body);
    // The byte 0xff cannot occur in UTF-8, so it marks the body meant to be undecodable. The
    // header still claims UTF-8, so the client learns of the mismatch only from the bytes.
    if (body.startsWith('\xff')) {
        reply.contentType = "application/json; charset=utf-8"; // bytes that are not UTF-8
    }
    return reply;
}

// The lease token in every form a log line could carry it.
QStringList tokenForms(const QString& token) {
    // The 24-character prefixes also catch a token that was shortened before logging, and the
    // percent-encoded form catches one carried in a URL.
    return {token, token.left(24), QString::fromLatin1(QUrl::toPercentEncoding(token)).left(24)};
}

} // namespace

// Each test starts its own servers on the loopback interface and talks to them over real sockets,
// so results are awaited with short test timings and not read at once. The peer sets and reads the
// client's internal fields, which lets a test start in the middle of a lost connection.
class TstFailover : public QObject {
    Q_OBJECT

private slots:
    void probeOutcomes_data();
    void probeOutcomes();
    void skipsTheCurrentMasterAndDeadStandbys();
    void onlyOneFailoverAtATime();
    void failoverFromTheSecondAttempt();
    void chainGoesOnAfterABrokenFailover();
    void tokenNeverInTheLog();
};

// The first six columns script the snapshot, board and authentication answers of the standby. The
// last four say whether the board was probed, whether authentication was tried, whether the client
// stayed on the standby, and in which state it ended.
void TstFailover::probeOutcomes_data() {
    QTest::addColumn<int>("snapshotStatus"); // 0: no answer, -1: connection cut
    QTest::addColumn<QByteArray>("snapshotBody");
    QTest::addColumn<int>("boardStatus");
    QTest::addColumn<QByteArray>("boardBody");
    QTest::addColumn<int>("authStatus");
    QTest::addColumn<QByteArray>("authBody");
    QTest::addColumn<bool>("probesBoard");
    QTest::addColumn<bool>("triesStandby");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<SatelliteConnectionState>("state");

    const QByteArray grant = R"({"lease_token": "standby-token"})";
    const QByteArray invalidLease = R"({"error_code": "INVALID_LEASE"})";
    const QByteArray pairing = R"({"error_code": "PAIRING_REQUIRED"})";
    using S = SatelliteConnectionState;

    // An answered snapshot is enough, so the board is not asked. Its status 0 in this row is
    // therefore never used.
    QTest::newRow("snapshot answers, standby grants")
        << 200 << QByteArray(R"({"snapshot": {"store_name": "Caisse de secours"}})") << 0 << QByteArray()
        << 200 << grant << false << true << true << S::connected;
    QTest::newRow("snapshot answers, standby asks for pairing: the client stays there")
        << 200 << QByteArray("{}") << 0 << QByteArray() << 401 << pairing << false << true << true
        << S::pairingRequired;
    // Two refusals for an invalid lease show that a register is there, so authentication is tried,
    // but neither probe was actually answered. The same pairing reply that keeps the client on the
    // standby in the row above sends it back here.
    QTest::newRow("alive but never answered, pairing asked: back to the old address")
        << 401 << invalidLease << 401 << invalidLease << 401 << pairing << true << true << false
        << S::pairingRequired;
    // The board is the second chance: its 200 counts as an answer although the snapshot failed
    // with 500. Having been answered, the client stays even though the standby revokes it.
    QTest::newRow("board answers after a failing snapshot, revoked: the client stays there")
        << 500 << QByteArray() << 200 << QByteArray(R"({"kitchen_orders": []})") << 403
        << QByteArray(R"({"error_code": "DEVICE_REVOKED"})") << true << true << true << S::revoked;
    // The snapshot's code is not one that proves a standby alive, so the result rests on the
    // board's code alone, which is matched regardless of case.
    QTest::newRow("lower-case TV code on the board makes it alive")
        << 401 << QByteArray(R"({"error_code": "SOMETHING_ELSE"})") << 401
        << QByteArray(R"({"error_code": "tv_token_required"})") << 200 << grant << true << true << true
        << S::connected;
    // Status 200 alone counts as an answer, even though nothing can be read from the body.
    QTest::newRow("snapshot body that does not decode still answers")
        << 200 << QByteArray("\xff\xfe{") << 0 << QByteArray() << 200 << grant << false << true << true
        << S::connected;
    QTest::newRow("invalid lease, then a network error: back to the old address")
        << 401 << QByteArray(R"({"error_code": "missing_token"})") << 401 << invalidLease << -1
        << QByteArray() << true << true << false << S::disconnected;
    // In this row and the two after it the standby would grant a lease if asked. That no
    // authentication is tried therefore comes from the probes alone. The 403 row also shows that
    // the INVALID_LEASE code counts only with status 401.
    QTest::newRow("unknown paths: not alive") << 404 << QByteArray() << 404 << QByteArray() << 200 << grant
                                              << true << false << false << S::disconnected;
    QTest::newRow("403 on both: not alive") << 403 << invalidLease << 403 << invalidLease << 200 << grant
                                            << true << false << false << S::disconnected;
    QTest::newRow("silent standby: not alive") << 0 << QByteArray() << 0 << QByteArray() << 200 << grant
                                               << true << false << false << S::disconnected;
}

void TstFailover::probeOutcomes() {
    QFETCH(int, snapshotStatus);
    QFETCH(QByteArray, snapshotBody);
    QFETCH(int, boardStatus);
    QFETCH(QByteArray, boardBody);
    QFETCH(int, authStatus);
    QFETCH(QByteArray, authBody);
    QFETCH(bool, probesBoard);
    QFETCH(bool, triesStandby);
    QFETCH(bool, moved);
    QFETCH(SatelliteConnectionState, state);

    live::ScriptedMaster standby;
    QVERIFY(standby.start());
    standby.handler = [=](const live::ScriptedRequest& r) {
        if (r.path == QLatin1String("/api/snapshot")) {
            return replyOf(snapshotStatus, snapshotBody);
        }
        if (r.path == QLatin1String("/api/tv/board")) {
            return replyOf(boardStatus, boardBody);
        }
        return replyOf(authStatus, authBody);
    };
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    // A silent standby uses up this time on each of its two probes, so it is kept short.
    timings.failoverProbeTimeout = 150ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    // The old address refuses connections, so a client sent back to it cannot connect, and its
    // port differs from the standby's, which makes the two easy to tell apart.
    const quint16 lostPort = live::refusedPort();
    peer.masterIp() = kLocalhost;
    peer.masterPort() = lostPort;
    peer.leaseToken() = QStringLiteral("held-token");
    peer.failoverUrls() = {standby.baseUrl()};

    const bool result = QCoro::waitFor(client->tryFailoverToStandby());
    // The result says whether the client stayed on the standby, not whether it is connected: it is
    // also true for the rows that end in pairingRequired or revoked there.
    QCOMPARE(result, moved);
    QVERIFY(!peer.failoverInProgress());
    QCOMPARE(client->connectionState(), state);

    QStringList paths;
    for (const live::ScriptedRequest& r : standby.requests()) {
        paths.append(r.path);
        if (r.path != QLatin1String("/api/mesh/auth") && r.path != QLatin1String("/ws")) {
            // The probes carry the display's authentication headers.
            QCOMPARE(r.method, QStringLiteral("GET"));
            QCOMPARE(r.header("X-Velta-Device-Id"), client->deviceId().toUtf8());
            QCOMPARE(r.header("X-Velta-App-Type"), QByteArray("kds"));
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer held-token"));
        }
    }
    QCOMPARE(paths.first(), QStringLiteral("/api/snapshot"));
    QCOMPARE(paths.contains(QStringLiteral("/api/tv/board")), probesBoard);
    QCOMPARE(paths.contains(QStringLiteral("/api/mesh/auth")), triesStandby);

    // Where the client is now, and what a restart would use.
    QCOMPARE(client->masterPort(), int(moved ? standby.port() : lostPort));
    // The stored port follows the attempt and not its outcome. In the row where pairing is asked
    // and the client goes back, masterPort() is the old port again while the preferences hold the
    // standby's.
    QCOMPARE(fake.preferences->storedText(kPortKey),
             triesStandby ? std::optional<QString>(QString::number(standby.port())) : std::nullopt);
    if (snapshotBody.contains("Caisse de secours")) {
        QCOMPARE(client->storeName(), QStringLiteral("Caisse de secours"));
    }
}

void TstFailover::skipsTheCurrentMasterAndDeadStandbys() {
    live::ScriptedMaster current; // answers everything, so a probe would be seen
    QVERIFY(current.start());
    current.handler = [](const live::ScriptedRequest&) { return live::ScriptedReply::json(200, "{}"); };
    auto standby = live::startSimulator();
    QVERIFY(standby);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // The current master register's address differs from its standby entry only by case.
    peer.masterIp() = QStringLiteral("LocalHost");
    peer.masterPort() = current.port();
    // The order matters: the first entry is the current master, the second refuses connections,
    // and only the third can succeed. The failover has to pass over both to reach it.
    peer.failoverUrls() = {QStringLiteral("http://localhost:%1").arg(current.port()),
                           QStringLiteral("http://127.0.0.1:%1").arg(live::refusedPort()),
                           standby->baseUrl()};

    QVERIFY(QCoro::waitFor(client->tryFailoverToStandby()));
    // Had the first entry been probed, its 200 would have won the failover, so an empty request
    // list shows that it was recognised as the current master despite the different case.
    QVERIFY(current.requests().isEmpty());
    QCOMPARE(standby->requestsTo(QStringLiteral("/api/snapshot")).size(), 1);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    QCOMPARE(client->masterIp(), std::optional<QString>(kLocalhost));
    QCOMPARE(client->masterPort(), int(standby->port()));
    QCOMPARE(fake.preferences->storedText(kIpKey), std::optional<QString>(kLocalhost));
}

void TstFailover::onlyOneFailoverAtATime() {
    live::ScriptedMaster standby;
    QVERIFY(standby.start());
    standby.handler = [](const live::ScriptedRequest&) { return live::ScriptedReply::silence(); };
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    // Far longer than the 500 ms limits used below, so a call that returns in time cannot merely
    // have waited for the probe to expire.
    timings.failoverProbeTimeout = 5s;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);

    QVERIFY(!QCoro::waitFor(client->tryFailoverToStandby())); // no standby known
    QVERIFY(!peer.failoverInProgress());

    peer.failoverUrls() = {standby.baseUrl()};
    // The task starts running at once and is kept without waiting for it. The silent standby then
    // holds it in its first probe while the second call is made.
    auto first = client->tryFailoverToStandby();
    QTRY_COMPARE(standby.requests().size(), 1);
    QVERIFY(peer.failoverInProgress());
    QElapsedTimer clock;
    clock.start();
    // The second call is refused with false and does not queue behind the first; the request count
    // below confirms that it sent no probe of its own.
    QVERIFY(!QCoro::waitFor(client->tryFailoverToStandby()));
    QVERIFY(clock.elapsed() < 500);
    QCOMPARE(standby.requests().size(), 1);

    // Disposal ends the running one at once, with the flag cleared.
    client->dispose();
    QTRY_VERIFY_WITH_TIMEOUT(first.isReady(), 500);
    QVERIFY(!QCoro::waitFor(first));
    QVERIFY(!peer.failoverInProgress());
    QVERIFY(!client->masterIp().has_value());
}

void TstFailover::failoverFromTheSecondAttempt() {
    auto primary = live::startSimulator();
    QVERIFY(primary);
    auto standby = live::startSimulator();
    QVERIFY(standby);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 40ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, primary->port())));
    peer.failoverUrls() = {standby->baseUrl()};
    QList<int> attemptAtProbe;
    connect(standby.get(), &sim::VeltaMasterSimulator::requestReceived, this,
            [&](const sim::SimRequestRecord& r) {
                if (r.path == QLatin1String("/api/snapshot")) {
                    // Notes which reconnection attempt was running when the standby was probed.
                    // The comparison with {2} below checks both the attempt number and that there
                    // was a single probe.
                    attemptAtProbe.append(peer.reconnectAttempt());
                }
            });

    primary->stopListening(); // the channel drops and the primary refuses every connection
    QTRY_COMPARE_WITH_TIMEOUT(client->masterPort(), int(standby->port()), 5000);
    QTRY_COMPARE(client->connectionState(), SatelliteConnectionState::connected);
    // The first attempt only retries the primary; the second fails over.
    QCOMPARE(attemptAtProbe, QList<int>{2});
    // A successful failover resets the count, so a later loss starts again from the first attempt.
    QCOMPARE(peer.reconnectAttempt(), 0);
    QCOMPARE(fake.preferences->storedText(kPortKey),
             std::optional<QString>(QString::number(standby->port())));
    QCOMPARE(standby->connectedSocketCount(), 1);
}

void TstFailover::chainGoesOnAfterABrokenFailover() {
    live::ScriptedMaster standby;
    QVERIFY(standby.start());
    // A snapshot whose warning threshold is a text does not parse.
    standby.handler = [](const live::ScriptedRequest& r) {
        if (r.path == QLatin1String("/api/snapshot")) {
            return live::ScriptedReply::json(200, R"({"snapshot": {"kds_warning_minutes": "10"}})");
        }
        // This grant must never be asked for: the failover breaks on the snapshot, before
        // authentication, as the empty request list below confirms.
        return live::ScriptedReply::json(200, R"({"lease_token": "never-used"})");
    };
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    const quint16 lostPort = live::refusedPort();
    peer.masterIp() = kLocalhost;
    peer.masterPort() = lostPort;
    peer.failoverUrls() = {standby.baseUrl()};

    // The error reaches whoever calls the failover, with the flag cleared and the address untouched.
    const auto caller = [&]() -> QCoro::Task<QString> {
        try {
            co_await client->tryFailoverToStandby();
        } catch (const std::exception& error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };
    QVERIFY(!QCoro::waitFor(caller()).isEmpty());
    QVERIFY(!peer.failoverInProgress());
    QCOMPARE(client->masterPort(), int(lostPort));
    QVERIFY(standby.requestsTo(QStringLiteral("/api/mesh/auth")).isEmpty());

    // The reconnection chain logs it and keeps trying instead of stopping while disconnected.
    testing::LogCapture log;
    // The log capture above starts only after the direct call, so a failure line found in it comes
    // from the reconnection chain.
    client->setTimings([&] {
        VeltaSatelliteClient::Timings t = timings;
        t.reconnectStep = 30ms;
        return t;
    }());
    peer.connectionStateField() = SatelliteConnectionState::disconnected;
    // Starting at 1 makes the next attempt the second one, the first that may fail over, so the
    // test does not spend an attempt on the lost primary alone.
    peer.reconnectAttempt() = 1;
    peer.scheduleReconnect();
    // One of the three requests was made by the direct call earlier. The other two need the chain
    // to survive one broken failover and go on to another.
    QTRY_VERIFY_WITH_TIMEOUT(standby.requestsTo(QStringLiteral("/api/snapshot")).size() >= 3, 5000);
    QVERIFY(
        log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] Failover to standby failed: ")).size() >=
        1);
    // The timer is inactive while an attempt is running, so the check waits for the next pause
    // between attempts.
    QTRY_VERIFY(peer.reconnectTimer() != nullptr && peer.reconnectTimer()->isActive());
    QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);
    // The chain started from 1; attempts 2 and 3 gave the two extra probes, and the one now
    // scheduled brings the count to at least 4.
    QVERIFY(peer.reconnectAttempt() >= 4);
}

void TstFailover::tokenNeverInTheLog() {
    auto primary = live::startSimulator();
    QVERIFY(primary);
    auto standby = live::startSimulator();
    QVERIFY(standby);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 30ms;
    QDateTime now = QDateTime::currentDateTime();
    // The client reads the time through a reference to this variable, so the test can make it pass
    // without waiting. It is declared before the client because it must outlive it.
    auto client = makeClient(fake, timings, [&now] { return now; });
    VeltaSatelliteClientTestPeer peer(*client);
    QStringList tokens;
    connect(client.get(), &VeltaSatelliteClient::changed, this, [&] {
        // Each server can hand out a token of its own, so every distinct one seen at a
        // notification is kept for the search at the end.
        if (peer.leaseToken() && !tokens.contains(*peer.leaseToken())) {
            tokens.append(*peer.leaseToken());
        }
    });
    testing::LogCapture log;

    // Connect, then lose the heartbeat: the client reconnects by itself.
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, primary->port())));
    // Two minutes without a pong exceed the silence window, so the tick called by hand sees a lost
    // heartbeat. The log line checked below confirms it.
    now = now.addSecs(120);
    peer.heartbeatTick();
    QTRY_COMPARE(client->connectionState(), SatelliteConnectionState::connected);
    // The channel is refused, then the primary goes away: the standby takes over.
    primary->setRejectWebSockets(true);
    primary->dropAllWebSockets();
    // The primary is stopped only after a refused channel has been logged; otherwise that failure
    // might never happen. The standby is also made known only now, so the client cannot move to it
    // earlier.
    QTRY_VERIFY(!log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] WebSocket connect failed: "))
                     .isEmpty());
    peer.failoverUrls() = {standby->baseUrl()};
    primary->stopListening();
    QTRY_COMPARE_WITH_TIMEOUT(client->masterPort(), int(standby->port()), 5000);
    QTRY_COMPARE(client->connectionState(), SatelliteConnectionState::connected);
    // Revoked by the standby: the session ends.
    standby->revokeDevice(client->deviceId());
    QTRY_COMPARE(client->connectionState(), SatelliteConnectionState::revoked);

    // At least two tokens must have been collected, so the search below cannot pass on an empty
    // list or cover only the first session.
    QVERIFY(tokens.size() >= 2);
    // These lines prove that the three failures really happened and were logged. Without them, a
    // log free of tokens would only show that little had been written.
    for (const QString& line :
         {QStringLiteral("Heartbeat timeout"), QStringLiteral("WebSocket connect failed: "),
          QStringLiteral("Auth connection error (")}) {
        QVERIFY2(log.contains(line), qPrintable(line));
    }
    for (const QString& token : std::as_const(tokens)) {
        for (const QString& form : tokenForms(token)) {
            QVERIFY2(!log.contains(form), qPrintable(log.text()));
        }
    }
}

// Defines a main of its own, so this source is built as a test program separate from the dispatch
// tests.
QTEST_GUILESS_MAIN(TstFailover)
#include "tst_failover.moc"
