// Demo mode: the sample restaurant the board shows without a master register, its thresholds, the
// kitchen writes that stay local (the master register hears nothing), and how it ends.

#include "core/models/json_readers.h"
#include "core/utils/velta_currency.h"
#include "mesh_client/client_keys.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"
#include "support_live_servers.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velta;
using velta::testing::CurrencyGuard;
using velta::testing::DisposeAndDrain;
using velta::testing::FakePlatform;

namespace {

namespace bj = boost::json;
namespace jr = json_readers;
namespace live = velta::testing::live;

// Holds what a test needs to drive a client without a real platform: fake services, a clock the
// test can move and a currency guard. The clock callback captures `this`, so a fixture has to stay
// at the address where it was built.
struct Fixture {
    Fixture() {
        // Members are initialised before this body runs, so the fake services and the clock
        // already exist. The callback reads `*clock` afresh at each call, which lets a test shift
        // the client's time by assigning to `*f.clock`.
        client.reset(new VeltaSatelliteClient(fake.services, live::fastTimings(), [this] { return *clock; }));
        client->setDiscoveryPort(live::freeUdpPort());
    }

    VeltaSatelliteClientTestPeer peer() { return VeltaSatelliteClientTestPeer(*client); }

    // "status@minutes" of the active tickets, oldest first, as the board for all stations shows them.
    QStringList board() const {
        // Ages are measured against the fixture clock and divided by 60.0, not 60, so an offset of
        // a few seconds is not rounded away. A ticket created at 19:22:05 gives 480 s / 60.0 and
        // prints as "@8"; one created 30 s later would print "@7.5" and fail the comparison.
        QStringList result;
        for (const KitchenOrder& order : client->activeKitchenOrders()) {
            result.append(QStringLiteral("%1 %2@%3")
                              .arg(order.id, name(order.status))
                              .arg(order.createdAt.secsTo(*clock) / 60.0));
        }
        return result;
    }

    FakePlatform fake = testing::makeFakePlatformServices();
    std::shared_ptr<QDateTime> clock = std::make_shared<QDateTime>(QDate(2024, 5, 1), QTime(19, 30, 5));
    CurrencyGuard currency;
    // Declared last so that it is destroyed first: the client goes while the services, the clock
    // and the currency guard are still alive. Keep it below them when adding members.
    std::unique_ptr<VeltaSatelliteClient, DisposeAndDrain> client;
};

// Ordered by age, not by id: 8, 5, 3, then 2 minutes. The ages are relative to the moment demo
// mode is entered, so the same list holds again after the clock has moved and the demo is entered
// anew.
const QStringList kFreshBoard{"demo_ko_3 preparing@8", "demo_ko_2 preparing@5", "demo_ko_1 pending@3",
                              "demo_ko_4 ready@2"};

// Returns null for an unknown id. The result points into the client's list, so look the ticket up
// again after a write instead of keeping the pointer. It searches `kitchenOrders()`, not the
// active tickets that `board()` lists.
const KitchenOrder* ticket(const VeltaSatelliteClient& client, const QString& id) {
    for (const KitchenOrder& order : client.kitchenOrders()) {
        if (order.id == id) {
            return &order;
        }
    }
    return nullptr;
}

} // namespace

class TstDemoMode : public QObject {
    Q_OBJECT

private slots:
    void sampleRightAfterEntering();
    void sampleDiningRoomAndIdentity();
    // Qt Test pairs this with `thresholds()` through the `_data` suffix and runs the test once per
    // row, so the two names must change together.
    void thresholds_data();
    void thresholds();
    void writesStayLocalAndNothingIsSent();
    void enteringAgainRebuildsTheSample();
    void disconnectEndsDemoAndKeepsTheSample();
};

