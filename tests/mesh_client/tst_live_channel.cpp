// The live channel as the client drives it: how it opens, the heartbeat and its loss, the end of the
// channel and the reconnection that follows (or not), overlapping connection attempts, the user's
// disconnection, and disposal while the channel is open. The link's own rules: tst_master_link.

#include "core/models/json_readers.h"
#include "mesh_client/client_keys.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_live_servers.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
namespace live = velta::testing::live;
namespace jr = velta::json_readers;
using namespace velta::testing::stored_keys;
using velta::testing::live::makeClient;

namespace {

// Numeric, so connecting needs no name lookup.
const QString kLocalhost = QStringLiteral("127.0.0.1");

// "Now" of the client, moved by the test.
struct ManualClock {
    // The 123 ms are there on purpose: heartbeatSendsPing expects them in the timestamp, as
    // 12:00:05.123.
    QDateTime at = QDateTime(QDate(2024, 3, 14), QTime(12, 0, 5, 123));
    // The returned function holds a pointer to this object and reads `at` at call time, so moving
    // `at` moves the client's time at once. The clock must therefore outlive the client and stay
    // in place: the tests declare it before the client, which is then destroyed first.
    VeltaSatelliteClient::Clock function() {
        return [this] { return at; };
    }
};

// Picks the heartbeats out of the simulator's record by looking for the quoted word, and keeps the
// recorded order. The result is a copy, so call again to see later pings.
QStringList pingsReceived(const sim::VeltaMasterSimulator& master) {
    QStringList pings;
    for (const sim::SimWsMessageRecord& m : master.webSocketMessages()) {
        if (m.text.contains(QLatin1String("\"PING\""))) {
            pings.append(m.text);
        }
    }
    return pings;
}

// A timer object that has fired or been stopped does not count: it must exist and still be
// running.
bool reconnectPending(VeltaSatelliteClientTestPeer& peer) {
    return peer.reconnectTimer() != nullptr && peer.reconnectTimer()->isActive();
}

// A scripted master that grants a lease after `delay` and accepts the live channel.
void grantAfter(live::ScriptedMaster& master, std::chrono::milliseconds delay, int status = 200) {
    // Captured by value, because the handler runs long after this function's parameters are gone.
    master.handler = [delay, status](const live::ScriptedRequest& r) {
        if (r.path != QLatin1String("/api/mesh/auth")) {
            return live::ScriptedReply::json(404, "{}");
        }
        // The body carries a token whatever the status is; with 503, as in
        // timerAttemptYieldsToTheUser, it is the status alone that makes the attempt fail.
        live::ScriptedReply reply = live::ScriptedReply::json(status, R"({"lease_token": "scripted-token"})");
        reply.delay = delay;
        return reply;
    };
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in `_data` supplies the rows of the
// slot it is named after. The class has no fields: each test builds its own master and client, so
// none depends on what another left behind.
class TstLiveChannel : public QObject {
    Q_OBJECT

private slots:
    void queryParametersInOrder_data();
    void queryParametersInOrder();
    void firstMessagesAreNotLost_data();
    void firstMessagesAreNotLost();
    void heartbeatSendsPing();
    void heartbeatLoss_data();
    void heartbeatLoss();
    void socketEndReconnects();
    void noReconnectAfter_data();
    void noReconnectAfter();
    void reconnectIsNotScheduled_data();
    void reconnectIsNotScheduled();
    void reconnectChainKeepsTrying();
    void refusedChannelCountsTwice();
    void supersededAttemptNeverInstallsItsSocket();
    void replacedLinkEndsQuietly();
    void timerAttemptYieldsToTheUser();
    void disconnectDuringAttempt();
    void disconnectForgetsTheMaster();
    void disposedWhileDisconnectingStillForgetsTheMaster();
    void disposeWhileConnected();
};

void TstLiveChannel::queryParametersInOrder_data() {
    QTest::addColumn<QString>("stationFilter"); // empty: none
    QTest::addColumn<QStringList>("keys");
    // The order matters, since the list is compared element by element. The station, when there is
    // one, comes last.
    const QStringList base{"token", "app_type", "device_id", "device_name"};
    QTest::newRow("with a station") << "grill" << (base + QStringList{"station_filter"});
    QTest::newRow("without a station") << "" << base;
}

// Checks the query twice: first as raw text for the names and their order, then decoded for the
// values. The raw pass catches a badly escaped separator, which the decoded values alone might not
// explain.
void TstLiveChannel::queryParametersInOrder() {
    QFETCH(QString, stationFilter);
    QFETCH(QStringList, keys);
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // Characters that mean something in a query must arrive as they were.
    peer.deviceName() = QStringLiteral("Cuisine 1 & 2 + été=chaud");
    // Left unset rather than set to an empty text, so that the second row covers a display that
    // has no filter at all.
    if (!stationFilter.isEmpty()) {
        peer.stationFilter() = stationFilter;
    }

    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    const auto ws = master->requestsTo(QStringLiteral("/ws"));
    QCOMPARE(ws.size(), 1);
    QStringList sentKeys;
    // Split before decoding. If the "&" of the device name were sent unescaped, it would yield an
    // extra part here and the list of names would no longer match.
    for (const QString& part : ws.first().query.split(QLatin1Char('&'))) {
        sentKeys.append(part.section(QLatin1Char('='), 0, 0));
    }
    QCOMPARE(sentKeys, keys);
    const QUrlQuery query(ws.first().query);
    const auto value = [&](const char* key) {
        // QUrlQuery does not turn "+" into a space, so the "+" in the name compares as a real plus
        // sign.
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    QCOMPARE(value("token"), peer.leaseToken().value_or(QString()));
    QCOMPARE(value("app_type"), QStringLiteral("kds"));
    QCOMPARE(value("device_id"), client->deviceId());
    QCOMPARE(value("device_name"), QStringLiteral("Cuisine 1 & 2 + été=chaud"));
    // Without a station this compares empty with empty, as a missing item reads as an empty text.
    // That the parameter is really absent is proved by the list of names above.
    QCOMPARE(value("station_filter"), stationFilter);
    QCOMPARE(master->connectedDeviceIds(), QStringList{client->deviceId()});
}

void TstLiveChannel::firstMessagesAreNotLost_data() {
    QTest::addColumn<QString>("greeting");
    QTest::addColumn<SatelliteConnectionState>("state");
    QTest::addColumn<int>("orders");
    QTest::newRow("a ticket right behind the handshake")
        << R"({"event": "KITCHEN_ORDER_NEW", "payload": {"id": "ko-first", "status": "pending", "items": []}})"
        << SatelliteConnectionState::connected << 1;
    QTest::newRow("a revocation right behind the handshake")
        << R"({"event": "SESSION_REVOKED", "payload": {"reason": "Appareil retiré"}})"
        << SatelliteConnectionState::revoked << 0;
}

// The scripted master sends its greeting as soon as the channel opens, when the client may still
// be finishing its own connection steps. A message dropped in that gap would leave the order list
// empty in the first row, or the state at connected in the second.
void TstLiveChannel::firstMessagesAreNotLost() {
    QFETCH(QString, greeting);
    QFETCH(SatelliteConnectionState, state);
    QFETCH(int, orders);
    live::ScriptedMaster master;
    QVERIFY(master.start());
    grantAfter(master, 0ms);
    master.greeting = {greeting};
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 20ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);

    // The result is left unchecked; what counts is the state the client settles in, tested next.
    QCoro::waitFor(client->connectToMaster(kLocalhost, master.port()));
    QTRY_COMPARE(client->connectionState(), state);
    QTRY_COMPARE(client->kitchenOrders().size(), orders);
    // Five reconnection steps of 20 ms: an unwanted reconnection would have time to show as a
    // pending timer, another state or a second lease request.
    QTest::qWait(100);
    QCOMPARE(client->connectionState(), state);
    QVERIFY(!reconnectPending(peer));
    QCOMPARE(master.requestsTo(QStringLiteral("/api/mesh/auth")).size(), 1);
}

// Lets the real timer send the pings, while the clock given to the client stands still. With no
// time passing, the silence limit cannot be reached however long the test waits.
void TstLiveChannel::heartbeatSendsPing() {
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.heartbeatInterval = 40ms;
    ManualClock clock;
    auto client = makeClient(fake, timings, clock.function());

    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    // Two pings, to show that the timer repeats and does not fire just once.
    QTRY_VERIFY(pingsReceived(*master).size() >= 2);
    const QByteArray ping = pingsReceived(*master).first().toUtf8();
    // Compares the names in order as well, so adding, renaming or moving a field of the envelope
    // fails here.
    QCOMPARE(live::jsonKeys(ping), (QStringList{"event", "device_id", "app_type", "timestamp"}));
    const auto parsed = jr::parseJson(QString::fromUtf8(ping));
    const boost::json::object& envelope = parsed->as_object();
    QCOMPARE(jr::readText(envelope, "event"), QStringLiteral("PING"));
    QCOMPARE(jr::readText(envelope, "device_id"), client->deviceId());
    QCOMPARE(jr::readText(envelope, "app_type"), QStringLiteral("kds"));
    // Local time, no zone designator.
    QCOMPARE(jr::readText(envelope, "timestamp"), QStringLiteral("2024-03-14T12:00:05.123"));
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
}

void TstLiveChannel::heartbeatLoss_data() {
    QTest::addColumn<bool>("pongs");
    QTest::addColumn<QList<int>>("ticks"); // seconds after the channel opened
    QTest::addColumn<int>("lostAt");       // 1-based tick; 0: never

    // No PONG arrives, so silence is counted from the opening: 30 s and 60 s are tolerated, 90 s
    // is too long.
    QTest::newRow("no PONG: lost at the third tick") << false << QList<int>{30, 60, 90} << 3;
    // Pins the limit to the second: at 75 s the channel stays and a PING goes out, at 76 s it is
    // lost.
    QTest::newRow("75 s of silence is still alive") << false << QList<int>{75, 76} << 2;
    // Runs to 150 s, twice the limit, but each PONG restarts the count, so silence is 30 s at
    // every tick.
    QTest::newRow("each PONG keeps it alive") << true << QList<int>{30, 60, 90, 120, 150} << 0;
}

// Plays the heartbeat by hand: moves the clock, calls the tick, then checks what it did. Ticks
// before the loss must each send one PING; the losing tick must close the channel, send nothing
// and schedule a reconnection.
void TstLiveChannel::heartbeatLoss() {
    QFETCH(bool, pongs);
    QFETCH(QList<int>, ticks);
    QFETCH(int, lostAt);

    auto master = live::startSimulator();
    QVERIFY(master);
    master->setAnswerPings(pongs);
    FakePlatform fake = testing::makeFakePlatformServices();
    ManualClock clock;
    // The ticks are offsets from this fixed moment, not from the tick before: {75, 76} means one
    // second between the two.
    const QDateTime opened = clock.at;
    auto client = makeClient(fake, live::fastTimings(), clock.function());
    VeltaSatelliteClientTestPeer peer(*client);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    // The timer must be running, yet the ticks are called directly below. The ping counts are
    // exact, so they hold only while the timer adds no tick of its own.
    QVERIFY(peer.heartbeatTimer() != nullptr && peer.heartbeatTimer()->isActive());
    // Started after the connection, so that the comparison with a single line covers the loss
    // alone.
    testing::LogCapture log;

    for (int i = 0; i < ticks.size(); ++i) {
        clock.at = opened.addSecs(ticks.at(i));
        peer.heartbeatTick();
        const int tick = i + 1;
        if (tick == lostAt) {
            QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);
            QCOMPARE(log.lines(),
                     QStringList{"[VeltaSatelliteClient] Heartbeat timeout — scheduling reconnect"});
            QVERIFY(peer.ws() == nullptr);
            QVERIFY(peer.heartbeatTimer() == nullptr);
            QVERIFY(reconnectPending(peer));
            QCOMPARE(peer.reconnectAttempt(), 1);
            // The client drops its socket at once, but the master learns of it through the
            // network, hence the wait. It also comes before the ping count, which is final once
            // the socket is gone.
            QTRY_COMPARE(master->connectedSocketCount(), 0);
            // One PING for each earlier tick: lost at the third, the master has received two.
            QCOMPARE(pingsReceived(*master).size(), tick - 1);
            // The row ends with the loss; getting past the loop means that the channel survived
            // all its ticks.
            return;
        }
        QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
        QTRY_COMPARE(pingsReceived(*master).size(), tick);
        if (pongs) {
            // Wait for the PONG before moving the clock. Otherwise the next tick could run first
            // and measure the silence from an older answer, or the late PONG would be stamped with
            // the later time.
            QTRY_COMPARE(peer.lastPongAt(), std::optional<QDateTime>(clock.at));
        }
    }
    // Fails a row that expected a loss but never saw one.
    QCOMPARE(lostAt, 0);
    QVERIFY(!reconnectPending(peer));
    QCOMPARE(master->connectedSocketCount(), 1);
}

// The master ends the channel, and the client must come back by itself with a new lease. The
// states are recorded at each notification, because the passage through disconnected and
// authenticating is too short to be polled reliably.
void TstLiveChannel::socketEndReconnects() {
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 50ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    QList<SatelliteConnectionState> states;
    connect(client.get(), &VeltaSatelliteClient::changed, this,
            [&] { states.append(client->connectionState()); });

    master->dropAllWebSockets();
    // One request for the first connection and one for the reconnection.
    QTRY_COMPARE(master->requestsTo(QStringLiteral("/api/mesh/auth")).size(), 2);
    QTRY_COMPARE(client->connectionState(), SatelliteConnectionState::connected);
    // Notifications of the live link itself (events, media) may come first while still connected; the
    // drop must show as `disconnected`, then the new attempt as `authenticating`.
    const qsizetype dropped = states.indexOf(SatelliteConnectionState::disconnected);
    // indexOf gives -1 when the state was never notified.
    QVERIFY(dropped >= 0);
    // The search starts at the drop, so an earlier authenticating would not count; -1 fails this
    // comparison too.
    QVERIFY(states.indexOf(SatelliteConnectionState::authenticating, dropped) > dropped);
    // Success resets the count, so the next loss starts again from the shortest delay.
    QCOMPARE(peer.reconnectAttempt(), 0);
    QTRY_COMPARE(master->connectedSocketCount(), 1);
}

void TstLiveChannel::noReconnectAfter_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<SatelliteConnectionState>("state");
    QTest::newRow("disconnect") << "disconnect" << SatelliteConnectionState::disconnected;
    QTest::newRow("device revoked by an answer") << "revokedAnswer" << SatelliteConnectionState::revoked;
    QTest::newRow("pairing required by an answer")
        << "pairingAnswer" << SatelliteConnectionState::pairingRequired;
    QTest::newRow("SESSION_REVOKED event") << "revokedEvent" << SatelliteConnectionState::revoked;
}

