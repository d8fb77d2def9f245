// Disposal and the event streams: after dispose, nothing changes, nothing notifies and nothing is
// delivered, including answers that arrive late.

#include "mesh_client/velta_media_cache_service.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace velta;
using namespace std::chrono_literals;
using velta::testing::FakePlatform;
using namespace velta::testing::stored_keys;

namespace {

// Answers every read after a delay, like a keyring behind D-Bus.
class SlowCredentialStore : public CredentialStore {
public:
    // The key is a by-value parameter so that the coroutine frame holds its own copy, which is
    // still valid after the suspension below.
    QCoro::Task<std::optional<QString>> readSecret(QString key) override {
        co_await QCoro::sleepFor(50ms);
        // Counted after the delay, so the number says how many answers were given, not how many
        // were asked for. lateStoreAnswerChangesNothing relies on this to show that the answer
        // really came in after disposal.
        ++answered;
        co_return secrets.value(key);
    }
    QCoro::Task<void> writeSecret(QString key, QString value) override {
        secrets.insert(key, value);
        co_return;
    }
    QCoro::Task<void> removeSecret(QString key) override {
        secrets.remove(key);
        co_return;
    }
    // Public so that a test can seed secrets directly, without running a coroutine.
    QHash<QString, QString> secrets;
    int answered = 0;
};

// The other fields keep their defaults, because the tests tell orders apart by id alone.
KitchenOrder order(const QString& id) {
    KitchenOrder o;
    o.id = id;
    return o;
}

// Valid for one hour on the system clock, since the clients in these tests are built without a
// clock of their own.
QString validToken() {
    LanLeaseToken lease;
    lease.clientName = QStringLiteral("Bistro Atlas");
    lease.validUntilMs = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    return lease.encodeToken();
}

} // namespace

// Each test builds its own fake platform and client, so no state passes from one test to the next.
class TstClientLifecycle : public QObject {
    Q_OBJECT

private slots:
    void eventsArriveOnTheNextLoopTurn();
    void eventWithoutListenerIsLost();
    void nothingAfterDispose();
    void lateStoreAnswerChangesNothing();
    void storeAnswerAfterTheClientIsGoneEndsTheStart();
    void disposeResumesWaitingRequests();
};

void TstClientLifecycle::eventsArriveOnTheNextLoopTurn() {
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);
    QSignalSpy orders(&client, &VeltaSatelliteClient::newKitchenOrder);
    QSignalSpy ready(&client, &VeltaSatelliteClient::orderReady);
    QSignalSpy revoked(&client, &VeltaSatelliteClient::sessionRevoked);

    peer.publishNewKitchenOrder(order(QStringLiteral("ko-1")));
    peer.publishNewKitchenOrder(order(QStringLiteral("ko-2")));
    peer.publishOrderReady(order(QStringLiteral("ko-3")));
    peer.publishSessionRevoked(QStringLiteral("Appareil révoqué"));
    // Nothing synchronously: listeners get the events once the publishing operation has finished.
    QCOMPARE(orders.count(), 0);
    QCOMPARE(revoked.count(), 0);

    // Waiting for the second order runs the event loop. The checks after it do not wait, so the
    // ready and revoked events must have been delivered by the time both orders are in.
    QTRY_COMPARE(orders.count(), 2);
    QCOMPARE(orders.at(0).at(0).value<KitchenOrder>().id, QStringLiteral("ko-1"));
    QCOMPARE(orders.at(1).at(0).value<KitchenOrder>().id, QStringLiteral("ko-2"));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).value<KitchenOrder>().id, QStringLiteral("ko-3"));
    QCOMPARE(revoked.count(), 1);
    QCOMPARE(revoked.at(0).at(0).toString(), QStringLiteral("Appareil révoqué"));
}

void TstClientLifecycle::eventWithoutListenerIsLost() {
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);
    // No spy is attached yet. The loop does not turn before the next line attaches one, so
    // delivery alone would still reach it: the test requires that an event goes only to listeners
    // present when it was published.
    peer.publishNewKitchenOrder(order(QStringLiteral("early")));
    QSignalSpy orders(&client, &VeltaSatelliteClient::newKitchenOrder);
    peer.publishNewKitchenOrder(order(QStringLiteral("late")));
    QTRY_COMPARE(orders.count(), 1);
    // The count can reach 1 before a wrongly kept event arrives, so the loop runs a little longer
    // and the count is checked again.
    QTest::qWait(20);
    QCOMPARE(orders.count(), 1);
    QCOMPARE(orders.at(0).at(0).value<KitchenOrder>().id, QStringLiteral("late"));
}

