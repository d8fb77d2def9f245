// The kitchen writes and the outbox replay driven without a client: a register of canned answers on
// loopback, a session pointed at it, a store with one ticket, and hooks that record what the writes ask
// of the rest of the client.

#include "core/models/json_readers.h"
#include "mesh_client/session/device_session.h"
#include "mesh_client/store/restaurant_store.h"
#include "mesh_client/writes/kitchen_writes.h"
#include "support/fake_platform.h"
#include "support_canned_http_server.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

using namespace velta;
using velta::testing::CannedHttpServer;
using velta::testing::CannedReply;
using velta::testing::FakePlatform;
namespace bj = boost::json;
namespace jr = velta::json_readers;

namespace {

// Fixed clock handed to both the store and the outbox, so nothing here depends on the real time.
// It stands ten minutes after the ticket's created_at of 12:20.
const QDateTime kNow = QDateTime(QDate(2024, 3, 14), QTime(12, 30));

// The hooks capture this and read the fixture's fields on each call, so a test can change a flag
// after construction and the next write sees it. The fixture must therefore stay where it was
// built.
struct WritesFixture {
    explicit WritesFixture(quint16 port) {
        session.setMaster(QStringLiteral("127.0.0.1"), port);
        // This token has to come back as "Bearer lease-token" in the Authorization header, which
        // bumpOutcome compares literally.
        session.setLease(std::nullopt, QStringLiteral("lease-token"));
        // Ticket and item both start as pending, so a status that differs from pending later shows
        // that a write was applied to the store.
        store.tickets().applyKitchenOrderNew(jr::parseObject(QStringLiteral(
            R"({"order":{"id":"KO-1","order_number":"#07","status":"pending","created_at":"2024-03-14T12:20:00",
                "items":[{"id":"KO-1-L1","product_label":"Tajine","status":"pending","station":"chaud"}]}})")));
        KitchenWrites::Hooks hooks;
        hooks.isConnected = [this] { return connected; };
        hooks.isDemoMode = [this] { return demo; };
        // The co_return makes this lambda a coroutine that ends at once with a finished task. The
        // recorded status lets a test check both that the hook ran and which answer triggered it.
        hooks.authRejected = [this](bj::object, int status) -> QCoro::Task<void> {
            rejectedStatuses.append(status);
            co_return;
        };
        hooks.notify = [this] { ++notified; };
        hooks.refreshSnapshot = [this] { ++refreshes; };
        writes = std::make_unique<KitchenWrites>(&http, session, store, outbox, std::move(hooks));
        writes->setTimings({std::chrono::milliseconds(3000), {}});
    }

    // Declaration order matters: session and outbox are built from fake's members, and writes
    // comes after the http, session, store and outbox it works on, so it is destroyed before them.
    FakePlatform fake = testing::makeFakePlatformServices();
    QNetworkAccessManager http;
    DeviceSession session{fake.preferences, fake.credentials};
    RestaurantStore store{8, 15, [] { return kNow; }};
    OfflineOutbox outbox{fake.preferences, [] { return kNow; }};
    // Held by pointer so that a test can destroy the writes alone while the session, store and
    // outbox live on.
    std::unique_ptr<KitchenWrites> writes;
    bool connected = true;
    bool demo = false;
    QList<int> rejectedStatuses;
    int notified = 0;
    int refreshes = 0;
};

// Needs at least one ticket in the store, since first() must not be called on an empty list. The
// fixture's constructor provides it.
KitchenStatus ticketStatus(const RestaurantStore& store) {
    return store.kitchenOrders().first().status;
}

} // namespace

class TstKitchenWrites : public QObject {
    Q_OBJECT

private slots:
    void bumpOutcome_data();
    void bumpOutcome();
    void newWriteWaitsBehindTheQueue();
    void unreachableRegisterKeepsTheWriteQueued();
    void demoModeSendsNothing();
    void deletedWhileAWriteIsInFlight_data();
    void deletedWhileAWriteIsInFlight();
};

// Each row gives one answer from the register and where the write must end up: applied, dropped or
// still queued. Values follow the order of the addColumn calls, and QFETCH must use the same names
// and types.
void TstKitchenWrites::bumpOutcome_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("staysQueued");
    QTest::addColumn<bool>("leaseRefused");
    QTest::newRow("accepted") << 200 << QByteArray(R"({"success":true})") << true << false << false;
    // A final refusal leaves nothing behind: the ticket stays pending and the outbox ends empty,
    // so the conflict is not sent again.
    QTest::newRow("refused for good")
        << 409 << QByteArray(R"({"error_code":"CONFLICT"})") << false << false << false;
    // The only row that expects authRejected to run, with the list of recorded statuses equal to
    // {401}.
    QTest::newRow("lease refused") << 401 << QByteArray(R"({"error_code":"INVALID_LEASE"})") << false << false
                                   << true;
    QTest::newRow("register busy: retried later") << 503 << QByteArray("{}") << false << true << false;
    // A 503 that claims success must not turn a queued write into an accepted one.
    QTest::newRow("busy answer claiming success")
        << 503 << QByteArray(R"({"success":true})") << false << true << false;
}