void TstDemoMode::sampleRightAfterEntering() {
    Fixture f;
    // The spy has to exist before demo mode is entered, or the signal counted below would be
    // missed.
    QSignalSpy changed(f.client.get(), &VeltaSatelliteClient::changed);
    f.client->enterDemoMode();

    // One signal for the whole sample: listeners are not notified once per table, ticket or
    // product while it is being filled in.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.client->connectionState(), SatelliteConnectionState::connected);
    QVERIFY(f.client->isDemoMode());
    QCOMPARE(f.board(), kFreshBoard);
    QCOMPARE(f.client->kdsWarningMinutes(), 8);
    QCOMPARE(f.client->kdsUrgentMinutes(), 15);
    QCOMPARE(f.client->storeName(), QStringLiteral("Bistro Velta Démo"));
    QCOMPARE(f.client->currencySymbol(), QStringLiteral("DH"));
    // The symbol is also readable through a static call that does not go through the client, so
    // entering the demo has an effect beyond the client object.
    QCOMPARE(VeltaCurrency::currentSymbol(), QStringLiteral("DH"));
    // No snapshot arrived from a master register, yet the time is set, to the moment of entry.
    QCOMPARE(f.client->lastSnapshotAt(), std::optional<QDateTime>(*f.clock));
    QVERIFY(!f.client->lastErrorCode() && !f.client->lastErrorMessage() && !f.client->lastRpcError());
    // Empty even though demo_ko_4 is on the board as ready.
    QVERIFY(f.client->readyTableIds().isEmpty());

    // The first ticket in full, as a cook sees it.
    const KitchenOrder* first = ticket(*f.client, QStringLiteral("demo_ko_1"));
    // QVERIFY leaves the test function on failure, so the dereferences below are not reached with
    // a null pointer.
    QVERIFY(first != nullptr);
    QCOMPARE(first->orderNumber, QStringLiteral("#101"));
    QCOMPARE(first->tableName, std::optional<QString>(QStringLiteral("T2")));
    QCOMPARE(first->floorName, std::optional<QString>(QStringLiteral("Salle Principale")));
    QCOMPARE(first->serverName, QStringLiteral("Rania"));
    QCOMPARE(first->guestCount, 3);
    QCOMPARE(first->items.size(), 2);
    QCOMPARE(first->items.at(0).productLabel, QStringLiteral("Entrecôte Grillée 300g & Frites Maison"));
    QCOMPARE(first->items.at(0).modifiers, (QStringList{"Saignant", "Sauce Poivre Vert"}));
    QCOMPARE(first->items.at(0).station, KitchenStation::grill);
    QCOMPARE(first->items.at(1).quantity, 2.0);
    QCOMPARE(first->items.at(1).station, KitchenStation::coldKitchen);
    const KitchenOrder* kiosk = ticket(*f.client, QStringLiteral("demo_ko_2"));
    QCOMPARE(kiosk->tentNumber, std::optional<QString>(QStringLiteral("14")));
    QCOMPARE(kiosk->items.at(0).modifiers, (QStringList{"À point", "+ Double Cheddar"}));
    // An item carries its own status: this one is ready while its ticket is still preparing on the
    // board.
    QCOMPARE(kiosk->items.at(1).status, KitchenStatus::ready);
    const KitchenOrder* ready = ticket(*f.client, QStringLiteral("demo_ko_4"));
    // The preparation time is the moment of entry, 19:30:05, not the ticket's creation two minutes
    // earlier.
    QCOMPARE(ready->items.at(0).preparedAt, std::optional<QDateTime>(*f.clock));
    QCOMPARE(ready->items.at(1).productLabel, QStringLiteral("Jus d'Orange Pressé Minute"));
}