void TstClientLifecycle::nothingAfterDispose() {
    FakePlatform fake = testing::makeFakePlatformServices();
    // With a usable token in the store, an init that ran despite disposal would load a lease, and
    // the lease check at the end would fail.
    fake.credentials->secrets.insert(kTokenKey, validToken());
    auto client = std::make_unique<VeltaSatelliteClient>(fake.services);
    VeltaSatelliteClientTestPeer peer(*client);
    QSignalSpy changed(client.get(), &VeltaSatelliteClient::changed);
    QSignalSpy orders(client.get(), &VeltaSatelliteClient::newKitchenOrder);
    QSignalSpy revoked(client.get(), &VeltaSatelliteClient::sessionRevoked);

    // Already under way when the client goes: still not delivered.
    peer.publishNewKitchenOrder(order(QStringLiteral("ko-1")));
    peer.publishSessionRevoked(QStringLiteral("révoqué"));
    client->dispose();
    QVERIFY(client->isDisposed());
    // Checked without a loop turn in between: the flag, the media cache and the network manager
    // must be settled when dispose returns.
    QVERIFY(peer.manualDisconnect());
    QVERIFY(client->mediaCache()->isDisposed());
    QVERIFY(peer.http() == nullptr);

    // The calls from here on would change, publish or store something on a live client. waitFor
    // also requires that the two coroutines finish on a disposed client instead of hanging.
    QCoro::waitFor(client->init());
    QCoro::waitFor(client->setStationFilter(QStringLiteral("grill")));
    client->setConnectionState(SatelliteConnectionState::connected);
    peer.publishOrderReady(order(QStringLiteral("ko-2")));
    peer.notify();
    client->dispose(); // a second call does nothing
    // Gives queued deliveries a chance to reach the spies, otherwise the zero counts below would
    // prove nothing.
    QTest::qWait(20);

    QCOMPARE(changed.count(), 0);
    QCOMPARE(orders.count(), 0);
    QCOMPARE(revoked.count(), 0);
    QCOMPARE(client->connectionState(), SatelliteConnectionState::disconnected);
    QVERIFY(!client->stationFilter().has_value());
    QVERIFY(!client->lease().has_value());
    QCOMPARE(fake.preferences->totalWrites(), 0);
    // No read at all shows that init stopped before it asked the credential store.
    QCOMPARE(fake.credentials->readCount, 0);
    QVERIFY(!QDir(fake.folders->applicationSupportDir()).exists());
}

void TstClientLifecycle::lateStoreAnswerChangesNothing() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto slow = std::make_shared<SlowCredentialStore>();
    slow->secrets.insert(kTokenKey, validToken());
    // Replaced before the client is built, because the constructor is what receives the services.
    fake.services.credentials = slow;
    // A queued entry that init would load if it went on after the late answer; the outbox must
    // stay empty instead.
    fake.preferences->values.insert(QString::fromLatin1(kOfflineOutboxKey),
                                    QStringLiteral(R"([{"idempotency_key":"k","path":"/p","body":{}}])"));
    VeltaSatelliteClient client(fake.services);
    QSignalSpy changed(&client, &VeltaSatelliteClient::changed);

    QCoro::Task<void> running = client.init();
    // Proves that init is suspended in the 50 ms read, so that dispose falls in the middle of it.
    QVERIFY(!running.isReady());
    client.dispose();
    QTRY_VERIFY(running.isReady());

    // The answer did arrive, so the unchanged state below is not just the result of a read that
    // never ended.
    QCOMPARE(slow->answered, 1);
    QVERIFY(!client.lease().has_value());
    // The default name, not the "Bistro Atlas" of the stored lease.
    QCOMPARE(client.storeName(), QStringLiteral("Velta POS"));
    QVERIFY(client.offlineOutbox().isEmpty());
    QVERIFY(!QDir(fake.folders->applicationSupportDir()).exists());
    QCOMPARE(changed.count(), 0);
}

// The client is deleted, not only disposed, while the start waits for the stored lease: the start ends
// at the answer without touching the deleted client (the sanitizer run checks) and goes no further.
void TstClientLifecycle::storeAnswerAfterTheClientIsGoneEndsTheStart() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto store = std::make_shared<testing::HoldingCredentialStore>();
    store->secrets.insert(kTokenKey, validToken());
    fake.services.credentials = store;
    auto client = std::make_unique<VeltaSatelliteClient>(fake.services);

    store->hold = true;
    QCoro::Task<void> running = client->init();
    // One read is held back, so init is suspended at the credential store when the client is
    // deleted.
    QCOMPARE(store->heldCount(), 1);
    // The coroutine frame belongs to running, not to the client, so it outlives the client and is
    // resumed by the release.
    client.reset();
    store->release();

    // No loop turn is needed: releasing the answer runs the start to its end.
    QVERIFY(running.isReady());
    QCOMPARE(store->readCount, 1);
    QVERIFY(!QDir(fake.folders->applicationSupportDir()).exists());
    // Runs work still queued, so that a leftover callback into the deleted client would show here.
    QCoreApplication::processEvents();
}

// A request still waiting for its answer when the client goes must end (with an error) rather than
// stay suspended forever with the deleted network manager.
void TstClientLifecycle::disposeResumesWaitingRequests() {
    QTcpServer silent; // accepts, never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    FakePlatform fake = testing::makeFakePlatformServices();
    VeltaSatelliteClient client(fake.services);
    VeltaSatelliteClientTestPeer peer(client);

    bool resumed = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that outlives the task. Calling a temporary lambda would leave them dangling after the first
    // suspension.
    auto waiting = [&]() -> QCoro::Task<void> {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/health").arg(silent.serverPort())));
        QNetworkReply* reply = peer.http()->get(request);
        // Has to come before the co_await, since what follows it runs only once the reply has
        // finished.
        peer.trackReply(reply);
        co_await reply;
        error = reply->error();
        resumed = true;
        reply->deleteLater();
    };
    QCoro::Task<void> task = waiting();
    QTRY_VERIFY(silent.hasPendingConnections()); // the request reached the server
    QTest::qWait(20);
    // Still suspended after the request reached the server, so the later resumption can be put
    // down to dispose.
    QVERIFY(!resumed);

    client.dispose();
    QTRY_VERIFY(resumed);
    // The error Qt reports for an aborted reply, which tells the cancellation apart from a refused
    // connection or a timeout.
    QCOMPARE(error, QNetworkReply::OperationCanceledError);
    // The coroutine writes to locals of this test, so it must have ended before they go out of
    // scope.
    QTRY_VERIFY(task.isReady());
}

// Provides a QCoreApplication, whose event loop the timers, network replies and queued events
// need, without requiring a display.
QTEST_GUILESS_MAIN(TstClientLifecycle)
#include "tst_client_lifecycle.moc"