void TstKitchenWrites::bumpOutcome() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(bool, staysQueued);
    QFETCH(bool, leaseRefused);
    CannedHttpServer server;
    QVERIFY(server.listen());
    server.handler = [&](const testing::CannedRequest&) {
        return CannedReply{status, "application/json", body};
    };
    // The port is read only after listen() has succeeded. The fixture is also declared after the
    // server, so it is torn down first.
    WritesFixture f(server.port());

    // waitFor runs an event loop until the task ends, which lets the request and its answer be
    // processed while the test stands on this line.
    const bool result = QCoro::waitFor(
        f.writes->bumpKitchenOrder(QStringLiteral("KO-1"), KitchenStatus::ready, std::nullopt));
    QCOMPARE(result, accepted);
    // Holds for the 503 rows too: a write kept for later is not sent a second time before the call
    // returns.
    QCOMPARE(server.requests.size(), 1);
    const bj::object sent = jr::parseObject(QString::fromUtf8(server.requests.first().body));
    QCOMPARE(jr::readText(sent, "status"), QStringLiteral("ready"));
    QCOMPARE(server.requests.first().header("Authorization"),
             std::optional<QByteArray>("Bearer lease-token"));
    // The expected key is taken from the body that was sent, so header and body must carry the
    // same one.
    QCOMPARE(server.requests.first().header("X-Idempotency-Key"),
             std::optional<QByteArray>(jr::readText(sent, "idempotency_key").toUtf8()));
    QCOMPARE(ticketStatus(f.store), accepted ? KitchenStatus::ready : KitchenStatus::pending);
    QCOMPARE(f.outbox.records().size(), staysQueued ? 1 : 0);
    QCOMPARE(f.writes->ticketsWithPendingWrites().contains(QStringLiteral("KO-1")), staysQueued);
    QCOMPARE(f.rejectedStatuses, leaseRefused ? QList<int>{status} : QList<int>{});
    // An error is also set when the write stays queued, so an error alone does not mean the write
    // was dropped.
    QCOMPARE(f.writes->lastRpcError().has_value(), !accepted);
}

// The register sees this display's writes in the order they were made: a new write goes after the
// queued one, and its caller hears its own answer.
void TstKitchenWrites::newWriteWaitsBehindTheQueue() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    server.handler = [](const testing::CannedRequest&) { return CannedReply{}; };
    WritesFixture f(server.port());
    // Placed straight into the outbox with a known key, so the replayed request can be told apart
    // from the new bump.
    QVERIFY(f.outbox.enqueue(
        bj::object{{"order_id", "KO-1"}, {"status", "preparing"}, {"idempotency_key", "k-old"}},
        QStringLiteral("k-old"), QStringLiteral("/api/kds/orders/KO-1/bump")));
    // Attached before the bump, because a spy misses signals emitted before it exists.
    QSignalSpy progress(f.writes.get(), &KitchenWrites::outboxProgress);

    const bool result = QCoro::waitFor(
        f.writes->bumpKitchenOrder(QStringLiteral("KO-1"), KitchenStatus::ready, std::nullopt));
    QVERIFY(result);
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(server.requests[0].header("X-Idempotency-Key"), std::optional<QByteArray>("k-old"));
    QCOMPARE(jr::readText(jr::parseObject(QString::fromUtf8(server.requests[1].body)), "status"),
             QStringLiteral("ready"));
    QVERIFY(f.outbox.isEmpty());
    QCOMPARE(ticketStatus(f.store), KitchenStatus::ready);
    // The signal may come after the bump has returned, so this waits for it instead of checking
    // once.
    QTRY_VERIFY(progress.count() >= 1);
    // A replay that delivered asks for a fresh snapshot.
    QCOMPARE(f.refreshes, 1);
}