void TstDemoMode::sampleDiningRoomAndIdentity() {
    Fixture f;
    f.client->enterDemoMode();

    QCOMPARE(f.client->categoryNames(), (QStringList{"Entrées", "Burgers & Grill", "Boissons", "Desserts"}));
    QCOMPARE(f.client->categories().size(), 4);
    QCOMPARE(f.client->categories().at(3).displayOrder, 3);

    const QList<Product> products = f.client->products();
    QCOMPARE(products.size(), 10);
    QCOMPARE(products.first().ref, QStringLiteral("ENT-01"));
    QCOMPARE(products.at(3).label, QStringLiteral("Entrecôte Grillée 300g & Frites Maison"));
    // A price before tax. With the 10% rate checked below, 131.82 × 1.10 = 145.002, so 145.00 with
    // tax.
    QCOMPARE(products.at(3).priceHt, 131.82);
    QCOMPARE(products.at(9).kitchenStation, std::optional<QString>(QStringLiteral("dessert")));
    for (const Product& product : products) {
        QCOMPARE(product.vatRate, 10.0);
        QVERIFY(!product.is86 && product.isService == 0 && product.costPriceHt == 0);
    }

    // Each table is flattened to one string, so a single comparison covers id, floor, status and
    // amount, as well as the order of the tables.
    QStringList tables;
    for (const RestaurantTable& table : f.client->tables()) {
        tables.append(QStringLiteral("%1 %2 %3 %4")
                          .arg(table.id, table.floorId, name(table.status))
                          .arg(table.totalAmount));
    }
    QCOMPARE(
        tables,
        (QStringList{"demo_t1 demo_floor_salle occupied 198", "demo_t2 demo_floor_salle kitchenSent 318",
                     "demo_t3 demo_floor_salle billRequested 422", "demo_t4 demo_floor_salle free 0",
                     "demo_b1 demo_floor_salle occupied 0", "demo_t5 demo_floor_terrasse occupied 141",
                     "demo_t6 demo_floor_terrasse free 0", "demo_t7 demo_floor_terrasse kitchenSent 368"}));
    const RestaurantTable& billiard = f.client->tables().at(4);
    QCOMPARE(billiard.tableKind, TableKind::billiardPool);
    QCOMPARE(billiard.hourlyRate, 70.0);
    // 2100 s is 35 minutes, so seated at 18:55:05. The row above still shows an amount of 0 at an
    // hourly rate of 70, so the time played is not part of `totalAmount`.
    QCOMPARE(billiard.seatedAt, std::optional<QDateTime>(f.clock->addSecs(-2100)));
    QVERIFY(!f.client->tables().at(3).seatedAt.has_value());
    QCOMPARE(f.client->tables().at(2).activeOrderNumber, std::optional<QString>(QStringLiteral("#102")));
    // The table shows an order number without an order id behind it, so code reading sample tables
    // must not expect the two to come together.
    QVERIFY(!f.client->tables().at(2).activeOrderId.has_value());

    // The two free tables have no tab, and neither does demo_b1 although it is occupied; the
    // sample has one billiard session, checked further down.
    QCOMPARE(f.client->openTabs().keys(),
             (QStringList{"demo_t1", "demo_t2", "demo_t3", "demo_t5", "demo_t7"}));
    // Compared as text, so the order of the keys counts too. Guest count and waiter agree with
    // ticket demo_ko_1 for the same table; change them together.
    QCOMPARE(
        jr::toJsonText(f.client->openTabs().value(QStringLiteral("demo_t2"))),
        QStringLiteral(R"({"table_id":"demo_t2","table_name":"T2","guest_count":3,"waiter_name":"Rania"})"));
    const QList<CartItem> t2 = f.client->openTabItems().value(QStringLiteral("demo_t2"));
    QCOMPARE(t2.size(), 3);
    QCOMPARE(t2.at(0).product.ref, QStringLiteral("BRG-02"));
    QCOMPARE(t2.at(0).sentToKitchenQty, 1.0);
    QCOMPARE(t2.at(1).course, CourseType::starter);
    QVERIFY(t2.at(2).isHeld);
    QCOMPARE(t2.at(2).unitPriceTtc, 48.0);
    // The sample tabs come without versions, unlike the tab with `tab_version` 4 added in
    // `enteringAgainRebuildsTheSample()`.
    QVERIFY(f.client->openTableVersions().isEmpty());

    QCOMPARE(f.client->billiardSessions().size(), 1);
    QCOMPARE(f.client->billiardSessions().first().id, QStringLiteral("demo_billiard_1"));

    const QList<KioskPromoBanner>& banners = f.client->visualIdentity().promoBanners;
    QCOMPARE(banners.size(), 2);
    QCOMPARE(banners.at(0).title, QStringLiteral("MENU SMASH SIGNATURE"));
    QCOMPARE(banners.at(0).priceText, QStringLiteral("109,00 DH"));
    QCOMPARE(banners.at(0).linkedCategory, std::optional<QString>(QStringLiteral("Burgers & Grill")));
    QCOMPARE(banners.at(1).title, QStringLiteral("PAUSE CAFÉ & GOURMANDISE"));
    QCOMPARE(banners.at(1).priceText, QStringLiteral("59,00 DH"));
    QCOMPARE(banners.at(1).gradientStartHex, QStringLiteral("#047857"));
    QCOMPARE(banners.at(1).transitionStyle, QStringLiteral("kenBurns"));
    // Apart from its banners the identity is the default one.
    RestaurantVisualIdentity withoutBanners = f.client->visualIdentity();
    // With the banners put back to their default, the whole structure can be compared at once, so
    // a difference in any other compared field shows up without being listed here.
    withoutBanners.promoBanners = RestaurantVisualIdentity{}.promoBanners;
    QCOMPARE(withoutBanners, RestaurantVisualIdentity{});
}

