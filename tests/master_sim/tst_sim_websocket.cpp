// The live channel: who may open it, the heartbeat in both directions, snapshot requests, broadcasts,
// revocation and dropped sockets.

#include "sim_test_helpers.h"

#include <QTest>

using namespace velta::sim;
using namespace velta::sim::testing;

// Qt Test calls init() and cleanup() around each test function and each data row, so every case
// starts with a simulator that has no sockets, leases or counters left over from the one before.
class TstSimWebSocket : public QObject {
    Q_OBJECT

    std::unique_ptr<VeltaMasterSimulator> _sim;
    HttpClient _http;

    QString token(const QString& deviceId) { return _sim->issueLease(deviceId).token; }
    // Returns an open client only once the simulator itself lists the device, and null on a
    // refusal or a timeout. A failed QVERIFY returns from a void function and cannot be used here,
    // so each caller checks the pointer before using it.
    std::unique_ptr<WsClient> connected(const QString& deviceId) {
        auto ws = std::make_unique<WsClient>();
        if (!ws->open(wsUrl(*_sim, token(deviceId), deviceId))) {
            return nullptr;
        }
        // An open client socket does not by itself mean that the simulator lists the device. The
        // loop looks every 5 ms for up to 5 seconds, and qWait keeps events running meanwhile.
        // Without it, a broadcast sent right after connecting could miss this display.
        QDeadlineTimer deadline(5000);
        while (_sim->connectedDeviceIds().count(deviceId) == 0 && !deadline.hasExpired()) {
            QTest::qWait(5);
        }
        return _sim->connectedDeviceIds().contains(deviceId) ? std::move(ws) : nullptr;
    }

private Q_SLOTS:
    void init() {
        _sim = startSimulator();
        QVERIFY(_sim);
    }
    void cleanup() { _sim.reset(); }