// Brings the client into a state that must stop automatic reconnection, then ends the channel,
// which would normally trigger one (see socketEndReconnects). The state must survive the end of
// the channel and not be overwritten by disconnected.
void TstLiveChannel::noReconnectAfter() {
    QFETCH(QString, cause);
    QFETCH(SatelliteConnectionState, state);
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 20ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));

    if (cause == QLatin1String("disconnect")) {
        QCoro::waitFor(client->disconnect());
    } else if (cause == QLatin1String("revokedAnswer")) {
        // The refusal is handed straight to the client while its channel is open, with no request
        // to the master; the count of lease requests below therefore stays at 1.
        QCoro::waitFor(peer.handleAuthRejection({{"error_code", "DEVICE_REVOKED"}}, 403));
    } else if (cause == QLatin1String("pairingAnswer")) {
        QCoro::waitFor(peer.handleAuthRejection({{"error_code", "PAIRING_REQUIRED"}}, 401));
    } else {
        // The channel is dropped right after this, without a wait, so the event and the end of the
        // channel arrive close together and the revocation must still win.
        master->revokeDevice(client->deviceId());
    }
    // Whatever is left of the channel ends now.
    master->dropAllWebSockets();
    QTRY_VERIFY(peer.ws() == nullptr);
    // More than seven steps of 20 ms, enough for a wrongly scheduled attempt to reach the master.
    QTest::qWait(150);
    QCOMPARE(client->connectionState(), state);
    QVERIFY(!reconnectPending(peer));
    QCOMPARE(master->requestsTo(QStringLiteral("/api/mesh/auth")).size(), 1);
}

