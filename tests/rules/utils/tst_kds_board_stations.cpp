// Which tickets and lines a station's board shows, in which order, which of them the station still
// works on and with which status, how many each tab counts, and which new tickets sound there.

#include "kds_ticket_builders.h"
#include "rules/kds_board_logic.h"
#include "rules/kds_station_tab.h"

#include <QtTest>

using namespace velta;
using namespace velta::testing;
using namespace Qt::StringLiterals;

namespace {

using S = KitchenStation;

// No station is passed for the ticket itself, so the rows built on it depend on the two grill
// lines: they match on grill and on all, and nowhere else.
KitchenOrder allGrill() {
    return ticket(QStringLiteral("g"), {line(S::grill), line(S::grill)});
}
// Shared by the matching table and the chime table. Both rely on it having exactly one grill and
// one bar line, so adding a line for a third station such as pizza would turn the "mixed lines on
// pizza" row wrong.
KitchenOrder grillAndBar() {
    return ticket(QStringLiteral("gb"), {line(S::grill), line(S::bar)});
}

// Short names keep a row with up to four statuses on one line. twoGrillOneBar takes them by
// position: first grill line, second grill line, bar line, then the ticket.
constexpr KitchenStatus pending = KitchenStatus::pending;
constexpr KitchenStatus preparing = KitchenStatus::preparing;
constexpr KitchenStatus ready = KitchenStatus::ready;
constexpr KitchenStatus served = KitchenStatus::served;
constexpr KitchenStatus cancelled = KitchenStatus::cancelled;
constexpr KitchenStatus held = KitchenStatus::held;

// Two grill lines with the given statuses and a bar line, on a ticket of status `order`.
KitchenOrder twoGrillOneBar(KitchenStatus grill1, KitchenStatus grill2, KitchenStatus barLine,
                            KitchenStatus order = preparing) {
    // The ticket's status is set apart from the statuses of its lines, so a row can make the two
    // disagree. With (ready, ready, pending, preparing) the grill is done while the ticket as a
    // whole is still preparing, and a test can tell which of them a result came from.
    return withStatus(
        ticket(QStringLiteral("7"), {line({.station = S::grill, .status = grill1, .id = u"g1"_s}),
                                     line({.station = S::grill, .status = grill2, .id = u"g2"_s}),
                                     line({.station = S::bar, .status = barLine, .id = u"b1"_s})}),
        order);
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot has a partner ending in _data, that one
// runs first and fills a table, and the slot then runs once per row. Column names and types in the
// table must agree with the QFETCH calls, because they are matched by name at run time and not by
// the compiler.
class TestKdsBoardStations : public QObject {
    Q_OBJECT

private slots:
    // The rows fall into three groups that follow different rules: tickets with lines, void
    // notices without lines, and ordinary tickets without lines. The all station matches in each
    // group, even for the empty ticket that belongs to no station.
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
        // Same ticket as in the row before. Its one line is a grill line, so it matches on grill
        // even though the ticket names pizza, and the pair together shows that the ticket's
        // station is not added to those of its lines.
        QTest::newRow("pizza ticket of grill lines on grill")
            << ticket(QStringLiteral("p"), {line(S::grill)}, S::pizza) << S::grill << true;

        // A void notice with neither lines nor a station goes to every station, since no line
        // tells who was cooking the dish. Naming all has the same effect, while naming the bar
        // limits it to the bar and the all tab.
        QTest::newRow("bare void notice on bar") << voidNotice(QStringLiteral("v")) << S::bar << true;
        QTest::newRow("bare void notice on dessert") << voidNotice(QStringLiteral("v")) << S::dessert << true;
        QTest::newRow("void notice for all stations on grill")
            << voidNotice(QStringLiteral("v"), S::all) << S::grill << true;
        QTest::newRow("bar void notice on bar") << voidNotice(QStringLiteral("v"), S::bar) << S::bar << true;
        QTest::newRow("bar void notice on all") << voidNotice(QStringLiteral("v"), S::bar) << S::all << true;
        // The counterpart of the two rows above: once a notice names a station, the others no
        // longer get it.
        QTest::newRow("bar void notice on grill")
            << voidNotice(QStringLiteral("v"), S::bar) << S::grill << false;

        // A line without station is hot kitchen, but a ticket without lines and station is nobody's.
        QTest::newRow("empty ticket on all") << ticket(QStringLiteral("e")) << S::all << true;
        QTest::newRow("empty ticket on hot kitchen") << ticket(QStringLiteral("e")) << S::hotKitchen << false;
        // Naming all does not spread an ordinary empty ticket over the stations, whereas the void
        // notice for all stations above does reach the grill. The two kinds of ticket must not
        // share this rule.
        QTest::newRow("empty ticket named all on bar")
            << ticket(QStringLiteral("e"), {}, S::all) << S::bar << false;
        // Without lines the ticket's own station is the only thing left to go by, so here it
        // decides, unlike in the pizza ticket of grill lines.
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

    // Each row checks membership and order at once. The inputs are listed out of their expected
    // order, so returning them as they came in would fail wherever more than one ticket is
    // expected.
    void filterOrdersForStation_data() {
        QTest::addColumn<QList<KitchenOrder>>("orders");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QStringList>("ids");

        // The ids repeat the creation times, so a failed comparison shows at once which ticket
        // stands in the wrong place. The two notices carry a "void" prefix because they sort ahead
        // of the tickets whatever their time.
        const KitchenOrder noon = createdAt(ticket(QStringLiteral("12:00"), {line(S::grill)}), at(12, 0));
        const KitchenOrder later = createdAt(ticket(QStringLiteral("12:05"), {line(S::bar)}), at(12, 5));
        const KitchenOrder notice = createdAt(voidNotice(QStringLiteral("void 12:10")), at(12, 10));
        const KitchenOrder oldNotice = createdAt(voidNotice(QStringLiteral("void 11:00")), at(11, 0));
        // toUTC keeps the instant and changes only how it is expressed. Taking 240 seconds off
        // 12:02 puts this ticket two minutes before noon, so it has to come first although its row
        // lists it second.
        const KitchenOrder utcEarlier = createdAt(ticket(QStringLiteral("utc"), {line(S::grill)}),
                                                  at(12, 2).toUTC().addSecs(-240)); // 11:58 local

        // The notice is the newest of the three, created at 12:10, and still comes first: being a
        // void notice outranks age. Only after that does 12:00 go before 12:05.
        QTest::newRow("void notices first, then oldest first")
            << QList{later, notice, noon} << S::all << QStringList{u"void 12:10"_s, u"12:00"_s, u"12:05"_s};
        QTest::newRow("void notices among themselves oldest first")
            << QList{notice, later, oldNotice, noon} << S::all
            << QStringList{u"void 11:00"_s, u"void 12:10"_s, u"12:00"_s, u"12:05"_s};
        // The bar ticket of 12:05 drops out, but the notice stays because it names no station and
        // therefore belongs to the grill as well.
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
        // Comparing only the ids keeps the check on which tickets come back and in what order, and
        // makes a failure readable.
        QCOMPARE(idsOf(KdsBoardLogic::filterOrdersForStation(orders, station)), ids);
    }

    // The table has no ticket column because all rows look at the same three-line ticket, which
    // the test function builds itself.
    void filterItemsForStation_data() {
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QStringList>("ids");

        QTest::newRow("all: every line as it is") << S::all << QStringList{u"g1"_s, u"b1"_s, u"g2"_s};
        QTest::newRow("grill: its lines in order") << S::grill << QStringList{u"g1"_s, u"g2"_s};
        QTest::newRow("bar: its one line") << S::bar << QStringList{u"b1"_s};
        // A station that owns none of the lines gets the whole list and not an empty one. A caller
        // can therefore not take a non-empty result as proof that the station has work on the
        // ticket; that is what orderMatchesStation and isOrderActiveForStation tell.
        QTest::newRow("dessert without a line of its own: every line")
            << S::dessert << QStringList{u"g1"_s, u"b1"_s, u"g2"_s};
    }

    void filterItemsForStation() {
        QFETCH(KitchenStation, station);
        QFETCH(QStringList, ids);
        // The bar line stands between the two grill lines, so the grill's result must skip over it
        // and still keep g1 before g2.
        const KitchenOrder order = ticket(QStringLiteral("t"), {line({.station = S::grill, .id = u"g1"_s}),
                                                                line({.station = S::bar, .id = u"b1"_s}),
                                                                line({.station = S::grill, .id = u"g2"_s})});
        QCOMPARE(idsOf(KdsBoardLogic::filterItemsForStation(order, station)), ids);
    }

    // A station is finished with a ticket once each of its own lines is served or cancelled. Ready
    // is not enough, and what other stations still cook plays no part.
    void stationActivity_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<bool>("active");

        // This row and the next use the same ticket and differ only in the station asked: the
        // grill has served both its lines and lets go, while the bar line is still preparing and
        // keeps the ticket there.
        QTest::newRow("grill lines served, bar still cooking: off the grill")
            << twoGrillOneBar(served, served, preparing) << S::grill << false;
        QTest::newRow("grill lines served, bar still cooking: on the bar")
            << twoGrillOneBar(served, served, preparing) << S::bar << true;
        QTest::newRow("one grill line served, one cancelled: off the grill")
            << twoGrillOneBar(served, cancelled, pending) << S::grill << false;
        // The second grill line is ready but not yet served, so the ticket stays. Dropping it at
        // ready would take it off the board before the dish has left.
        QTest::newRow("one grill line left: on the grill")
            << twoGrillOneBar(served, ready, pending) << S::grill << true;
        // The all tab does not look at line statuses here: three served lines leave the ticket
        // visible. The ticket's own status is still preparing, through the default argument of
        // twoGrillOneBar.
        QTest::newRow("everything done still shows on all")
            << twoGrillOneBar(served, served, served) << S::all << true;
        QTest::newRow("no line at the station: not its ticket")
            << ticket(QStringLiteral("8"), {line(S::bar)}) << S::grill << false;
        QTest::newRow("void notice without lines shows everywhere")
            << voidNotice(QStringLiteral("9")) << S::grill << true;
        // With no lines to look at, the ticket's own status takes their place. This row and the
        // next build the same pizza ticket, and only setting it to served takes it off the
        // station.
        QTest::newRow("ticket of the station without lines, still open")
            << ticket(QStringLiteral("10"), {}, S::pizza) << S::pizza << true;
        QTest::newRow("ticket of the station without lines, served")
            << withStatus(ticket(QStringLiteral("10"), {}, S::pizza), served) << S::pizza << false;
    }

    void stationActivity() {
        QFETCH(KitchenOrder, order);
        QFETCH(KitchenStation, station);
        QFETCH(bool, active);
        QCOMPARE(KdsBoardLogic::isOrderActiveForStation(order, station), active);
    }

    // The shown status is worked out from the station's own lines, after leaving out the cancelled
    // ones. All ready or served gives ready, all pending gives pending, and a mixture of done and
    // not done gives preparing. The last rows are the cases where the ticket's own status wins.
    void projection_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<KitchenStatus>("shown");

        // Neither the ticket nor any of its lines is preparing, so the expected status can only
        // come from combining one ready and one pending grill line.
        QTest::newRow("one grill line ready, one pending: preparing")
            << twoGrillOneBar(ready, pending, served, pending) << S::grill << preparing;
        QTest::newRow("both grill lines ready: ready whatever the bar does")
            << twoGrillOneBar(ready, ready, pending, preparing) << S::grill << ready;
        // One line served and one ready gives ready, not served: the station still has a dish
        // standing there.
        QTest::newRow("ready and served count as done")
            << twoGrillOneBar(served, ready, pending) << S::grill << ready;
        // If the cancelled line counted as unfinished, the ticket would stay at preparing on the
        // grill although nothing is left to cook.
        QTest::newRow("a cancelled line is left out")
            << twoGrillOneBar(ready, cancelled, pending) << S::grill << ready;
        // The bar is ready and the ticket already preparing, yet the grill has started nothing and
        // must see the ticket as pending.
        QTest::newRow("nothing started: pending")
            << twoGrillOneBar(pending, pending, ready, preparing) << S::grill << pending;
        // Leaving out both cancelled lines leaves nothing to derive a status from, so the ticket's
        // own one is used.
        QTest::newRow("every station line cancelled: the ticket's own status")
            << twoGrillOneBar(cancelled, cancelled, pending, preparing) << S::grill << preparing;
        QTest::newRow("all keeps the ticket's status")
            << twoGrillOneBar(ready, ready, ready, preparing) << S::all << preparing;
        // Held is checked ahead of the lines: both grill lines are ready and would otherwise make
        // the ticket ready.
        QTest::newRow("a held ticket stays held")
            << twoGrillOneBar(ready, ready, ready, held) << S::grill << held;
    }

