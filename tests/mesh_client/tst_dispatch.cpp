// The live channel's dispatch: which envelopes reach which handler, which notify, what is dropped and
// what is logged; the heartbeat answers; and the two session events, revocation and lease refresh.

#include "core/models/json_readers.h"
#include "mesh_client/client_keys.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
using velta::testing::LogCapture;
using velta::testing::LoopbackChannel;
using namespace velta::testing::stored_keys;

namespace {

namespace jr = json_readers;

// The client's log wording up to the error text. envelopes() counts lines by this prefix and the
// snapshot test compares a whole line with it, so a change of wording in the client must be made
// here too.
const QString kFailedLine = QStringLiteral("[VeltaSatelliteClient] Failed parsing WS message: ");

// A client with an adjustable clock, a log capture, and a spy on its notifications.
struct Fixture : velta::testing::ClientFixture {
    // The start time is fixed, so results do not depend on when the suite runs. A test moves time
    // by assigning to *f.clock, as the pong test does.
    Fixture()
        : ClientFixture(QDateTime(QDate(2024, 5, 1), QTime(19, 30))) {}
};

// Only the client name varies, which is what tells an old lease from a refreshed one. The other
// fields are constants, so a token encoded by a test can be compared with one the client encodes
// from the same lease.
LanLeaseToken leaseFor(const QString& clientName) {
    LanLeaseToken lease;
    lease.deviceId = QStringLiteral("kds-1");
    lease.clientName = clientName;
    lease.issuedAtMs = 1714590000000;
    // The lease spans 43,200,000 ms after its issue time, that is 12 hours.
    lease.validUntilMs = 1714633200000;
    lease.signature = QStringLiteral("c2lnbmF0dXJl");
    return lease;
}

QString envelope(const QString& event, const QString& payloadJson) {
    // Both values are spliced in as raw JSON text, without escaping. The payload must therefore be
    // complete JSON, which lets rows pass "null" or "[1, 2]" as easily as an object, and an escape
    // inside the event name is left for the JSON parser to decode. The two-argument arg() fills
    // both places in one pass, so a "%1" inside the event would not be replaced again.
    return QStringLiteral(R"({"event": "%1", "payload": %2})").arg(event, payloadJson);
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds each test from the slot of the
// same name ending in _data. A data-driven test runs once per row and builds its client inside the
// function, so no row sees what another left behind.
class TstDispatch : public QObject {
    Q_OBJECT

private slots:
    void envelopes_data();
    void envelopes();
    void handlerFailureKeepsEarlierChangesAndTellsNobody();
    void pongAloneMovesTheSilenceWindow();
    void pingIsAnsweredOnlyOnAnOpenChannel();
    void ticketStreamsFollowTheNotification();
    void sessionRevoked_data();
    void sessionRevoked();
    void revocationDuringDisposalStillForgetsTheToken();
    void revocationOutlivingTheClientStillForgetsTheToken();
    void leaseRefreshed_data();
    void leaseRefreshed();
    void leaseRefreshOutlivingTheClientEndsCleanly();
};

// The columns separate three outcomes: handled, dropped in silence, and failed with a log line.
// The last two both give zero notifications, so only "logged" tells them apart.
void TstDispatch::envelopes_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<int>("tickets");
    QTest::addColumn<bool>("logged");

    const QString ticket = QStringLiteral(R"({"order": {"id": "k1", "status": "pending"}})");
    QTest::newRow("new ticket") << envelope("KITCHEN_ORDER_NEW", ticket) << 1 << 1 << false;
    // The doubled backslashes leave \t and \n as escapes in the JSON text. The parser turns them
    // into a real tab and newline, which the dispatch then trims together with the spaces.
    QTest::newRow("event name trimmed") << envelope(" \\tKITCHEN_ORDER_NEW\\n  ", ticket) << 1 << 1 << false;
    QTest::newRow("event name is case-sensitive") << envelope("kitchen_order_new", ticket) << 0 << 0 << false;
    // Valid JSON of the wrong shape is dropped without a log line, even though the list holds a
    // ticket that would be accepted on its own.
    QTest::newRow("object row with a list payload")
        << envelope("KITCHEN_ORDER_NEW", "[" + ticket + "]") << 0 << 0 << false;
    QTest::newRow("object row without payload") << R"({"event": "KITCHEN_ORDER_NEW"})" << 0 << 0 << false;
    QTest::newRow("object row with a null payload")
        << envelope("KITCHEN_ITEM_TOGGLED", "null") << 0 << 0 << false;
    // The notification follows from the event being handled, not from the list changing: no ticket
    // "zz" is held, the list stays empty, and listeners are still told once.
    QTest::newRow("bump of an unknown ticket still notifies")
        << envelope("KITCHEN_ORDER_BUMPED", R"({"order_id": "zz", "status": "ready"})") << 1 << 0 << false;
    // A recalled ticket the client does not hold is added, so the count goes from 0 to 1.
    QTest::newRow("recall") << envelope("KITCHEN_ORDER_RECALLED", R"({"order": {"id": "k2"}})") << 1 << 1
                            << false;
    QTest::newRow("snapshot with a list payload") << envelope("SNAPSHOT_SYNC", "[1, 2]") << 0 << 0 << false;
    QTest::newRow("snapshot") << envelope("SNAPSHOT_SYNC",
                                          R"({"kitchen_orders": [{"id": "s1"}, {"id": "s2"}]})")
                              << 1 << 2 << false;
    QTest::newRow("unknown event") << envelope("KITCHEN_ORDER_EXPLODED", ticket) << 0 << 0 << false;
    QTest::newRow("event missing") << R"({"payload": {"id": "k1"}})" << 0 << 0 << false;
    QTest::newRow("event null") << R"({"event": null, "payload": {}})" << 0 << 0 << false;
    QTest::newRow("event blank") << R"({"event": "   ", "payload": {}})" << 0 << 0 << false;
    QTest::newRow("event not a text")
        << R"({"event": ["KITCHEN_ORDER_NEW"], "payload": {"id": "k1"}})" << 0 << 0 << false;
    // These three rows parse as JSON but are not objects at the top level, so they count as
    // unknown messages and not as failures. Logging starts with the rows below, where the text
    // itself cannot be parsed.
    QTest::newRow("JSON list") << R"([{"event": "KITCHEN_ORDER_NEW"}])" << 0 << 0 << false;
    QTest::newRow("JSON number") << "42" << 0 << 0 << false;
    QTest::newRow("JSON text") << R"("KITCHEN_ORDER_NEW")" << 0 << 0 << false;
    QTest::newRow("not JSON") << "bonjour la cuisine" << 0 << 0 << true;
    QTest::newRow("truncated JSON") << R"({"event": "KITCHEN_ORDER_NEW", "payload": {"order": {"id": "k1")"
                                    << 0 << 0 << true;
    QTest::newRow("empty text") << "" << 0 << 0 << true;
    // The envelope is well formed here; the failure comes from reading the ticket, whose guest
    // count is a text. Nothing of the ticket is kept and nobody is notified.
    QTest::newRow("ticket that fails to parse")
        << envelope("KITCHEN_ORDER_NEW", R"({"order": {"id": "k1", "guest_count": "quatre"}})") << 0 << 0
        << true;
    QTest::newRow("line that fails to parse")
        << envelope("KITCHEN_ORDER_BUMPED", R"({"order": {"id": "k1", "items": [{"product_id": "12"}]}})")
        << 0 << 0 << true;
    // The 200 opening and 200 closing brackets balance, so the text is not malformed and only its
    // depth can make it fail. A shallow list sent for this event is dropped silently, as in the
    // row above with a list payload, so the log line shows that parsing itself refused it.
    QTest::newRow("deeply nested payload")
        << envelope("KITCHEN_ORDER_NEW", QString(200, QLatin1Char('[')) + QString(200, QLatin1Char(']'))) << 0
        << 0 << true;
}

void TstDispatch::envelopes() {
    QFETCH(QString, message);
    QFETCH(int, notifications);
    QFETCH(int, tickets);
    QFETCH(bool, logged);

    Fixture f;
    // The counts are checked straight after the call, with no turn of the event loop, so these
    // handlers must update the list and notify before handleWsMessage returns.
    f.peer.handleWsMessage(message);
    QCOMPARE(f.changed.count(), notifications);
    QCOMPARE(f.client.kitchenOrders().size(), tickets);
    const QStringList failures = f.log.linesStartingWith(kFailedLine);
    QCOMPARE(failures.size(), logged ? 1 : 0);
    QCOMPARE(f.log.lines().size(), failures.size()); // nothing else is said about a message
}

// A snapshot that breaks at its warning threshold keeps the store name it already applied, logs the
// failure, and sends no notification for it; the next good message goes through as usual.
void TstDispatch::handlerFailureKeepsEarlierChangesAndTellsNobody() {
    Fixture f;
    // The store name is applied first, then the threshold "10" fails because it is a text and not
    // a number. The tickets come after it, so "s1" is never added. Changing the order in which the
    // snapshot is applied changes what this test sees.
    f.peer.handleWsMessage(envelope(
        "SNAPSHOT_SYNC",
        R"({"store_name": "Chez Lina", "kds_warning_minutes": "10", "kitchen_orders": [{"id": "s1"}]})"));
    QCOMPARE(f.client.storeName(), QStringLiteral("Chez Lina"));
    QCOMPARE(f.client.kdsWarningMinutes(), VeltaSatelliteClient::kDefaultWarningMinutes);
    QVERIFY(f.client.kitchenOrders().isEmpty());
    QCOMPARE(f.changed.count(), 0);
    // The whole list is compared, so exactly one line is allowed, and it names the field without
    // repeating the rejected value.
    QCOMPARE(f.log.linesStartingWith(kFailedLine),
             QStringList{kFailedLine + QStringLiteral(R"(value of "kds_warning_minutes" is not a number)")});

    f.peer.handleWsMessage(envelope("KITCHEN_ORDER_NEW", R"({"order": {"id": "k1"}})"));
    QCOMPARE(f.changed.count(), 1);
    QCOMPARE(f.client.kitchenOrders().size(), 1);
}

void TstDispatch::pongAloneMovesTheSilenceWindow() {
    Fixture f;
    const QDateTime opened = *f.clock;
    f.peer.lastPongAt() = opened;

    *f.clock = opened.addSecs(40);
    // The clock already stands 40 seconds later, so a message wrongly taken for a pong would show
    // as a moved time. The candidates are a ping, a ticket, a lower-case event name, and the bare
    // word, which is not JSON. The ticket is given without an "order" wrapper and still counts as
    // one, hence the single notification checked at the end.
    for (const QString& other : {envelope("PING", "{}"), envelope("KITCHEN_ORDER_NEW", R"({"id": "k1"})"),
                                 QStringLiteral(R"({"event": "pong"})"), QStringLiteral("PONG")}) {
        f.peer.handleWsMessage(other);
    }
    QCOMPARE(f.peer.lastPongAt(), std::optional<QDateTime>(opened)); // other messages are no sign of life

    // The event name is trimmed and the payload is ignored. The recorded time is that of the clock
    // when the message is handled, first 40 and then 70 seconds after opening.
    f.peer.handleWsMessage(envelope(" PONG ", R"({"anything": [1, 2, 3]})"));
    QCOMPARE(f.peer.lastPongAt(), std::optional<QDateTime>(opened.addSecs(40)));
    *f.clock = opened.addSecs(70);
    f.peer.handleWsMessage(QStringLiteral(R"({"event": "PONG"})"));
    QCOMPARE(f.peer.lastPongAt(), std::optional<QDateTime>(opened.addSecs(70)));
    QCOMPARE(f.changed.count(), 1); // the ticket only
}

void TstDispatch::pingIsAnsweredOnlyOnAnOpenChannel() {
    {
        Fixture f; // no channel at all
        f.peer.handleWsMessage(envelope("PING", "{}"));
        QCOMPARE(f.changed.count(), 0);
    }
    Fixture f;
    LoopbackChannel channel;
    QVERIFY(channel.connect(f.peer));
    f.peer.handleWsMessage(envelope("PING", R"({"timestamp": "2024-05-01T19:30:00"})"));
    // The answer travels over a real loopback socket, so the test has to let the event loop run
    // before it can be seen.
    QTRY_COMPARE(channel.received.size(), 1);
    const std::optional<boost::json::value> pong = jr::parseJson(channel.received.first());
    QVERIFY(pong.has_value());
    // Equality with the whole object means the answer carries the event and nothing else; the
    // timestamp of the ping is not echoed.
    QCOMPARE(*pong, boost::json::value(boost::json::object{{"event", "PONG"}}));
    QCOMPARE(f.changed.count(), 0);

    // A socket that is no longer open is not written to.
    f.peer.ws()->abort();
    f.peer.handleWsMessage(envelope("PING", "{}"));
    QCoreApplication::processEvents();
    QCOMPARE(channel.received.size(), 1);
}

// The listeners are notified while the message is handled; the ticket streams reach their listeners
// only on a later turn of the loop, after that notification.
void TstDispatch::ticketStreamsFollowTheNotification() {
    Fixture f;
    QStringList seen;
    connect(&f.client, &VeltaSatelliteClient::changed, this,
            [&seen] { seen.append(QStringLiteral("changed")); });
    connect(&f.client, &VeltaSatelliteClient::newKitchenOrder, this,
            [&seen](const KitchenOrder& order) { seen.append(QStringLiteral("new ") + order.id); });
    connect(&f.client, &VeltaSatelliteClient::orderReady, this,
            [&seen](const KitchenOrder& order) { seen.append(QStringLiteral("ready ") + order.id); });

    // k1 arrives already ready, so it is announced on both streams, as new and as ready. k2
    // becomes ready only through the bump in the third message.
    f.peer.handleWsMessage(envelope("KITCHEN_ORDER_NEW", R"({"order": {"id": "k1", "status": "ready"}})"));
    f.peer.handleWsMessage(envelope("KITCHEN_ORDER_NEW", R"({"order": {"id": "k2"}})"));
    f.peer.handleWsMessage(envelope("KITCHEN_ORDER_BUMPED", R"({"order_id": "k2", "status": "ready"})"));
    // No loop turn has happened yet, so only the three direct notifications are recorded. The four
    // stream entries follow later, which makes the seven awaited below.
    QCOMPARE(seen, (QStringList{"changed", "changed", "changed"}));
    QTRY_COMPARE(seen.size(), 7);
    QCOMPARE(seen.mid(3), (QStringList{"new k1", "ready k1", "new k2", "ready k2"}));
}

void TstDispatch::sessionRevoked_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QString>("message");