void TstLiveChannel::reconnectIsNotScheduled_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("no address") << "noAddress";
    QTest::newRow("blank address") << "blankAddress";
    QTest::newRow("after disconnect") << "manual";
    QTest::newRow("revoked") << "revoked";
    QTest::newRow("pairing required") << "pairing";
    QTest::newRow("disposed") << "disposed";
}

// Calls the scheduling directly, without a master, and expects no timer and no counted attempt.
void TstLiveChannel::reconnectIsNotScheduled() {
    QFETCH(QString, situation);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake, VeltaSatelliteClient::Timings{});
    VeltaSatelliteClientTestPeer peer(*client);
    // A usable address to begin with, so that a refusal in the later branches comes from the
    // situation under test and not from a missing address.
    peer.masterIp() = QStringLiteral("10.0.0.5");
    if (situation == QLatin1String("noAddress")) {
        peer.masterIp().reset();
    } else if (situation == QLatin1String("blankAddress")) {
        // Spaces alone must count as no address, though the optional does hold a value.
        peer.masterIp() = QStringLiteral("  ");
    } else if (situation == QLatin1String("manual")) {
        QCoro::waitFor(client->disconnect());
        // Disconnecting forgets the address. Without putting it back, this row would merely repeat
        // "no address" and prove nothing about the manual disconnection.
        peer.masterIp() = QStringLiteral("10.0.0.5");
    } else if (situation == QLatin1String("revoked")) {
        peer.connectionStateField() = SatelliteConnectionState::revoked;
    } else if (situation == QLatin1String("pairing")) {
        peer.connectionStateField() = SatelliteConnectionState::pairingRequired;
    } else {
        client->dispose();
    }
    peer.scheduleReconnect();
    // Stricter than reconnectPending: no timer may even have been created.
    QVERIFY(peer.reconnectTimer() == nullptr);
    QCOMPARE(peer.reconnectAttempt(), 0);
}