    void projection() {
        QFETCH(KitchenOrder, order);
        QFETCH(KitchenStation, station);
        QFETCH(KitchenStatus, shown);
        // The projection does not pick the station's lines itself but takes them as its third
        // argument, so the filter has to run first and for the same station.
        const KitchenOrder projected = KdsBoardLogic::projectOrderForStation(
            order, station, KdsBoardLogic::filterItemsForStation(order, station));
        QCOMPARE(projected.status, shown);
        // Only the status is the station's: the lines and the rest stay the ticket's.
        QCOMPARE(projected.items, order.items);
        QCOMPARE(projected.id, order.id);
    }

    // An ordinary ticket with both grill lines ready shows ready on the grill. The notice gets the
    // same lines and has to come back pending, so its lines must have no influence on its status.
    void voidNoticeIsNeverProjected() {
        KitchenOrder notice = voidNotice(QStringLiteral("v"));
        notice.items = twoGrillOneBar(ready, ready, ready).items;
        const KitchenOrder projected = KdsBoardLogic::projectOrderForStation(notice, S::grill, notice.items);
        QCOMPARE(projected.status, pending);
    }

    void countsCoverEveryStationTab() {
        // The tickets are chosen so that the stations end up with different totals, and each one
        // takes another path: partly served, open at two stations, single station, bare notice,
        // and finished at its only station.
        const QList<KitchenOrder> active = {
            twoGrillOneBar(served, served, preparing),                                      // bar only
            twoGrillOneBar(pending, ready, pending),                                        // grill and bar
            ticket(QStringLiteral("p"), {line(S::pizza)}),                                  // pizza
            voidNotice(QStringLiteral("v")),                                                // everywhere
            ticket(QStringLiteral("d"), {line({.station = S::dessert, .status = served})}), // none
        };
        const QMap<KitchenStation, int> counts = KdsBoardLogic::countActiveTicketsPerStation(active);
        // QMap::value returns 0 for a missing key. The values expected below are all above zero,
        // so each tab's key must exist, and the size check rules out any further keys.
        QCOMPARE(counts.size(), KdsStationTab::tabs().size());
        // The all tab counts the whole list, including the dessert ticket whose only line is
        // served.
        QCOMPARE(counts.value(S::all), 5);
        QCOMPARE(counts.value(S::grill), 2);
        // The partly served ticket, the ticket open at grill and bar, and the notice make three.
        // The grill gets only the last two of these, because its lines on the first are served.
        QCOMPARE(counts.value(S::bar), 3);
        QCOMPARE(counts.value(S::pizza), 2);
        // Only the notice counts here, as the dessert ticket's one line is served. Cold and hot
        // kitchen have no ticket of their own and also show 1 for the notice.
        QCOMPARE(counts.value(S::dessert), 1);
        QCOMPARE(counts.value(S::coldKitchen), 1);
        QCOMPARE(counts.value(S::hotKitchen), 1);
    }