    const QString fallback = QStringLiteral("Session révoquée par la caisse principale Velta POS.");
    QTest::newRow("no target, no reason") << "{}" << true << fallback;
    // The rows are built before any client exists, so $self stands in for its device id and
    // sessionRevoked() replaces it. The blanks around it check that the target is trimmed before
    // it is compared.
    QTest::newRow("this display") << R"({"device_id": " $self ", "reason": "Appareil retiré"})" << true
                                  << "Appareil retiré";
    QTest::newRow("another display") << R"({"device_id": "kds-other", "reason": "Appareil retiré"})" << false
                                     << "";
    QTest::newRow("blank target means this display")
        << R"({"device_id": "  ", "message": " Au revoir "})" << true << "Au revoir";
    QTest::newRow("null reason falls back to message")
        << R"({"reason": null, "message": "Tablette perdue"})" << true << "Tablette perdue";
    // Null and blank differ. A null reason gives way to "message", as in the row above, while a
    // blank reason is taken as given, and being empty once trimmed it leads to the default text
    // and not to "Tablette perdue".
    QTest::newRow("blank reason does not fall back")
        << R"({"reason": "  ", "message": "Tablette perdue"})" << true << fallback;
    QTest::newRow("reason as a number") << R"({"reason": 451})" << true << "451";
    // The list contains another display's id, but a target is only read from an object, so this
    // counts as a revocation without target and applies here.
    QTest::newRow("payload that is not an object") << R"(["kds-other"])" << true << fallback;
    QTest::newRow("no payload") << "null" << true << fallback;
}

