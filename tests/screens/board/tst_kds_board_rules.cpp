// The board screen shows what the board's rules decide: for the selected station the tickets it still
// works on (void notices first, then oldest first), the count of every tab, and the ready tickets as the
// station sees them. The rules themselves are tested on their own, with the board's other rules.

#include "board_fixture.h"

#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"
#include "screens/board/kds_board_screen.h"

#include <QTest>

using velta::KdsBoardScreen;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::KitchenStatus;
using velta::testing::BoardFixture;
using velta::testing::boardTicket;
using velta::testing::boardTime;
using velta::testing::boardVoidNotice;

namespace {

constexpr KitchenStation grill = KitchenStation::grill;
constexpr KitchenStation bar = KitchenStation::bar;

// A service where every station sees something different.
QList<KitchenOrder> service() {
    return {
        // The grill is done with it; the bar still works on it.
        boardTicket(QStringLiteral("1"),
                    {{.id = QStringLiteral("g1"), .station = grill, .status = KitchenStatus::served},
                     {.id = QStringLiteral("b1"), .station = bar, .status = KitchenStatus::preparing}},
                    KitchenStatus::preparing, boardTime(12, 0)),
        // Ready at the grill, not started at the bar.
        boardTicket(QStringLiteral("2"),
                    {{.id = QStringLiteral("g2"), .station = grill, .status = KitchenStatus::ready},
                     {.id = QStringLiteral("b2"), .station = bar, .status = KitchenStatus::pending}},
                    KitchenStatus::pending, boardTime(12, 1)),
        boardTicket(QStringLiteral("3"), {{.id = QStringLiteral("p3"), .station = KitchenStation::pizza}},
                    KitchenStatus::pending, boardTime(12, 2)),
        boardVoidNotice(QStringLiteral("v"), boardTime(12, 3)),
        // Its only line is served: on no station's board but "all".
        boardTicket(QStringLiteral("4"),
                    {{.id = QStringLiteral("d4"),
                      .station = KitchenStation::dessert,
                      .status = KitchenStatus::served}},
                    KitchenStatus::pending, boardTime(12, 4)),
    };
}

QStringList idsOf(const QList<KitchenOrder>& orders) {
    QStringList ids;
    for (const KitchenOrder& order : orders) {
        ids.append(order.id);
    }
    return ids;
}

} // namespace

class TestKdsBoardRules : public QObject {
    Q_OBJECT

private slots:
    void boardShowsWhatTheRulesDecide_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<int>("ready");

        QTest::newRow("all: every ticket, with its own status")
            << QString() << QStringList{"v", "1", "2", "3", "4"} << 0;
        QTest::newRow("grill: the ticket it still works on, ready there")
            << QStringLiteral("grill") << QStringList{"v", "2"} << 1;
        QTest::newRow("bar: both tickets, neither ready there")
            << QStringLiteral("bar") << QStringList{"v", "1", "2"} << 0;
        QTest::newRow("pizza") << QStringLiteral("pizza") << QStringList{"v", "3"} << 0;
        QTest::newRow("dessert: its served line is off the board")
            << QStringLiteral("dessert") << QStringList{"v"} << 0;
    }

    void boardShowsWhatTheRulesDecide() {
        QFETCH(QString, station);
        QFETCH(QStringList, visible);
        QFETCH(int, ready);

        BoardFixture f;
        f.setStation(station.isEmpty() ? std::nullopt : std::optional<QString>(station));
        f.setOrders(service());
        KdsBoardScreen* screen = f.showBoard();

        QCOMPARE(idsOf(screen->visibleOrders()), visible);
        QCOMPARE(screen->readyTicketCount(), ready);
        // The tabs count the same whichever station is selected.
        const QMap<KitchenStation, int> counts = screen->stationCounts();
        QCOMPARE(counts.value(KitchenStation::all), 5);
        QCOMPARE(counts.value(grill), 2);
        QCOMPARE(counts.value(bar), 3);
        QCOMPARE(counts.value(KitchenStation::pizza), 2);
        QCOMPARE(counts.value(KitchenStation::dessert), 1);
        QCOMPARE(counts.value(KitchenStation::hotKitchen), 1);
        QCOMPARE(counts.value(KitchenStation::coldKitchen), 1);
    }
};

QTEST_GUILESS_MAIN(TestKdsBoardRules)
#include "tst_kds_board_rules.moc"
