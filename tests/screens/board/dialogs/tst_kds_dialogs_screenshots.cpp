// Renders the three dialogs over a board backdrop to PNG under <build>/screenshots/dialogs for review:
// dark and light, the stacked recall rows at 470 pixels, a narrow stock dialog with a search, the
// disconnection question, rows in flight, and the Arabic locale laid out right to left.

#include "dialog_fixture.h"
#include "dialog_qml_host.h"
#include "screens/board/dialogs/kds_network_dialog.h"
#include "screens/board/dialogs/kds_recall_dialog.h"
#include "screens/board/dialogs/kds_stock86_dialog.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QSize>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// Four tickets that differ in what a recall row has to show: several dishes at a table, a
// takeaway, a cancelled notice and a delivery. recall() starts its action on "13", so a ticket
// built with that value must stay in this list.
QList<KitchenOrder> finishedTickets() {
    // Two dishes give a quantity of 2 and two leave it out, so the picture covers both spellings.
    // This is also the longest dish list of the four tickets, which puts the most text in a narrow
    // row.
    KitchenOrder dinner = finishedTicket(QStringLiteral("12"), serviceAt(20, 5),
                                         {{QStringLiteral("Entrecôte"), 2},
                                          {QStringLiteral("Tiramisu")},
                                          {QStringLiteral("Frites maison"), 2},
                                          {QStringLiteral("Salade César")}});
    dinner.tableName = QStringLiteral("T4");
    KitchenOrder takeaway =
        finishedTicket(QStringLiteral("13"), serviceAt(20, 9), {{QStringLiteral("Burger")}});
    takeaway.orderType = QStringLiteral("takeaway");
    KitchenOrder delivery =
        finishedTicket(QStringLiteral("15"), serviceAt(19, 52), {{QStringLiteral("Pizza Reine")}});
    delivery.orderType = QStringLiteral("delivery");
    // The notice has an empty dish list and a cancelled status, so the reason set below is the
    // text it carries in place of dishes.
    KitchenOrder notice =
        finishedTicket(QStringLiteral("14"), serviceAt(20, 12), {}, KitchenStatus::cancelled);
    notice.isVoidNotice = true;
    notice.voidReason = QStringLiteral("Client parti avant le service");
    // The list is deliberately not in time order: 20:05, 20:09, 20:12, then 19:52. Sorting it here
    // would hide how the dialog orders what it is given.
    return {dinner, takeaway, notice, delivery};
}

// The searches in stock86_data() depend on these names. "moj" occurs in products 2 and 6, while
// "paella" occurs in none. stock86() also toggles product 2 by its id, so renumbering the menu
// changes which product is in flight.
QList<Product> menu() {
    return {
        menuProduct(1, QStringLiteral("Burger Maison"), QStringLiteral("Plats"), true),
        menuProduct(2, QStringLiteral("Mojito"), QStringLiteral("Cocktails")),
        menuProduct(3, QStringLiteral("Burrata crémeuse, tomates anciennes et pesto"),
                    QStringLiteral("Entrées")),
        menuProduct(4, QStringLiteral("Tiramisu"), QStringLiteral("Desserts"), true),
        menuProduct(5, QStringLiteral("Frites"), QStringLiteral("Accompagnements")),
        menuProduct(6, QStringLiteral("Mojito sans alcool"), QStringLiteral("Cocktails")),
    };
}

// Everything one picture needs, built afresh for each data row so that no orders, connection state
// or pending action carry over to the next. Members are destroyed in reverse order: host first,
// then gate, then fixture, so the host goes before the client its dialog was opened with.
struct Scene {
    DialogFixture fixture;
    Gate gate; // actions started in a scene stay in flight
    DialogQmlHost host;