void TstDemoMode::thresholds_data() {
    QTest::addColumn<int>("warningIn");
    QTest::addColumn<int>("urgentIn");
    QTest::addColumn<int>("warning");
    QTest::addColumn<int>("urgent");

    QTest::newRow("defaults") << 8 << 15 << 8 << 15;
    // The rows pin down two steps: the warning is brought into 1 to 120 first, then the urgent
    // value is raised to at least that warning and capped at 240.
    QTest::newRow("warning 0 becomes 1") << 0 << 15 << 1 << 15;
    QTest::newRow("urgent below the warning") << 8 << 5 << 8 << 8;
    QTest::newRow("urgent capped") << 8 << 500 << 8 << 240;
    // Shows why the order matters: 300 becomes 120, and the urgent 10 is then raised to the
    // corrected 120, not to the 300 passed in.
    QTest::newRow("warning capped, urgent follows") << 300 << 10 << 120 << 120;
}

void TstDemoMode::thresholds() {
    QFETCH(int, warningIn);
    QFETCH(int, urgentIn);
    QFETCH(int, warning);
    QFETCH(int, urgent);

    Fixture f;
    VeltaSatelliteClient::DemoModeOptions options;
    options.kdsWarningMinutes = warningIn;
    options.kdsUrgentMinutes = urgentIn;
    TableAccessConfig access;
    access.waiterTableAccessMode = WaiterTableAccessMode::hideOthers;
    options.tableAccessConfig = access;
    f.client->enterDemoMode(options);
    QCOMPARE(f.client->kdsWarningMinutes(), warning);
    QCOMPARE(f.client->kdsUrgentMinutes(), urgent);
    QCOMPARE(f.client->tableAccessConfig(), access);
    // No pay configuration was passed in the options, so the default one applies, while the access
    // configuration given above is taken over as it is.
    QCOMPARE(f.client->waiterPayConfig(), WaiterPayConfig{});
}

// Connected to a real master register first, then in demo mode: the live link closes, and neither the
// writes, nor the refresh, nor the outbox reach the master register.
void TstDemoMode::writesStayLocalAndNothingIsSent() {
    auto master = live::startSimulator();
    QVERIFY(master);
    Fixture f;
    QCoro::waitFor(f.client->init());
    QVERIFY(QCoro::waitFor(f.client->connectToMaster(QStringLiteral("127.0.0.1"), master->port())));
    // The socket may register with the simulator some time after `connectToMaster()` has returned,
    // hence the polling.
    QTRY_COMPARE(master->connectedSocketCount(), 1);
    // The connection's snapshot brought a media manifest: its downloads finish before the demo starts.
    const auto mediaRequests = [&] {
        int count = 0;
        for (const sim::SimRequestRecord& request : master->requests()) {
            count += request.path.startsWith(QStringLiteral("/api/media/")) ? 1 : 0;
        }
        return count;
    };
    // A download still running here could reach the simulator after `clearRequests()` and make the
    // final "no requests" check fail for a reason unrelated to demo mode.
    QTRY_COMPARE(mediaRequests(), static_cast<int>(master->media().manifest().size()));
    OfflineOutboxRecord queued;
    queued.idempotencyKey = QStringLiteral("11111111-2222-4333-8444-555555555555");
    queued.path = QStringLiteral("/api/kds/orders/KO-1/bump");
    queued.body = bj::object{{"order_id", "KO-1"},
                             {"status", "ready"},
                             {"idempotency_key", jr::toJsonValue(queued.idempotencyKey)}};
    // Gives the outbox something to send. With an empty one, the flush below would return 0
    // whether or not demo mode holds it back.
    f.peer().offlineOutbox().append(queued);
    const auto storedMaster = f.fake.preferences->storedText(QString::fromLatin1(client_keys::kMasterIp));

    f.client->enterDemoMode();
    // Connecting and downloading left records in the simulator; they are dropped so that the
    // checks at the end see what came after this point.
    master->clearRequests();
    master->clearWebSocketMessages();
    QTRY_COMPARE(master->connectedSocketCount(), 0);
    QVERIFY(f.peer().manualDisconnect());

    // The writes report success although nothing is sent, so a caller sees the same result as with
    // an accepted write.
    QVERIFY(
        QCoro::waitFor(f.client->bumpKitchenOrder(QStringLiteral("demo_ko_1"), KitchenStatus::preparing)));
    QVERIFY(QCoro::waitFor(f.client->toggleKitchenItem(QStringLiteral("demo_ko_3"),
                                                       QStringLiteral("demo_koi_6"), KitchenStatus::ready)));
    QVERIFY(QCoro::waitFor(f.client->bumpKitchenOrder(QStringLiteral("demo_ko_4"), KitchenStatus::served)));
    // The recall follows the bump to served on purpose: the ticket comes back as preparing, as
    // checked below, not as ready, the status it had in the sample.
    QVERIFY(QCoro::waitFor(f.client->recallKitchenOrder(QStringLiteral("demo_ko_4"))));
    QVERIFY(QCoro::waitFor(f.client->reprintKitchenOrder(QStringLiteral("demo_ko_2"))));
    QVERIFY(QCoro::waitFor(f.client->toggleProduct86(1004, true, QStringLiteral("Chef"))));
    QCoro::waitFor(f.client->refreshSnapshot());
    QCOMPARE(QCoro::waitFor(f.client->flushOfflineOutbox()), 0);

    QCOMPARE(ticket(*f.client, QStringLiteral("demo_ko_1"))->status, KitchenStatus::preparing);
    QCOMPARE(ticket(*f.client, QStringLiteral("demo_ko_3"))->items.at(1).status, KitchenStatus::ready);
    QCOMPARE(ticket(*f.client, QStringLiteral("demo_ko_4"))->status, KitchenStatus::preparing);
    // Product 1004, switched above, is the fourth in the list, hence index 3.
    QVERIFY(f.client->products().at(3).is86);
    // The flush sent nothing and the record is still queued: demo mode neither delivers nor
    // discards earlier work.
    QCOMPARE(f.client->offlineOutbox().size(), 1);
    QCOMPARE(f.client->connectionState(), SatelliteConnectionState::connected);

    // Let anything that was going to leave, leave.
    QTest::qWait(200);
    QVERIFY(master->requests().isEmpty());
    QVERIFY(master->webSocketMessages().isEmpty());
    QCOMPARE(master->connectedSocketCount(), 0);
    // The address stored by the real connection survives the demo unchanged.
    QCOMPARE(f.fake.preferences->storedText(QString::fromLatin1(client_keys::kMasterIp)), storedMaster);
}