void TstDispatch::sessionRevoked() {
    QFETCH(QString, payload);
    QFETCH(bool, applies);
    QFETCH(QString, message);

    Fixture f;
    const QString token = leaseFor(QStringLiteral("Bistro Atlas")).encodeToken();
    // The token is put in the store as well as in memory, because a revocation has to clear both
    // and each is checked separately.
    f.fake.credentials->secrets.insert(kTokenKey, token);
    f.peer.leaseToken() = token;
    f.peer.lease() = leaseFor(QStringLiteral("Bistro Atlas"));
    f.peer.connectionStateField() = SatelliteConnectionState::connected;
    // This timer plays a reconnection already scheduled. With 60 seconds to run it should not fire
    // during the test, so finding it inactive means the revocation stopped it.
    auto* pending = new QTimer(&f.client);
    pending->start(60000);
    f.peer.reconnectTimer() = pending;
    LoopbackChannel channel;
    QVERIFY(channel.connect(f.peer));
    QSignalSpy revoked(&f.client, &VeltaSatelliteClient::sessionRevoked);

    f.peer.handleWsMessage(
        envelope("SESSION_REVOKED", QString(payload).replace("$self", f.client.deviceId())));

    if (!applies) {
        // Waiting a little before checking gives a wrongly started removal or signal the time to
        // show; an immediate check could pass too early.
        QTest::qWait(20);
        QCOMPARE(f.client.connectionState(), SatelliteConnectionState::connected);
        QCOMPARE(f.peer.leaseToken(), std::optional<QString>(token));
        QVERIFY(f.fake.credentials->secrets.contains(kTokenKey));
        QVERIFY(pending->isActive());
        QVERIFY(channel.masterSideOpen());
        QCOMPARE(revoked.count(), 0);
        QCOMPARE(f.changed.count(), 0);
        return;
    }
    // These checks run before the event loop turns: state, error, lease, token in memory and timer
    // must all be settled before the handler first waits. Removing the stored token and emitting
    // the signal may come later, so they are checked after the wait.
    QCOMPARE(f.client.connectionState(), SatelliteConnectionState::revoked);
    QCOMPARE(f.client.lastErrorCode(), std::optional<QString>(QStringLiteral("DEVICE_REVOKED")));
    QCOMPARE(f.client.lastErrorMessage(), std::optional<QString>(message));
    QVERIFY(!f.client.lease().has_value());
    QVERIFY(!f.peer.leaseToken().has_value());
    QVERIFY(f.peer.reconnectTimer() == nullptr || !f.peer.reconnectTimer()->isActive());

    QTRY_COMPARE(revoked.count(), 1);
    QCOMPARE(revoked.first().first().toString(), message);
    QCOMPARE(f.changed.count(), 1);
    QVERIFY(!f.fake.credentials->secrets.contains(kTokenKey));
    QVERIFY(f.peer.ws() == nullptr);
    QTRY_VERIFY(!channel.masterSideOpen());
    QVERIFY(!f.log.contains(token));
}

