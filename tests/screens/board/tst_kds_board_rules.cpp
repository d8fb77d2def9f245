// The board screen's own rules: which tickets a station still works on, how a ticket's status looks from
// one station, the per-station counts and the texts of a bump's outcome.

#include "board_fixture.h"

#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "screens/board/kds_board_screen.h"

#include <QTest>

using velta::KdsBoardScreen;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::KitchenStatus;
using velta::testing::BoardLine;
using velta::testing::boardTicket;
using velta::testing::boardVoidNotice;

namespace {

constexpr KitchenStation grill = KitchenStation::grill;
constexpr KitchenStation bar = KitchenStation::bar;
constexpr KitchenStatus pending = KitchenStatus::pending;
constexpr KitchenStatus preparing = KitchenStatus::preparing;
constexpr KitchenStatus ready = KitchenStatus::ready;
constexpr KitchenStatus served = KitchenStatus::served;
constexpr KitchenStatus cancelled = KitchenStatus::cancelled;
constexpr KitchenStatus held = KitchenStatus::held;

// Two grill lines with the given statuses and a bar line.
KitchenOrder grillAndBar(KitchenStatus grill1, KitchenStatus grill2, KitchenStatus barLine,
                         KitchenStatus order = preparing) {
    return boardTicket(QStringLiteral("7"),
                       {{.id = QStringLiteral("g1"), .station = grill, .status = grill1},
                        {.id = QStringLiteral("g2"), .station = grill, .status = grill2},
                        {.id = QStringLiteral("b1"), .station = bar, .status = barLine}},
                       order);
}

KitchenOrder withOwnStation(KitchenOrder order, KitchenStation station) {
    order.station = station;
    return order;
}

} // namespace

class TestKdsBoardRules : public QObject {
    Q_OBJECT

private slots:
    void stationActivity_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<bool>("active");