// The master answers 503 every time, and each failure must lead to another attempt. The delays
// grow by one step up to three steps, then stay there.
void TstLiveChannel::reconnectChainKeepsTrying() {
    live::ScriptedMaster master;
    QVERIFY(master.start());
    master.handler = [](const live::ScriptedRequest&) {
        return live::ScriptedReply::json(503, R"({"message": "Démarrage"})");
    };
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 60ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    peer.masterIp() = kLocalhost;
    peer.masterPort() = master.port();

    QStringList outcomes; // the error of each attempt as it ends
    // Reads the error at the moment of the notification, since the next attempt may change it.
    connect(client.get(), &VeltaSatelliteClient::changed, this, [&] {
        if (client->connectionState() == SatelliteConnectionState::disconnected) {
            outcomes.append(client->lastErrorCode().value_or(QString()));
        }
    });
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    peer.scheduleReconnect();
    // The four waits add up to 540 ms; the wide limit leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(outcomes.size() >= 4, 5000);
    const auto requests = master.requests();
    QVERIFY(requests.size() >= 4);
    // Each attempt waits 60, 120, 180 and again 180 ms (timers may fire a little early, never much).
    const QList<qint64> steps{60, 120, 180, 180};
    // The first wait is measured from the scheduling, the others from the previous request as the
    // master received it.
    qint64 previous = start;
    for (int i = 0; i < steps.size(); ++i) {
        const qint64 gap = requests.at(i).atMs - previous;
        // A lower bound only: 54, 108, 162 and 162 ms. A delay stuck at 60 ms would normally miss
        // the second bound, while a slow machine, which just lengthens the gaps, still passes.
        QVERIFY2(gap >= steps.at(i) * 9 / 10,
                 qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(i + 1).arg(gap)));
        previous = requests.at(i).atMs;
        QCOMPARE(outcomes.at(i), QStringLiteral("HTTP_503"));
    }
    // Not an exact count, as a fifth attempt may already be scheduled.
    QVERIFY(peer.reconnectAttempt() >= 4);
}