namespace {

// Removes a secret only after a while, like a keyring behind D-Bus.
class SlowCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> readSecret(QString key) override { co_return secrets.value(key); }
    QCoro::Task<void> writeSecret(QString key, QString value) override {
        secrets.insert(key, value);
        co_return;
    }
    QCoro::Task<void> removeSecret(QString key) override {
        // The removal is suspended for 30 ms while the event loop runs, which leaves the test time
        // to dispose the client. The key is taken by value, so it stays valid in the coroutine
        // across the wait.
        co_await QCoro::sleepFor(30ms);
        secrets.remove(key);
        // Counted after the erase, so a test that waits for this number can rely on the secret
        // being gone.
        ++removed;
    }
    QHash<QString, QString> secrets;
    int removed = 0;
};

} // namespace

// Disposed while the token is being removed: the removal still completes, the client says nothing
// afterwards, and the suspended handler ends cleanly.
void TstDispatch::revocationDuringDisposalStillForgetsTheToken() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto slow = std::make_shared<SlowCredentialStore>();
    slow->secrets.insert(kTokenKey, QStringLiteral("stored-token"));
    fake.services.credentials = slow;
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);
    peer.leaseToken() = QStringLiteral("stored-token");
    int told = 0;
    QObject probe;
    QObject::connect(&client, &VeltaSatelliteClient::sessionRevoked, &probe, [&told] { ++told; });

    peer.handleWsMessage(envelope("SESSION_REVOKED", "{}"));
    QCOMPARE(client.connectionState(), SatelliteConnectionState::revoked);
    client.dispose();
    QTRY_COMPARE(slow->removed, 1);
    QVERIFY(!slow->secrets.contains(kTokenKey));
    // The removal has ended, but the handler may resume slightly later. The extra 10 ms gives a
    // wrong signal the chance to be counted.
    QTest::qWait(10);
    QCOMPARE(told, 0);
}