    // The table writes "no code" as an empty string, since the column is a plain QString while
    // stationRpcCode returns an optional.
    void rpcStationCode_data() {
        QTest::addColumn<KitchenStation>("station");
        QTest::addColumn<QString>("code");
        QTest::newRow("all sends none") << S::all << QString();
        QTest::newRow("grill") << S::grill << QStringLiteral("grill");
        // The code is not the name of the enumerator, so it cannot be derived from it as the grill
        // row might suggest.
        QTest::newRow("hot kitchen") << S::hotKitchen << QStringLiteral("chaud");
    }

    void rpcStationCode() {
        QFETCH(KitchenStation, station);
        QFETCH(QString, code);
        QCOMPARE(KdsBoardLogic::stationRpcCode(station).value_or(QString()), code);
        // value_or alone would accept a present but empty code for the all station. This second
        // check demands that there is none at all.
        QCOMPARE(KdsBoardLogic::stationRpcCode(station).has_value(), !code.isEmpty());
    }

    // The setting is the raw text of a display's station choice. A missing, blank or "all" setting
    // lets every ticket sound; otherwise the ticket must concern the station that the code stands
    // for.
    void shouldChimeForNewOrder_data() {
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<bool>("chimes");

        const KitchenOrder barOnly = ticket(QStringLiteral("b"), {line(S::bar), line(S::bar)});
        const KitchenOrder hot = ticket(QStringLiteral("h"), {line(S::hotKitchen)});
        QTest::newRow("no setting: every ticket") << std::optional<QString>() << barOnly << true;
        QTest::newRow("blank setting: every ticket") << std::optional(u"   "_s) << barOnly << true;
        QTest::newRow("grill setting, bar ticket") << std::optional(u"grill"_s) << barOnly << false;
        // One line for the set station is enough, so the bar line beside it does not silence the
        // ticket.
        QTest::newRow("grill setting, mixed ticket") << std::optional(u"grill"_s) << grillAndBar() << true;
        QTest::newRow("station code chaud") << std::optional(u"chaud"_s) << hot << true;
        // Together with the row above this shows that the code is really translated to a station:
        // chaud lets the hot ticket sound and froid does not. A code that was not recognised and
        // fell back to "every ticket" would fail here.
        QTest::newRow("station code froid, hot ticket") << std::optional(u"froid"_s) << hot << false;
        // The blanks around the word have to be trimmed before it is compared.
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

// Generates a main function without an application object, which is enough for rules that need no
// event loop or window. The moc output is included after it because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_APPLESS_MAIN(TestKdsBoardStations)
#include "tst_kds_board_stations.moc"