// The lease is granted but the channel refused. An attempt started by the timer then counts twice,
// so the delay grows faster than one step per attempt; the test pins this down.
void TstLiveChannel::refusedChannelCountsTwice() {
    auto master = live::startSimulator();
    QVERIFY(master);
    master->setRejectWebSockets(true);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    // Long enough that no timer fires during the test, and the interval shows directly how many
    // steps were counted.
    timings.reconnectStep = 1h;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);

    QVERIFY(!QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    QCOMPARE(client->lastErrorCode(), std::optional<QString>("WS_CONNECT_FAILED"));
    QCOMPARE(peer.reconnectAttempt(), 1);
    QCOMPARE(std::chrono::milliseconds(peer.reconnectTimer()->interval()), 1h);
    // A guarded pointer, because the timer may be deleted when it is replaced. The check below
    // accepts either end: deleted, or merely stopped.
    const QPointer<QTimer> first = peer.reconnectTimer();

    // What the timer runs: the attempt schedules once more, and so does the chain after it.
    QCoro::waitFor(peer.reconnectFromTimer(kLocalhost));
    // 1 from the first attempt plus 2 from this one, hence an interval of three steps.
    QCOMPARE(peer.reconnectAttempt(), 3);
    QVERIFY(reconnectPending(peer));
    QCOMPARE(std::chrono::milliseconds(peer.reconnectTimer()->interval()), 3h);
    QVERIFY(!first || !first->isActive());
    // One lease request per attempt: the double count comes from scheduling twice, not from an
    // extra request.
    QCOMPARE(master->requestsTo(QStringLiteral("/api/mesh/auth")).size(), 2);
}