// The client is deleted (not only disposed) while the token is being removed: the removal completes,
// and the handler, resumed after the client is gone, touches nothing of it (the sanitizer run checks).
void TstDispatch::revocationOutlivingTheClientStillForgetsTheToken() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto store = std::make_shared<testing::HoldingCredentialStore>();
    store->secrets.insert(kTokenKey, QStringLiteral("stored-token"));
    fake.services.credentials = store;
    auto client = std::make_unique<VeltaSatelliteClient>(fake.services);
    VeltaSatelliteClientTestPeer(*client).leaseToken() = QStringLiteral("stored-token");

    // Holding starts after the token is planted. The count of 1 below shows that the handler is
    // suspended in the removal, so the client is destroyed at exactly that point and not before or
    // after it.
    store->hold = true;
    VeltaSatelliteClientTestPeer(*client).handleWsMessage(envelope("SESSION_REVOKED", "{}"));
    QCOMPARE(store->heldCount(), 1);
    client.reset();
    store->release();

    QVERIFY(!store->secrets.contains(kTokenKey));
    QCOMPARE(store->removeCount(kTokenKey), 1);
    // Gives queued work a turn while the store still exists, so a late access to the deleted
    // client would happen inside this test.
    QCoreApplication::processEvents();
}

void TstDispatch::leaseRefreshed_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("token"); // empty: nothing changes
    QTest::addColumn<QString>("clientName");

    const QString fresh = leaseFor(QStringLiteral("Bistro Atlas")).encodeToken();
    const QString leaseJson = jr::toJsonText(leaseFor(QStringLiteral("Bistro Atlas")).toJson());
    QTest::newRow("lease object: the token is its encoding")
        << QStringLiteral(R"({"lease": %1})").arg(leaseJson) << fresh << "Bistro Atlas";
    QTest::newRow("token only") << QStringLiteral(R"({"lease_token": "%1"})").arg(fresh) << fresh
                                << "Bistro Atlas";
    QTest::newRow("token with blanks")
        << QStringLiteral(R"({"lease_token": "  %1 "})").arg(fresh) << fresh << "Bistro Atlas";
    // When both are sent, the token is stored exactly as received and the lease comes from the
    // object. "opaque-token" does not have to decode, unlike a token sent alone, which is the only
    // source of the lease.
    QTest::newRow("lease object and token as sent")
        << QStringLiteral(R"({"lease": %1, "lease_token": "opaque-token"})").arg(leaseJson) << "opaque-token"
        << "Bistro Atlas";
    QTest::newRow("lease not an object, token decodes")
        << QStringLiteral(R"({"lease": "x", "lease_token": "%1"})").arg(fresh) << fresh << "Bistro Atlas";
    QTest::newRow("neither") << "{}"
                             << ""
                             << "";
    QTest::newRow("token that does not decode") << R"({"lease_token": "pas-un-bail"})"
                                                << ""
                                                << "";
    QTest::newRow("lease not an object, no token") << R"({"lease": [1], "lease_token": "  "})"
                                                   << ""
                                                   << "";
    // The token in the list is a good one, so only the shape of the payload can be the reason for
    // ignoring it.
    QTest::newRow("payload not an object") << QStringLiteral(R"(["%1"])").arg(fresh) << ""
                                           << "";
}

