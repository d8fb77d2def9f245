// Which tickets and lines a station's board shows, in which order, and which new tickets sound there.

#include "kds_ticket_builders.h"
#include "rules/kds_board_logic.h"

#include <QtTest>

using namespace velta;
using namespace velta::testing;
using namespace Qt::StringLiterals;

namespace {

using S = KitchenStation;

KitchenOrder allGrill() {
    return ticket(QStringLiteral("g"), {line(S::grill), line(S::grill)});
}
KitchenOrder grillAndBar() {
    return ticket(QStringLiteral("gb"), {line(S::grill), line(S::bar)});
}

} // namespace

class TestKdsBoardStations : public QObject {
    Q_OBJECT

private slots:
    void orderMatchesStation_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<bool>("matches");

        QTest::newRow("all-grill lines on grill") << allGrill() << S::grill << true;
        QTest::newRow("all-grill lines on all") << allGrill() << S::all << true;
        QTest::newRow("all-grill lines on bar") << allGrill() << S::bar << false;
        QTest::newRow("all-grill lines on hot kitchen") << allGrill() << S::hotKitchen << false;
        QTest::newRow("mixed lines on grill") << grillAndBar() << S::grill << true;
        QTest::newRow("mixed lines on bar") << grillAndBar() << S::bar << true;
        QTest::newRow("mixed lines on pizza") << grillAndBar() << S::pizza << false;
        // With lines the lines decide, whatever station the ticket itself names.
        QTest::newRow("pizza ticket of grill lines on pizza")
            << ticket(QStringLiteral("p"), {line(S::grill)}, S::pizza) << S::pizza << false;
        QTest::newRow("pizza ticket of grill lines on grill")
            << ticket(QStringLiteral("p"), {line(S::grill)}, S::pizza) << S::grill << true;

        QTest::newRow("bare void notice on bar") << voidNotice(QStringLiteral("v")) << S::bar << true;
        QTest::newRow("bare void notice on dessert") << voidNotice(QStringLiteral("v")) << S::dessert << true;
        QTest::newRow("void notice for all stations on grill")
            << voidNotice(QStringLiteral("v"), S::all) << S::grill << true;
        QTest::newRow("bar void notice on bar") << voidNotice(QStringLiteral("v"), S::bar) << S::bar << true;
        QTest::newRow("bar void notice on all") << voidNotice(QStringLiteral("v"), S::bar) << S::all << true;
        QTest::newRow("bar void notice on grill")
            << voidNotice(QStringLiteral("v"), S::bar) << S::grill << false;