// Two attempts overlap and the older one gets its lease last. It must then give up without
// touching what the newer one set: the socket, the token, the port, the stored settings and the
// error.
void TstLiveChannel::supersededAttemptNeverInstallsItsSocket() {
    live::ScriptedMaster slow;
    QVERIFY(slow.start());
    grantAfter(slow, 300ms);
    auto fast = live::startSimulator();
    QVERIFY(fast);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);

    auto first = client->connectToMaster(kLocalhost, slow.port());
    // Makes the overlap certain: the slow master already holds the first request when the second
    // attempt begins.
    QTRY_COMPARE(slow.requests().size(), 1);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, fast->port())));
    QVERIFY(!QCoro::waitFor(first)); // its answer came after the newer link was up

    QTest::qWait(50);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    QVERIFY(!client->lastErrorCode().has_value());
    QCOMPARE(client->masterPort(), int(fast->port()));
    // The late lease must not even be used to open a channel.
    QVERIFY(slow.requestsTo(QStringLiteral("/ws")).isEmpty());
    QCOMPARE(fast->connectedSocketCount(), 1);
    QVERIFY(peer.ws() != nullptr);
    QCOMPARE(peer.ws()->peerPort(), fast->port());
    // This token comes from the slow master alone, so finding it here would mean that the late
    // answer had replaced the newer lease.
    QVERIFY(peer.leaseToken() != std::optional<QString>("scripted-token"));
    QCOMPARE(fake.preferences->storedText(kPortKey), std::optional<QString>(QString::number(fast->port())));
}