void TstKitchenWrites::unreachableRegisterKeepsTheWriteQueued() {
    WritesFixture f(CannedHttpServer::closedPort());
    // The result is false although the write is kept: the caller learns that the register has not
    // accepted it, not that it is lost.
    const bool result = QCoro::waitFor(
        f.writes->toggleKitchenItem(QStringLiteral("KO-1"), QStringLiteral("KO-1-L1"), KitchenStatus::ready));
    QVERIFY(!result);
    QCOMPARE(f.outbox.records().size(), 1);
    QCOMPARE(f.outbox.records().first().path, QStringLiteral("/api/kds/orders/KO-1/items/KO-1-L1/toggle"));
    // Compared word for word, so a change to this user-visible text must be made here as well.
    QCOMPARE(f.writes->lastRpcError(),
             std::optional<QString>(QStringLiteral(
                 "Erreur réseau — opération enregistrée en file d'attente pour envoi automatique.")));
    // Nothing was applied: the register never saw the change.
    QCOMPARE(f.store.kitchenOrders().first().items.first().status, KitchenStatus::pending);
    // A replay against a register still down delivers nothing and keeps the write.
    QCOMPARE(QCoro::waitFor(f.writes->flushOfflineOutbox()), 0);
    // Still one record: the failed replay neither removed the write nor queued it twice.
    QCOMPARE(f.outbox.records().size(), 1);
}

void TstKitchenWrites::demoModeSendsNothing() {
    CannedHttpServer server;
    QVERIFY(server.listen());
    WritesFixture f(server.port());
    f.demo = true;
    // Demo mode reports success to the caller without a request and without an outbox record, so
    // no handler is set on the server.
    QVERIFY(QCoro::waitFor(f.writes->recallKitchenOrder(QStringLiteral("KO-1"))));
    QVERIFY(QCoro::waitFor(f.writes->reprintKitchenOrder(QStringLiteral("KO-1"), std::nullopt)));
    QVERIFY(server.requests.isEmpty());
    QVERIFY(f.outbox.isEmpty());
    QCOMPARE(QCoro::waitFor(f.writes->flushOfflineOutbox()), 0);
}

void TstKitchenWrites::deletedWhileAWriteIsInFlight_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("queuedBefore");
    QTest::newRow("bump sent at once") << QStringLiteral("bump") << false;
    // Here the held request is the replay of k-old, and the bump is suspended behind it, so two
    // waiting coroutines have to end.
    QTest::newRow("bump waiting behind the replay") << QStringLiteral("bump") << true;
    QTest::newRow("reprint, never queued") << QStringLiteral("reprint") << false;
    QTest::newRow("86, never queued") << QStringLiteral("86") << false;
}

// The writes go away (not only disposed) while the register holds the answer: when it comes, the
// coroutines that waited for it must end without touching the deleted writes (the sanitizer build
// reports any read of them).
void TstKitchenWrites::deletedWhileAWriteIsInFlight() {
    QFETCH(QString, write);
    QFETCH(bool, queuedBefore);
    CannedHttpServer server;
    QVERIFY(server.listen());
    // An empty optional makes the server hold the request until releaseHeld is called.
    server.handler = [](const testing::CannedRequest&) { return std::optional<CannedReply>(); };
    WritesFixture f(server.port());
    if (queuedBefore) {
        QVERIFY(f.outbox.enqueue(
            bj::object{{"order_id", "KO-1"}, {"status", "preparing"}, {"idempotency_key", "k-old"}},
            QStringLiteral("k-old"), QStringLiteral("/api/kds/orders/KO-1/bump")));
    }
    const QString ticket = QStringLiteral("KO-1");
    // The task is kept instead of awaited, so the write can be left suspended while the test goes
    // on. The last branch takes any name other than bump and reprint, which is how the 86 row gets
    // there.
    QCoro::Task<bool> task = write == QLatin1String("bump")
                                 ? f.writes->bumpKitchenOrder(ticket, KitchenStatus::ready, std::nullopt)
                             : write == QLatin1String("reprint")
                                 ? f.writes->reprintKitchenOrder(ticket, std::nullopt)
                                 : f.writes->toggleProduct86(42, true, QStringLiteral("Chef"));
    // Waits until the request has reached the server; deleting the writes earlier would not test
    // one in flight. The count of 1 also shows that a bump behind the replay has not been sent
    // yet.
    QTRY_COMPARE(server.heldCount(), 1);
    f.writes.reset();
    // A success answer on purpose: with the writes alive it would give true and a ready ticket, so
    // false and pending below show that the answer was not acted on.
    server.releaseHeld(CannedReply{200, "application/json", R"({"success":true})"});
    // Bounded wait, so a coroutine that never ends fails here instead of blocking the waitFor
    // below.
    QTRY_VERIFY(task.isReady());
    QVERIFY(!QCoro::waitFor(std::move(task)));
    // Nothing was applied on behalf of the deleted writes.
    QCOMPARE(ticketStatus(f.store), KitchenStatus::pending);
}

// A main without a GUI still provides the event loop that networking and waitFor need. The moc
// include follows because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstKitchenWrites)
#include "tst_kitchen_writes.moc"