void TstDispatch::leaseRefreshed() {
    QFETCH(QString, payload);
    QFETCH(QString, token);
    QFETCH(QString, clientName);

    Fixture f;
    const QString old = leaseFor(QStringLiteral("Ancien bail")).encodeToken();
    f.fake.credentials->secrets.insert(kTokenKey, old);
    f.peer.leaseToken() = old;
    f.peer.lease() = leaseFor(QStringLiteral("Ancien bail"));
    f.peer.connectionStateField() = SatelliteConnectionState::connected;

    f.peer.handleWsMessage(envelope("LEASE_REFRESHED", payload));

    if (token.isEmpty()) {
        QTest::qWait(10);
        QCOMPARE(f.peer.leaseToken(), std::optional<QString>(old));
        QCOMPARE(f.client.lease()->clientName, QStringLiteral("Ancien bail"));
        QCOMPARE(f.fake.credentials->writeCount(kTokenKey), 0);
        QCOMPARE(f.changed.count(), 0);
        return;
    }
    // The notification is the signal that the refresh is finished: token, lease and stored secret
    // are compared right after it without further waiting.
    QTRY_COMPARE(f.changed.count(), 1);
    QCOMPARE(f.peer.leaseToken(), std::optional<QString>(token));
    QCOMPARE(f.client.lease()->clientName, clientName);
    QCOMPARE(f.fake.credentials->secrets.value(kTokenKey), token);
    QCOMPARE(f.client.connectionState(), SatelliteConnectionState::connected);
    QVERIFY(!f.log.contains(token));
    QVERIFY(!f.log.contains(old));
}