// Connecting elsewhere while connected closes the old channel on purpose. That end must not be
// taken for a loss, which would start a reconnection and disturb the new link.
void TstLiveChannel::replacedLinkEndsQuietly() {
    live::ScriptedMaster first;
    QVERIFY(first.start());
    grantAfter(first, 0ms);
    auto second = live::startSimulator();
    QVERIFY(second);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 20ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);

    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, first.port())));
    // The master must have seen the channel open, or the zero expected after the switch would
    // prove nothing.
    QTRY_COMPARE(first.openSocketCount(), 1);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, second->port())));
    // The first link was closed before the second opened; its end reaches nobody.
    QCOMPARE(first.openSocketCount(), 0);
    first.dropWebSockets();
    QTest::qWait(100);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    QVERIFY(!reconnectPending(peer));
    QCOMPARE(second->connectedSocketCount(), 1);
    // A reconnection after the switch would show here as a second request.
    QCOMPARE(second->requestsTo(QStringLiteral("/api/mesh/auth")).size(), 1);
}

// An attempt started by the timer is still waiting when the user picks another master. Its failure
// arrives after the user's link is up, and must then lead neither to a failover nor to another
// reconnection.
void TstLiveChannel::timerAttemptYieldsToTheUser() {
    live::ScriptedMaster lost;
    QVERIFY(lost.start());
    grantAfter(lost, 300ms, 503);
    live::ScriptedMaster standby;
    QVERIFY(standby.start());
    auto chosen = live::startSimulator();
    QVERIFY(chosen);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.reconnectStep = 20ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    peer.masterIp() = kLocalhost;
    peer.masterPort() = lost.port();
    peer.reconnectAttempt() = 2; // a failed attempt here would fail over next
    peer.failoverUrls() = {standby.baseUrl()};

    auto chain = peer.reconnectFromTimer(kLocalhost);
    QTRY_COMPARE(lost.requests().size(), 1);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, chosen->port())));
    // Lets the old attempt run to its end, so that the checks below cover what it does after its
    // 503.
    QCoro::waitFor(chain);

    QTest::qWait(100);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
    QCOMPARE(client->masterPort(), int(chosen->port()));
    // The standby master would get a request if the stale failure still triggered a failover.
    QVERIFY(standby.requests().isEmpty());
    QVERIFY(!peer.failoverInProgress());
    QVERIFY(!reconnectPending(peer));
    QCOMPARE(lost.requests().size(), 1);
}

// The user disconnects while the lease is still being waited for. The answer that arrives later
// must not bring back the address, the token or the channel.
void TstLiveChannel::disconnectDuringAttempt() {
    live::ScriptedMaster master;
    QVERIFY(master.start());
    grantAfter(master, 200ms);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);

    auto attempt = client->connectToMaster(kLocalhost, master.port());
    // The request has reached the master, so the disconnection falls within the 200 ms before its
    // answer.
    QTRY_COMPARE(master.requests().size(), 1);
    QCoro::waitFor(client->disconnect());
    QVERIFY(!QCoro::waitFor(attempt));

    QTest::qWait(100);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);
    QVERIFY(!client->masterIp().has_value());
    QVERIFY(!peer.leaseToken().has_value());
    QVERIFY(master.requestsTo(QStringLiteral("/ws")).isEmpty());
    // Storage is checked as well as memory: a late lease written there would outlast this client.
    QVERIFY(!fake.preferences->contains(kIpKey));
    QVERIFY(!fake.credentials->secrets.contains(kTokenKey));
    QVERIFY(!reconnectPending(peer));
}

