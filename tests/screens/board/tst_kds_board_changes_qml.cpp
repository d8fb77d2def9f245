// A changed ticket on the real board over a live link to the master register simulator: the register
// resends a ticket with one line added and one removed, the card draws both marks and the header's
// "MODIFIÉ" mark, one tap on it clears them, and a resend without change draws nothing. Any QML warning
// fails the test.

#include "board_fixture.h"
#include "support/app_shell.h"
#include "support/warning_guard.h"

#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "velta_master_simulator.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::SatelliteConnectionState;
using velta::testing::BoardLine;
using velta::testing::boardTicket;
using velta::testing::boardTime;

namespace {

const BoardLine steak{
    .id = QStringLiteral("a"), .label = QStringLiteral("Entrecôte"), .station = KitchenStation::grill};
const BoardLine fries{
    .id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .station = KitchenStation::grill};
const BoardLine salad{
    .id = QStringLiteral("c"), .label = QStringLiteral("Salade"), .station = KitchenStation::grill};

boost::json::object wire(const KitchenOrder& order) {
    return order.toMap();
}

struct LiveBoard : velta::testing::AppShell {
    std::unique_ptr<velta::sim::VeltaMasterSimulator> master;

    LiveBoard()
        : AppShell(Lookup::visualTree, boardTime(12, 20)) {}

    // A simulator on loopback with no ticket of its own, the app's client linked to it live.
    bool startLive() {
        velta::sim::MasterSimConfig config;
        config.host = QHostAddress::LocalHost;
        config.port = 0;
        config.announce = false;
        config.wsPingInterval = 1h;
        master = std::make_unique<velta::sim::VeltaMasterSimulator>(config);
        if (!master->start() || !start()) {
            return false;
        }
        boost::json::object snapshot = master->snapshot();
        snapshot["kitchen_orders"] = boost::json::array();
        master->replaceSnapshot(std::move(snapshot));
        auto connecting = app->client()->connectToMaster(QStringLiteral("127.0.0.1"), master->port());
        if (!QCoro::waitFor(std::move(connecting))) {
            return false;
        }
        return QTest::qWaitFor([&] { return master->connectedSocketCount() == 1; }) &&
               QTest::qWaitFor([&] { return shows("kds_board_scaffold"); });
    }

    bool isShown(const QString& objectName) const {
        QQuickItem* found = item(objectName);
        return found != nullptr && found->isVisible();
    }
    QString textOf(const QString& objectName) const {
        // A badge: the text of its label inside.
        QQuickItem* found = item(objectName);
        if (found == nullptr) {
            return QStringLiteral("<missing>");
        }
        for (QQuickItem* child : found->childItems()) {
            if (child->property("text").isValid()) {
                return child->property("text").toString();
            }
        }
        return {};
    }
    void tap(QQuickItem* target) const {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }
};

} // namespace

class TestKdsBoardChangesQml : public velta::testing::WarningFreeTestCase {
    Q_OBJECT

private slots:
    void initTestCase() { velta::prepareVeltaApplication(); }

    void resentTicketShowsWhatChangedUntilAcknowledged_data() {
        QTest::addColumn<bool>("animationsAllowed");
        QTest::newRow("animations allowed: the mark pulses") << true;
        QTest::newRow("reduced motion: no pulse") << false;
    }

    void resentTicketShowsWhatChangedUntilAcknowledged() {
        QFETCH(bool, animationsAllowed);
        LiveBoard board;
        board.fake.motion->allowed = animationsAllowed;
        QVERIFY(board.startLive());
        board.master->addKitchenOrder(wire(boardTicket(QStringLiteral("7"), {steak, fries})));
        QTRY_VERIFY(board.isShown("kds_dish_row_7_b"));
        QVERIFY(!board.isShown("kds_ticket_change_mark_7"));

        // The waiter swaps the fries for a salad.
        board.master->addKitchenOrder(wire(boardTicket(QStringLiteral("7"), {steak, salad})));
        QTRY_VERIFY(board.isShown("kds_line_change_7_c"));
        QCOMPARE(board.textOf("kds_line_change_7_c"), QStringLiteral("NOUVEAU"));
        QVERIFY(board.isShown("kds_dish_row_removed_7_b"));
        QCOMPARE(board.textOf("kds_line_change_7_b"), QStringLiteral("SUPPRIMÉ"));
        QVERIFY(!board.isShown("kds_line_change_7_a"));
        QVERIFY(board.isShown("kds_ticket_change_mark_7"));
        QCOMPARE(board.text("kds_ticket_change_text"), QStringLiteral("MODIFIÉ 12:20"));
        // The pulse lasts a few beats from the change (far longer than this check takes).
        QObject* pulse = board.item("kds_ticket_change_mark_7")->findChild<QObject*>("kds_change_pulse");
        QVERIFY(pulse != nullptr);
        QCOMPARE(pulse->property("running").toBool(), animationsAllowed);
        // The removed line reacts to no tap.
        const QList<QObject*> areas = board.item("kds_dish_row_removed_7_b")->children();
        for (QObject* child : areas) {
            if (child->inherits("QQuickMouseArea")) {
                QVERIFY(!child->property("enabled").toBool());
            }
        }

        // One tap on the header mark acknowledges: every mark goes, the removed line with them.
        board.tap(board.item("kds_ticket_change_mark_7"));
        QTRY_VERIFY(!board.isShown("kds_ticket_change_mark_7"));
        QVERIFY(!board.isShown("kds_dish_row_removed_7_b"));
        QVERIFY(!board.isShown("kds_line_change_7_c"));
        QVERIFY(board.isShown("kds_dish_row_7_c"));

        // The same ticket resent unchanged, then a new one: once the new one shows, the resend has been
        // applied before it, and it marked nothing.
        board.master->addKitchenOrder(wire(boardTicket(QStringLiteral("7"), {steak, salad})));
        board.master->addKitchenOrder(wire(boardTicket(QStringLiteral("8"), {fries})));
        QTRY_VERIFY(board.isShown("kds_dish_row_8_b"));
        QVERIFY(!board.isShown("kds_ticket_change_mark_7"));
        QVERIFY(!board.isShown("kds_line_change_7_c"));
        QVERIFY(!board.isShown("kds_ticket_change_mark_8"));
    }
};

QTEST_MAIN(TestKdsBoardChangesQml)
#include "tst_kds_board_changes_qml.moc"