    explicit Scene(DialogHostOptions options)
        : host(options) {
        // The starting state is a connected client with full lists. Tests that need something
        // else, such as no orders or a lost connection, change it after construction and before
        // they open the dialog.
        fixture.setOrders(finishedTickets());
        fixture.setProducts(menu());
        fixture.peer().masterIp() = QStringLiteral("192.168.1.20");
        fixture.peer().stationFilter() = QStringLiteral("grill");
        // Later than the newest ticket, which is at 20:12, so the snapshot time fits the orders on
        // screen.
        fixture.peer().lastSnapshotAt() = serviceAt(20, 29, 41);
        fixture.client->setConnectionState(SatelliteConnectionState::connected);
    }
    // The body runs before any member is destroyed, so the gate is opened while the host and the
    // fixture still exist. It also runs when a failed QVERIFY returns early from a test.
    ~Scene() { gate.open(); } // nothing left waiting once the scene is gone

    // The three action makers share one gate and capture this, so the actions they return must not
    // be used after the scene is gone. The arguments are ignored: what matters is that the action
    // has started and not finished.
    KdsRecallAction recallAction() {
        return [this](KitchenOrder) { return passThrough(&gate); };
    }
    KdsToggle86Action toggleAction() {
        return [this](Product, bool) { return passThrough(&gate); };
    }
    KdsDialogAction action() {
        return [this] { return passThrough(&gate); };
    }

    // Settling comes before rendering, and cannot complete a pending action because the gate opens
    // only in the destructor. A failed check returns from this function and not from the test
    // calling it, so keep this the last call there.
    void shoot(const QString& name) {
        host.settle();
        const QString path = saveScreenshot(host.render(), name);
        // QFileInfo reports size 0 for a missing file as well as an empty one, so this one check
        // covers both.
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
    }
};

} // namespace