        QTest::newRow("grill lines served, bar still cooking: off the grill")
            << grillAndBar(served, served, preparing) << grill << false;
        QTest::newRow("grill lines served, bar still cooking: on the bar")
            << grillAndBar(served, served, preparing) << bar << true;
        QTest::newRow("one grill line served, one cancelled: off the grill")
            << grillAndBar(served, cancelled, pending) << grill << false;
        QTest::newRow("one grill line left: on the grill")
            << grillAndBar(served, ready, pending) << grill << true;
        QTest::newRow("everything done still shows on all")
            << grillAndBar(served, served, served) << KitchenStation::all << true;
        QTest::newRow("no line at the station: not its ticket")
            << boardTicket(QStringLiteral("8"), {{.station = bar}}) << grill << false;
        QTest::newRow("void notice without lines shows everywhere")
            << boardVoidNotice(QStringLiteral("9")) << grill << true;
        QTest::newRow("ticket of the station without lines, still open")
            << withOwnStation(boardTicket(QStringLiteral("10")), KitchenStation::pizza)
            << KitchenStation::pizza << true;
        QTest::newRow("ticket of the station without lines, served")
            << withOwnStation(boardTicket(QStringLiteral("10"), {}, served), KitchenStation::pizza)
            << KitchenStation::pizza << false;
    }

    void stationActivity() {
        QFETCH(KitchenOrder, order);
        QFETCH(KitchenStation, station);
        QFETCH(bool, active);
        QCOMPARE(KdsBoardScreen::_isOrderActiveForStation(order, station), active);
    }

    void projection_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<KitchenStatus>("shown");

        QTest::newRow("one grill line ready, one pending: preparing")
            << grillAndBar(ready, pending, served, pending) << grill << preparing;
        QTest::newRow("both grill lines ready: ready whatever the bar does")
            << grillAndBar(ready, ready, pending, preparing) << grill << ready;
        QTest::newRow("ready and served count as done")
            << grillAndBar(served, ready, pending) << grill << ready;
        QTest::newRow("a cancelled line is left out")
            << grillAndBar(ready, cancelled, pending) << grill << ready;
        QTest::newRow("nothing started: pending")
            << grillAndBar(pending, pending, ready, preparing) << grill << pending;
        QTest::newRow("every station line cancelled: the ticket's own status")
            << grillAndBar(cancelled, cancelled, pending, preparing) << grill << preparing;
        QTest::newRow("all keeps the ticket's status")
            << grillAndBar(ready, ready, ready, preparing) << KitchenStation::all << preparing;
        QTest::newRow("a held ticket stays held") << grillAndBar(ready, ready, ready, held) << grill << held;
    }

    void projection() {
        QFETCH(KitchenOrder, order);
        QFETCH(KitchenStation, station);
        QFETCH(KitchenStatus, shown);
        const KitchenOrder projected = KdsBoardScreen::_projectOrderForStation(
            order, station, velta::KdsBoardLogic::filterItemsForStation(order, station));
        QCOMPARE(projected.status, shown);
        // Only the status is the station's: the lines and the rest stay the ticket's.
        QCOMPARE(projected.items, order.items);
        QCOMPARE(projected.id, order.id);
    }

    void voidNoticeIsNeverProjected() {
        KitchenOrder notice = boardVoidNotice(QStringLiteral("v"));
        notice.items = grillAndBar(ready, ready, ready).items;
        const KitchenOrder projected = KdsBoardScreen::_projectOrderForStation(notice, grill, notice.items);
        QCOMPARE(projected.status, pending);
    }

    void countsCoverEveryStationTab() {
        const QList<KitchenOrder> active = {
            grillAndBar(served, served, preparing),                                 // bar only
            grillAndBar(pending, ready, pending),                                   // grill and bar
            boardTicket(QStringLiteral("p"), {{.station = KitchenStation::pizza}}), // pizza
            boardVoidNotice(QStringLiteral("v")),                                   // everywhere
            boardTicket(QStringLiteral("d"),
                        {{.station = KitchenStation::dessert, .status = served}}), // none
        };
        const QMap<KitchenStation, int> counts = KdsBoardScreen::_countActiveTicketsPerStation(active);
        QCOMPARE(counts.size(), velta::KdsStationTab::tabs().size());
        QCOMPARE(counts.value(KitchenStation::all), 5);
        QCOMPARE(counts.value(grill), 2);
        QCOMPARE(counts.value(bar), 3);
        QCOMPARE(counts.value(KitchenStation::pizza), 2);
        QCOMPARE(counts.value(KitchenStation::dessert), 1);
        QCOMPARE(counts.value(KitchenStation::coldKitchen), 1);
        QCOMPARE(counts.value(KitchenStation::hotKitchen), 1);
    }

    void rpcStationCode_data() {
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QString>("code");
        QTest::newRow("all sends none") << KitchenStation::all << QString();
        QTest::newRow("grill") << grill << QStringLiteral("grill");
        QTest::newRow("hot kitchen") << KitchenStation::hotKitchen << QStringLiteral("chaud");
    }

    void rpcStationCode() {
        QFETCH(KitchenStation, station);
        QFETCH(QString, code);
        QCOMPARE(KdsBoardScreen::_activeStationRpcCode(station).value_or(QString()), code);
        QCOMPARE(KdsBoardScreen::_activeStationRpcCode(station).has_value(), !code.isEmpty());
    }

    void bumpOutcome_data() {
        QTest::addColumn<bool>("voidNotice");
        QTest::addColumn<KitchenStatus>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("launched") << false << preparing << QStringLiteral("Ticket  #12  lancé en cuisine.");
        QTest::newRow("ready") << false << ready << QStringLiteral("Ticket  #12  prêt au passe.");
        QTest::newRow("served") << false << served << QStringLiteral("Ticket  #12  servi.");
        QTest::newRow("void acknowledged") << true << served << QStringLiteral("Ticket  #12  acquitté.");
        QTest::newRow("anything else") << false << cancelled << QStringLiteral("Ticket  #12  mis à jour.");
    }

    void bumpOutcome() {
        QFETCH(bool, voidNotice);
        QFETCH(KitchenStatus, status);
        QFETCH(QString, message);
        KitchenOrder order = boardTicket(QStringLiteral("12"));
        // The number exactly as stored, blanks included.
        order.orderNumber = QStringLiteral(" #12 ");
        order.isVoidNotice = voidNotice;
        QCOMPARE(KdsBoardScreen::bumpSuccessMessage(order, status), message);
    }
};

QTEST_GUILESS_MAIN(TestKdsBoardRules)
#include "tst_kds_board_rules.moc"