// Deleted while the refreshed token is being stored: the write completes, and neither the handler nor
// the saving it waits on touches the client once they resume (the sanitizer run checks).
void TstDispatch::leaseRefreshOutlivingTheClientEndsCleanly() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto store = std::make_shared<testing::HoldingCredentialStore>();
    fake.services.credentials = store;
    auto client = std::make_unique<VeltaSatelliteClient>(fake.services);
    VeltaSatelliteClientTestPeer peer(*client);
    peer.leaseToken() = leaseFor(QStringLiteral("Ancien bail")).encodeToken();
    peer.lease() = leaseFor(QStringLiteral("Ancien bail"));
    // Gives the saving something to write after the token. Its absence from the preferences at the
    // end is what shows that the saving stopped once the client was gone.
    peer.stationFilter() = QStringLiteral("grill");
    const QString fresh = leaseFor(QStringLiteral("Bistro Atlas")).encodeToken();

    store->hold = true;
    peer.handleWsMessage(envelope("LEASE_REFRESHED", QStringLiteral(R"({"lease_token": "%1"})").arg(fresh)));
    QCOMPARE(store->heldCount(), 1);
    client.reset();
    store->release();

    QCOMPARE(store->secrets.value(kTokenKey), fresh);
    // What follows the token in the saving is left undone once the client is gone.
    QVERIFY(!fake.preferences->contains(QString::fromLatin1(client_keys::kStationFilter)));
    QCoreApplication::processEvents();
}

// Runs the tests under a QCoreApplication, which provides the event loop without needing a
// display. The moc file is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TstDispatch)
#include "tst_dispatch.moc"