        // A line without station is hot kitchen, but a ticket without lines and station is nobody's.
        QTest::newRow("empty ticket on all") << ticket(QStringLiteral("e")) << S::all << true;
        QTest::newRow("empty ticket on hot kitchen") << ticket(QStringLiteral("e")) << S::hotKitchen << false;
        QTest::newRow("empty ticket named all on bar")
            << ticket(QStringLiteral("e"), {}, S::all) << S::bar << false;
        QTest::newRow("empty pizza ticket on pizza")
            << ticket(QStringLiteral("e"), {}, S::pizza) << S::pizza << true;
        QTest::newRow("empty pizza ticket on grill")
            << ticket(QStringLiteral("e"), {}, S::pizza) << S::grill << false;
    }

    void orderMatchesStation() {
        QFETCH(KitchenOrder, order);
        QFETCH(KitchenStation, station);
        QFETCH(bool, matches);
        QCOMPARE(KdsBoardLogic::orderMatchesStation(order, station), matches);
    }

    void filterOrdersForStation_data() {
        QTest::addColumn<QList<KitchenOrder>>("orders");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QStringList>("ids");

        const KitchenOrder noon = createdAt(ticket(QStringLiteral("12:00"), {line(S::grill)}), at(12, 0));
        const KitchenOrder later = createdAt(ticket(QStringLiteral("12:05"), {line(S::bar)}), at(12, 5));
        const KitchenOrder notice = createdAt(voidNotice(QStringLiteral("void 12:10")), at(12, 10));
        const KitchenOrder oldNotice = createdAt(voidNotice(QStringLiteral("void 11:00")), at(11, 0));
        const KitchenOrder utcEarlier = createdAt(ticket(QStringLiteral("utc"), {line(S::grill)}),
                                                  at(12, 2).toUTC().addSecs(-240)); // 11:58 local

        QTest::newRow("void notices first, then oldest first")
            << QList{later, notice, noon} << S::all << QStringList{u"void 12:10"_s, u"12:00"_s, u"12:05"_s};
        QTest::newRow("void notices among themselves oldest first")
            << QList{notice, later, oldNotice, noon} << S::all
            << QStringList{u"void 11:00"_s, u"void 12:10"_s, u"12:00"_s, u"12:05"_s};
        QTest::newRow("other stations' tickets left out")
            << QList{later, notice, noon} << S::grill << QStringList{u"void 12:10"_s, u"12:00"_s};
        QTest::newRow("instants compared, not wall-clock fields")
            << QList{noon, utcEarlier} << S::grill << QStringList{u"utc"_s, u"12:00"_s};
        QTest::newRow("nothing for the station") << QList{later} << S::dessert << QStringList{};
        QTest::newRow("no tickets") << QList<KitchenOrder>{} << S::all << QStringList{};
    }

    void filterOrdersForStation() {
        QFETCH(QList<KitchenOrder>, orders);
        QFETCH(KitchenStation, station);
        QFETCH(QStringList, ids);
        QCOMPARE(idsOf(KdsBoardLogic::filterOrdersForStation(orders, station)), ids);
    }

    void filterItemsForStation_data() {
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QStringList>("ids");

        QTest::newRow("all: every line as it is") << S::all << QStringList{u"g1"_s, u"b1"_s, u"g2"_s};
        QTest::newRow("grill: its lines in order") << S::grill << QStringList{u"g1"_s, u"g2"_s};
        QTest::newRow("bar: its one line") << S::bar << QStringList{u"b1"_s};
        QTest::newRow("dessert without a line of its own: every line")
            << S::dessert << QStringList{u"g1"_s, u"b1"_s, u"g2"_s};
    }

    void filterItemsForStation() {
        QFETCH(KitchenStation, station);
        QFETCH(QStringList, ids);
        const KitchenOrder order = ticket(QStringLiteral("t"), {line({.station = S::grill, .id = u"g1"_s}),
                                                                line({.station = S::bar, .id = u"b1"_s}),
                                                                line({.station = S::grill, .id = u"g2"_s})});
        QCOMPARE(idsOf(KdsBoardLogic::filterItemsForStation(order, station)), ids);
    }

    void shouldChimeForNewOrder_data() {
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<bool>("chimes");

        const KitchenOrder barOnly = ticket(QStringLiteral("b"), {line(S::bar), line(S::bar)});
        const KitchenOrder hot = ticket(QStringLiteral("h"), {line(S::hotKitchen)});
        QTest::newRow("no setting: every ticket") << std::optional<QString>() << barOnly << true;
        QTest::newRow("blank setting: every ticket") << std::optional(u"   "_s) << barOnly << true;
        QTest::newRow("grill setting, bar ticket") << std::optional(u"grill"_s) << barOnly << false;
        QTest::newRow("grill setting, mixed ticket") << std::optional(u"grill"_s) << grillAndBar() << true;
        QTest::newRow("station code chaud") << std::optional(u"chaud"_s) << hot << true;
        QTest::newRow("station code froid, hot ticket") << std::optional(u"froid"_s) << hot << false;
        QTest::newRow("setting all") << std::optional(u" all "_s) << barOnly << true;
        QTest::newRow("bare void notice on a bar display")
            << std::optional(u"bar"_s) << voidNotice(QStringLiteral("v")) << true;
    }

    void shouldChimeForNewOrder() {
        QFETCH(std::optional<QString>, setting);
        QFETCH(KitchenOrder, order);
        QFETCH(bool, chimes);
        QCOMPARE(KdsBoardLogic::shouldChimeForNewOrder(order, setting), chimes);
    }
};

QTEST_APPLESS_MAIN(TestKdsBoardStations)
#include "tst_kds_board_stations.moc"