void TstDemoMode::enteringAgainRebuildsTheSample() {
    Fixture f;
    f.client->enterDemoMode();
    // This bump and the extra tab below make the state differ from the sample, so the checks can
    // tell a rebuild from a sample left as it was.
    QVERIFY(QCoro::waitFor(f.client->bumpKitchenOrder(QStringLiteral("demo_ko_1"), KitchenStatus::served)));
    VeltaSatelliteClientTestPeer(*f.client).upsertOpenTab(bj::object{{"table_id", "T9"}, {"tab_version", 4}});

    *f.clock = f.clock->addSecs(25 * 60);
    // The clock now reads 19:55:05. Tickets kept from the first entry would be 25 minutes older,
    // demo_ko_3 at 33 instead of 8, so the same board proves that the creation times were computed
    // again.
    f.client->enterDemoMode();
    QCOMPARE(f.board(), kFreshBoard);
    // The five sample tabs; T9 is gone, so the tabs are replaced and not merged.
    QCOMPARE(f.client->openTabs().size(), 5);
    QVERIFY(f.client->openTableVersions().isEmpty());
    QCOMPARE(f.client->lastSnapshotAt(), std::optional<QDateTime>(*f.clock));
}

// The sample stays until a snapshot replaces it; the stored settings were never touched.
void TstDemoMode::disconnectEndsDemoAndKeepsTheSample() {
    Fixture f;
    f.client->enterDemoMode();
    // Waited for, so the checks below see the state once disconnecting has finished. No link to a
    // master register was opened in this test, yet the state still moves from connected to
    // disconnected.
    QCoro::waitFor(f.client->disconnect());
    QVERIFY(!f.client->isDemoMode());
    QCOMPARE(f.client->connectionState(), SatelliteConnectionState::disconnected);
    QCOMPARE(f.client->kitchenOrders().size(), 4);
    QCOMPARE(f.client->products().size(), 10);
}

// Starts a QCoreApplication without a GUI: the tests need an event loop for the coroutines,
// sockets and timed waits, but no display.
QTEST_GUILESS_MAIN(TstDemoMode)
#include "tst_demo_mode.moc"