// Any warning printed during a test fails it.
// The kitchen screens: a 1080p wall screen, a 1280x800 tablet and a portrait one.
const QSize kKitchenSizes[] = {QSize(1920, 1080), QSize(1280, 800), QSize(1080, 1920)};

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. The row
// name becomes the screenshot name, so names must stay unique across all three tables; the
// recall_, stock86_ and network_ prefixes see to that.
class TestKdsDialogsScreenshots : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    void recall_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("empty");
        // Values follow the order of the columns above. The last two are both bool, so swapping
        // them still compiles and runs but gives the wrong picture.
        QTest::newRow("recall_dark") << false << 1280 << 720 << false << false;
        QTest::newRow("recall_light") << true << 1280 << 720 << false << false;
        QTest::newRow("recall_stacked_470_dark") << false << 470 << 820 << false << false;
        QTest::newRow("recall_stacked_470_light") << true << 470 << 820 << false << false;
        QTest::newRow("recall_empty_short_dark") << false << 1024 << 480 << false << true;
        QTest::newRow("recall_arabic_rtl_dark") << false << 1280 << 720 << true << false;
        // Three sizes in two themes add six rows, with names such as recall_1920x1080_dark.
        for (const QSize size : kKitchenSizes) {
            for (const bool light : {false, true}) {
                QTest::addRow("recall_%dx%d_%s", size.width(), size.height(), light ? "light" : "dark")
                    << light << size.width() << size.height() << false << false;
            }
        }
    }

    void recall() {
        QFETCH(bool, light);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, arabic);
        QFETCH(bool, empty);
        Scene scene({.light = light, .width = width, .height = height, .arabic = arabic});
        // Replaces the four tickets from the constructor before the dialog opens. The recall below
        // is skipped in this case because ticket "13" no longer exists.
        if (empty) {
            scene.fixture.setOrders({});
        }
        showKdsRecallDialog(scene.fixture.client.get(), scene.host.screen(), scene.recallAction(),
                            scene.host.palette());
        auto* model = scene.host.openedDialog(QStringLiteral("kds_recall_dialog"))
                          ->property("model")
                          .value<KdsRecallDialogModel*>();
        // The value is null when the property does not hold this model type, so the check must
        // come before the model is used.
        QVERIFY(model != nullptr);
        if (!empty) {
            model->recall(QStringLiteral("13")); // one row in flight: its spinner
        }
        scene.shoot(QString::fromLatin1(QTest::currentDataTag()));
    }

    void stock86_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("query");
        QTest::newRow("stock86_dark") << false << 1280 << 720 << false << QString();
        QTest::newRow("stock86_light") << true << 1280 << 720 << false << QString();
        // Narrow width and search are combined in one row: "moj" leaves two mojitos to lay out in
        // 390 pixels, one of them with a longer name.
        QTest::newRow("stock86_narrow_390_search_dark")
            << false << 390 << 760 << false << QStringLiteral("moj");
        QTest::newRow("stock86_no_match_light") << true << 1280 << 720 << false << QStringLiteral("paella");
        QTest::newRow("stock86_arabic_rtl_dark") << false << 1280 << 720 << true << QString();
        for (const QSize size : kKitchenSizes) {
            for (const bool light : {false, true}) {
                QTest::addRow("stock86_%dx%d_%s", size.width(), size.height(), light ? "light" : "dark")
                    << light << size.width() << size.height() << false << QString();
            }
        }
    }

    void stock86() {
        QFETCH(bool, light);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, arabic);
        QFETCH(QString, query);
        Scene scene({.light = light, .width = width, .height = height, .arabic = arabic});
        showKdsStock86Modal(scene.fixture.client.get(), scene.host.screen(), scene.toggleAction(),
                            scene.host.palette());
        auto* model = scene.host.openedDialog(QStringLiteral("kds_stock_86_dialog"))
                          ->property("model")
                          .value<KdsStock86DialogModel*>();
        QVERIFY(model != nullptr);
        // For rows without a search this sets a null string, which leaves the query empty.
        model->setQuery(query);
        // Product 2 is picked by id, whatever the search is. In the "moj" row its name matches, so
        // the pending change belongs to a product that was searched for.
        model->toggle(qint64(2)); // one change in flight
        scene.shoot(QString::fromLatin1(QTest::currentDataTag()));
    }

    void network_data() {
        QTest::addColumn<bool>("light");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("refreshing");
        QTest::newRow("network_dark") << false << 1280 << 720 << false << false << false;
        QTest::newRow("network_light_refreshing") << true << 1280 << 720 << false << false << true;
        QTest::newRow("network_compact_390_dark") << false << 390 << 760 << false << false << false;
        QTest::newRow("network_confirm_dark") << false << 1280 << 720 << false << true << false;
        QTest::newRow("network_confirm_light") << true << 1280 << 720 << false << true << false;
        QTest::newRow("network_arabic_rtl_dark") << false << 1280 << 720 << true << false << false;
        // These rows set refreshing, so they keep the connected state. The disconnected look at
        // full size comes from network_dark and network_arabic_rtl_dark.
        for (const QSize size : kKitchenSizes) {
            for (const bool light : {false, true}) {
                QTest::addRow("network_%dx%d_%s", size.width(), size.height(), light ? "light" : "dark")
                    << light << size.width() << size.height() << false << false << true;
            }
        }
    }

    void network() {
        QFETCH(bool, light);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, arabic);
        QFETCH(bool, confirm);
        QFETCH(bool, refreshing);
        Scene scene({.light = light, .width = width, .height = height, .arabic = arabic});
        // Plain rows show the client with no connection, address or snapshot. Refreshing and
        // confirm rows keep the connected state from the constructor. The fields are written
        // before the dialog opens, so it starts from them.
        if (!refreshing && !confirm) {
            scene.fixture.peer().connectionStateField() = SatelliteConnectionState::disconnected;
            scene.fixture.peer().masterIp().reset();
            scene.fixture.peer().lastSnapshotAt().reset();
        }
        showKdsNetworkModal(scene.fixture.client.get(), scene.host.screen(), scene.action(), scene.action(),
                            scene.host.palette());
        auto* model = scene.host.openedDialog(QStringLiteral("kds_network_dialog"))
                          ->property("model")
                          .value<KdsNetworkDialogModel*>();
        QVERIFY(model != nullptr);
        if (refreshing) {
            model->refresh();
        }
        // No table row sets both refreshing and confirm, so at most one of these two calls runs
        // per picture.
        if (confirm) {
            model->confirmAndDisconnect();
        }
        scene.shoot(QString::fromLatin1(QTest::currentDataTag()));
    }
};

// Supplies main() for this test program. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestKdsDialogsScreenshots)
#include "tst_kds_dialogs_screenshots.moc"