    // The rows carry only a label, because Qt Test runs the data function before init(), when
    // there is no simulator to issue a token from. The test function turns the label into a token.
    void refusedWithoutValidLease_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no token") << "none";
        QTest::newRow("garbage token") << "garbage";
        QTest::newRow("lease of another display") << "other";
        QTest::newRow("expired lease") << "expired";
        QTest::newRow("revoked device") << "revoked";
    }
    void refusedWithoutValidLease() {
        QFETCH(QString, kind);
        // Stays empty for the "none" row, which matches no branch below.
        QString presented;
        if (kind == QLatin1String("garbage")) {
            presented = QStringLiteral("eyJub3QiOiJzaWduZWQifQ==");
        } else if (kind == QLatin1String("other")) {
            // The lease is issued for kds-2, but the URL below names kds-1, so only the mismatch
            // between the two can cause the refusal.
            presented = token(QStringLiteral("kds-2"));
        } else if (kind == QLatin1String("expired")) {
            // The validity has to be set before the lease is issued. At -1 ms the lease is already
            // past its end when it is made, so the test need not sleep.
            _sim->setLeaseValidity(std::chrono::milliseconds(-1));
            presented = token(QStringLiteral("kds-1"));
        } else if (kind == QLatin1String("revoked")) {
            // The token is issued before the revocation, so this is a lease that was good until
            // the device was revoked.
            presented = token(QStringLiteral("kds-1"));
            _sim->revokeDevice(QStringLiteral("kds-1"));
        }
        WsClient ws;
        QVERIFY(!ws.open(wsUrl(*_sim, presented, QStringLiteral("kds-1"))));
        // Leaves time for a late registration to show up, so that the zero below is not simply
        // read too early.
        QTest::qWait(50);
        QCOMPARE(_sim->connectedSocketCount(), 0);
        // The refusal does not stop the server.
        QCOMPARE(_http.get(_sim->baseUrl() + QStringLiteral("/api/health")).status, 200);
    }

    // An ordinary GET carries no WebSocket handshake, so the endpoint has to answer it in plain
    // HTTP with an error code.
    void plainGetOnWsIsABadRequest() {
        const auto r = _http.get(_sim->baseUrl() + QStringLiteral("/ws"));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.errorCode(), QStringLiteral("WEBSOCKET_REQUIRED"));
    }

    void pingIsAnsweredWithPong() {
        auto ws = connected(QStringLiteral("kds-1"));
        QVERIFY(ws);
        ws->send({{"event", "PING"},
                  {"device_id", "kds-1"},
                  {"app_type", "kds"},
                  {"timestamp", "2024-01-05T12:30:00"}});
        const auto pong = ws->waitForEvent(QStringLiteral("PONG"));
        QVERIFY(pong);
        // The whole object is compared, so any extra member in the answer fails the test.
        QCOMPARE(*pong, (bj::object{{"event", "PONG"}}));
        // What the display sent is kept for its own tests.
        QTRY_COMPARE(_sim->webSocketMessages().size(), 1);
        QCOMPARE(_sim->webSocketMessages().first().deviceId, QStringLiteral("kds-1"));

        // The same PING now has to stay unanswered for the full 200 ms. This relies on
        // waitForEvent not handing out the earlier PONG a second time.
        _sim->setAnswerPings(false);
        ws->send({{"event", "PING"}});
        QVERIFY(!ws->waitForEvent(QStringLiteral("PONG"), 200));
    }

    void simulatorSendsItsOwnPings() {
        auto ws = connected(QStringLiteral("kds-1"));
        QVERIFY(ws);
        // The interval changes while the socket is already open, so the new period must also apply
        // to existing channels.
        _sim->setPingInterval(std::chrono::milliseconds(30));
        QVERIFY(ws->waitForEvent(QStringLiteral("PING")));
        // One PONG is sent however many PINGs have arrived by then, so the count settles at 1.
        ws->send({{"event", "PONG"}});
        QTRY_COMPARE(_sim->pongCount(), 1);
    }

    void snapshotSyncAnswersWithTheSnapshot() {
        auto ws = connected(QStringLiteral("kds-1"));
        QVERIFY(ws);
        ws->send(
            {{"event", "SNAPSHOT_SYNC"}, {"device_id", "kds-1"}, {"timestamp", "2024-01-05T12:30:00.000"}});
        // The request and its answer share the event name; the answer is told apart by its
        // direction and its payload.
        const auto sync = ws->waitForEvent(QStringLiteral("SNAPSHOT_SYNC"));
        QVERIFY(sync);
        const bj::object* payload = objectMember(*sync, "payload");
        QVERIFY(payload);
        QCOMPARE(*payload, _sim->snapshot());
    }

    void malformedMessagesKeepTheChannel() {
        auto ws = connected(QStringLiteral("kds-1"));
        QVERIFY(ws);
        // In order: text that is not JSON, two JSON values that are not objects, an event name
        // that is not text, an unknown event, and an empty message.
        for (const char* junk :
             {"not json", "[1,2,3]", "42", "{\"event\": 7}", "{\"event\":\"UNKNOWN\"}", ""}) {
            ws->sendText(QString::fromLatin1(junk));
        }
        // An open socket alone would not show that messages are still being read; the PONG does.
        ws->send({{"event", "PING"}});
        QVERIFY(ws->waitForEvent(QStringLiteral("PONG")));
        QVERIFY(ws->isOpen());
    }

    void writeIsBroadcastToEveryDisplay() {
        auto grill = connected(QStringLiteral("kds-1"));
        auto bar = connected(QStringLiteral("kds-2"));
        QVERIFY(grill && bar);
        const auto r = _http.post(_sim->baseUrl() + QStringLiteral("/api/kds/orders/KO-1001/bump"),
                                  R"({"order_id":"KO-1001","status":"preparing","device_id":"kds-1"})",
                                  authHeaders(token(QStringLiteral("kds-1")), QStringLiteral("kds-1")));
        QCOMPARE(r.status, 200);
        // The loop includes kds-1, the display that made the write: the sender hears its own
        // change like the others. The payload gives the new status twice, on its own and inside
        // the full order.
        for (WsClient* ws : {grill.get(), bar.get()}) {
            const auto event = ws->waitForEvent(QStringLiteral("KITCHEN_ORDER_BUMPED"));
            QVERIFY(event);
            const bj::object& payload = event->at("payload").as_object();
            QCOMPARE(trimmedString(payload, "order_id"), QStringLiteral("KO-1001"));
            QCOMPARE(trimmedString(payload, "order_status"), QStringLiteral("preparing"));
            QCOMPARE(trimmedString(*objectMember(payload, "order"), "status"), QStringLiteral("preparing"));
        }
    }

    void pushedEventsReachEveryDisplay() {
        auto a = connected(QStringLiteral("kds-1"));
        auto b = connected(QStringLiteral("kds-2"));
        QVERIFY(a && b);
        // All three messages are sent before any is read. The raw text goes out before the new
        // ticket, so once KITCHEN_ORDER_NEW has arrived on a socket the raw text must be there
        // too, and it can be checked without another wait.
        _sim->pushEvent(QStringLiteral("STOCK_UPDATED"), bj::object{{"refresh_catalog", true}});
        _sim->pushRawText(QStringLiteral("{oops"));
        const QString id = _sim->generateTicket();
        for (WsClient* ws : {a.get(), b.get()}) {
            const auto stock = ws->waitForEvent(QStringLiteral("STOCK_UPDATED"));
            QVERIFY(stock);
            QCOMPARE(*stock,
                     (bj::object{{"event", "STOCK_UPDATED"}, {"payload", {{"refresh_catalog", true}}}}));
            const auto created = ws->waitForEvent(QStringLiteral("KITCHEN_ORDER_NEW"));
            QVERIFY(created);
            QCOMPARE(idText(created->at("payload").as_object().at("order").as_object().if_contains("id")),
                     id);
            QVERIFY(ws->texts().contains(QStringLiteral("{oops")));
        }
    }

    void revocationReachesTheDeviceAndClosesIt() {
        auto revoked = connected(QStringLiteral("kds-1"));
        auto other = connected(QStringLiteral("kds-2"));
        QVERIFY(revoked && other);
        _sim->revokeDevice(QStringLiteral("kds-1"), QStringLiteral("Écran remplacé"));
        // The notice has to arrive before the socket closes, otherwise the display would lose its
        // connection without learning the reason.
        const auto event = revoked->waitForEvent(QStringLiteral("SESSION_REVOKED"));
        QVERIFY(event);
        QCOMPARE(event->at("payload").as_object(),
                 (bj::object{{"device_id", "kds-1"}, {"reason", "Écran remplacé"}}));
        QVERIFY(revoked->waitForClose());
        QVERIFY(!other->waitForEvent(QStringLiteral("SESSION_REVOKED"), 100));
        QVERIFY(other->isOpen());
        // Comparing the whole list shows both that kds-1 is gone and that kds-2 is still counted.
        QCOMPARE(_sim->connectedDeviceIds(), QStringList{QStringLiteral("kds-2")});
    }

    void refreshedLeaseIsPushedToItsDevice() {
        auto ws = connected(QStringLiteral("kds-1"));
        QVERIFY(ws);
        const SimIssuedLease fresh = _sim->refreshLease(QStringLiteral("kds-1"));
        const auto event = ws->waitForEvent(QStringLiteral("LEASE_REFRESHED"));
        QVERIFY(event);
        const bj::object& payload = event->at("payload").as_object();
        // The pushed token must be the very one returned to the caller, not a second lease issued
        // for the push.
        QCOMPARE(trimmedString(payload, "lease_token"), fresh.token);
        QCOMPARE(*objectMember(payload, "lease"), fresh.lease);
        QCOMPARE(_sim->verifyLease(fresh.token).check, SimLeaseCheck::Valid);
    }

    void droppedAndRefusedSockets() {
        auto a = connected(QStringLiteral("kds-1"));
        auto b = connected(QStringLiteral("kds-2"));
        QVERIFY(a && b);
        _sim->dropAllWebSockets();
        // Read without waiting: the simulator must forget its sockets within the call, before the
        // clients have seen the close.
        QCOMPARE(_sim->connectedSocketCount(), 0);
        QVERIFY(a->waitForClose());
        QVERIFY(b->waitForClose());

        // The token used next is freshly issued, so the refusal comes from this switch alone.
        // Turning it off again lets the same device connect.
        _sim->setRejectWebSockets(true);
        WsClient refused;
        QVERIFY(!refused.open(wsUrl(*_sim, token(QStringLiteral("kds-1")), QStringLiteral("kds-1"))));
        _sim->setRejectWebSockets(false);
        QVERIFY(connected(QStringLiteral("kds-1")));
    }

    void stopAndRestartListeningOnTheSamePort() {
        auto ws = connected(QStringLiteral("kds-1"));
        QVERIFY(ws);
        // Kept to compare after the restart, since a display goes on using the address it already
        // knows.
        const quint16 port = _sim->port();
        _sim->stopListening();
        QVERIFY(ws->waitForClose());
        const auto down = _http.get(_sim->baseUrl() + QStringLiteral("/api/health"));
        QCOMPARE(down.error, QNetworkReply::ConnectionRefusedError);
        QVERIFY(_sim->startListening());
        QCOMPARE(_sim->port(), port);
        QCOMPARE(_http.get(_sim->baseUrl() + QStringLiteral("/api/health")).status, 200);
        // Leases survive a restart of the listener.
        QVERIFY(connected(QStringLiteral("kds-1")));
    }
};

QTEST_GUILESS_MAIN(TstSimWebSocket)
#include "tst_sim_websocket.moc"