void TstLiveChannel::disconnectForgetsTheMaster() {
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    peer.stationFilter() = QStringLiteral("grill");
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    // Shows that the token was stored, so that its absence later proves a removal.
    QVERIFY(fake.credentials->secrets.contains(kTokenKey));
    const qsizetype orders = client->kitchenOrders().size();
    // Plants an error, so that the check after disconnecting shows it being cleared and not just
    // absent from the start.
    peer.lastErrorCodeField() = QStringLiteral("X");
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);

    QCoro::waitFor(client->disconnect());
    QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);
    QVERIFY(!client->lastErrorCode().has_value());
    QVERIFY(!client->lastErrorMessage().has_value());
    QVERIFY(!client->masterIp().has_value());
    // The port has no empty state: it goes back to its default.
    QCOMPARE(client->masterPort(), 8089);
    QVERIFY(!client->lease().has_value());
    QVERIFY(!peer.leaseToken().has_value());
    QVERIFY(peer.manualDisconnect());
    QVERIFY(changed.count() >= 1);
    QVERIFY(!fake.preferences->contains(kIpKey));
    QVERIFY(!fake.preferences->contains(kPortKey));
    QVERIFY(!fake.credentials->secrets.contains(kTokenKey));
    QTRY_COMPARE(master->connectedSocketCount(), 0);
    // The restaurant data and the display's own settings stay.
    QCOMPARE(client->kitchenOrders().size(), orders);
    QCOMPARE(client->stationFilter(), std::optional<QString>("grill"));
    QVERIFY(fake.preferences->contains(QString::fromLatin1(client_keys::kDeviceId)));

    // The next connection by hand turns automatic reconnection back on.
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    QVERIFY(!peer.manualDisconnect());
}

// The display closes right after "disconnect", while the channel is still closing: the master
// register is forgotten all the same (else the next start reconnects to it), but nothing is announced.
void TstLiveChannel::disposedWhileDisconnectingStillForgetsTheMaster() {
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    QVERIFY(fake.preferences->contains(kIpKey));
    QVERIFY(fake.credentials->secrets.contains(kTokenKey));
    // Created after the connection, so the zero expected below concerns the disconnection and
    // disposal alone.
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);
    // More than the loopback buffers hold: the channel cannot finish closing before it has gone out.
    QVERIFY(peer.ws() != nullptr);
    peer.ws()->sendBinaryMessage(QByteArray(16 * 1024 * 1024, 'x'));

    QCoro::Task<void> disconnecting = client->disconnect();
    // If the task were already finished, disposal would no longer interrupt anything and the test
    // would lose its point.
    QVERIFY(!disconnecting.isReady()); // waiting for the channel to close
    client->dispose();
    // Disposal must not leave the task hanging: it has to resume and finish, since the removal
    // from storage is checked after it.
    QTRY_VERIFY(disconnecting.isReady());

    QVERIFY(!fake.preferences->contains(kIpKey));
    QVERIFY(!fake.preferences->contains(kPortKey));
    QVERIFY(!fake.credentials->secrets.contains(kTokenKey));
    QCOMPARE(changed.count(), 0);
    // The state keeps its last announced value, in line with the absence of notifications.
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
}

// Disposal ends the channel silently: no notification, no further PING and no reconnection. Both
// timings are 20 ms, so the 100 ms wait spans five periods of either timer, had one been left
// running.
void TstLiveChannel::disposeWhileConnected() {
    auto master = live::startSimulator();
    QVERIFY(master);
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient::Timings timings = live::fastTimings();
    timings.heartbeatInterval = 20ms;
    timings.reconnectStep = 20ms;
    auto client = makeClient(fake, timings);
    VeltaSatelliteClientTestPeer peer(*client);
    QVERIFY(QCoro::waitFor(client->connectToMaster(kLocalhost, master->port())));
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);

    client->dispose();
    // Checked at once: the client lets go of its socket and timer before dispose returns, whereas
    // the master sees the end a little later.
    QVERIFY(peer.ws() == nullptr);
    QVERIFY(peer.heartbeatTimer() == nullptr);
    QTRY_COMPARE(master->connectedSocketCount(), 0);
    // Cleared once the socket is gone, to discard a PING sent before disposal; whatever is
    // recorded from here on would be a fault.
    master->clearWebSocketMessages();
    QTest::qWait(100);
    QCOMPARE(changed.count(), 0);
    QVERIFY(pingsReceived(*master).isEmpty());
    QCOMPARE(master->requestsTo(QStringLiteral("/api/mesh/auth")).size(), 1);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
}

// Runs with a QCoreApplication: the event loop that sockets and timers need, without a display.
QTEST_GUILESS_MAIN(TstLiveChannel)
#include "tst_live_channel.moc"
