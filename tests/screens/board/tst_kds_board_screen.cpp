// The board screen over a real client: what it shows for the selected station, its clock, the chime and
// highlight of a new ticket, the revocation message, the cues of its header actions, and what happens
// to events once the screen is gone.

#include "board_fixture.h"

#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_all_day_bar_view_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <boost/json.hpp>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using velta::KdsBoardScreen;
using velta::KdsTicketCardViewModel;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::KitchenStatus;
using velta::Product;
using velta::testing::BoardFixture;
using velta::testing::boardTicket;
using velta::testing::boardTime;
using velta::testing::boardVoidNotice;

namespace {

// These two aliases keep the ticket tables below short. They are also the keys with which the
// tests read the per-station counts.
constexpr KitchenStation grill = KitchenStation::grill;
constexpr KitchenStation bar = KitchenStation::bar;

// The single line gets an id derived from the ticket's, so ticket "1" holds line "1-1" and several
// bar tickets can share a board without repeating a line id. Status and arrival time are left to
// the defaults of boardTicket; with those, a board clock of 12:05:00 shows 05:00 on the card.
KitchenOrder barTicket(const QString& id) {
    return boardTicket(id, {{.id = id + QStringLiteral("-1"), .station = bar}});
}

// The parameters set only the two grill lines. The bar line and the ticket's own status keep their
// defaults, so a ticket whose grill lines are both ready is still pending as a whole. That
// difference lets the tests tell a station's view of a ticket from the ticket itself. The line ids
// are the same in every ticket built here.
KitchenOrder grillTicket(const QString& id, KitchenStatus first = KitchenStatus::pending,
                         KitchenStatus second = KitchenStatus::pending) {
    return boardTicket(id, {{.id = QStringLiteral("g1"),
                             .label = QStringLiteral("Entrecôte"),
                             .station = grill,
                             .status = first},
                            {.id = QStringLiteral("g2"),
                             .label = QStringLiteral("Côte de porc"),
                             .station = grill,
                             .status = second},
                            {.id = QStringLiteral("b1"), .label = QStringLiteral("Mojito"), .station = bar}});
}

// The station tag under each line of a card, in order (empty where none is shown).
QStringList stationTagsOf(const KdsTicketCardViewModel* card) {
    QStringList tags;
    // Flattens the sections into one list with one entry per line. A missing tag becomes an empty
    // string instead of being skipped, so the length of the result also tells how many lines the
    // card shows.
    for (const QVariant& section : card->sections()) {
        for (const QVariant& line : section.toMap().value(QStringLiteral("lines")).toList()) {
            tags.append(line.toMap().value(QStringLiteral("stationTag")).toString());
        }
    }
    return tags;
}

// One live-channel message as the register sends it.
QString envelope(const char* event, const boost::json::object& payload) {
    // Builds the message as text, so that a test feeding it to handleWsMessage goes through the
    // parsing of a real message instead of calling a publish method directly. Both
    // boost::json::serialize and QString::fromStdString work in UTF-8, which keeps accented labels
    // intact.
    boost::json::object message;
    message["event"] = event;
    message["payload"] = payload;
    return QString::fromStdString(boost::json::serialize(message));
}

// With a clock interval of one hour no tick falls within a test, so time moves only when a test
// asks for it. The highlight is short enough to wait for its end. Tests that need real ticks or a
// long-lived highlight pass their own timings.
const KdsBoardScreen::Timings kFastTimings{.clockInterval = 1h, .highlightDuration = 150ms};

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data exists. Apart from the message host test, each test builds its own BoardFixture, so no
// state passes from one to the next. Plain QCOMPARE demands that the board is already up to date;
// QTRY_ variants run the event loop until the value arrives or a timeout fails the test.
class TestKdsBoardScreen : public QObject {
    Q_OBJECT

private slots:
    void emptyState_data() {
        // The column names and types here must match the QFETCH lines of the test exactly; a
        // mismatch is only noticed at run time. An empty station stands for no selection, which
        // the board treats as "all".
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("ordersElsewhere");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("showAll");

        QTest::newRow("all, nothing at all")
            << QString() << 0 << QStringLiteral("Passe cuisine dégagé")
            << QStringLiteral(
                   "Les prochains bons de commande s'afficheront ici automatiquement avec alerte sonore.")
            << false;
        // The way back to all stations is offered only if it leads somewhere: this row has tickets
        // on another station and expects the button, while the next one has none anywhere and
        // expects no button.
        QTest::newRow("grill, three tickets elsewhere")
            << QStringLiteral("grill") << 3 << QStringLiteral("Aucun ticket sur « Grill »")
            << QStringLiteral("Aucune commande active n'est routée vers ce poste pour le moment.") << true;
        QTest::newRow("cold kitchen by its short label, nothing anywhere")
            << QStringLiteral("froid") << 0 << QStringLiteral("Aucun ticket sur « Froid »")
            << QStringLiteral("Aucune commande active n'est routée vers ce poste pour le moment.") << false;
    }

    void emptyState() {
        QFETCH(QString, station);
        QFETCH(int, ordersElsewhere);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, showAll);

        BoardFixture f;
        QList<KitchenOrder> orders;
        // The tickets hold only a bar line, so they never appear on the grill or cold kitchen
        // board but still count for the button that shows every station.
        for (int i = 0; i < ordersElsewhere; ++i) {
            orders.append(barTicket(QString::number(i + 1)));
        }
        f.setOrders(orders);
        // The fixture takes "no station" as an empty optional, so the empty string of the data row
        // is translated here and not passed on as a station name.
        f.setStation(station.isEmpty() ? std::nullopt : std::optional<QString>(station));
        KdsBoardScreen* screen = f.showBoard(kFastTimings);

        QVERIFY(screen->showEmptyState());
        QCOMPARE(screen->emptyTitle(), title);
        QCOMPARE(screen->emptyText(), text);
        QCOMPARE(screen->showAllButtonVisible(), showAll);
        if (showAll) {
            // The 3 is written out because only one row expects the button. A further row with the
            // button and another number of tickets would need its text in the data as well.
            QCOMPARE(screen->showAllButtonText(), QStringLiteral("Voir tous les postes (3)"));
        }
        QCOMPARE(screen->cards()->rowCount(), 0);
    }

    void showAllSelectsEveryStationWithAClick() {
        BoardFixture f;
        f.setOrders({barTicket(QStringLiteral("1"))});
        f.setStation(QStringLiteral("grill"));
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        screen->selectStation(QStringLiteral("all"));
        // The selection may take effect in a later turn of the event loop, hence the wait. The
        // checks after it rely on the change having gone through.
        QTRY_COMPARE(screen->selectedStation(), KitchenStation::all);
        // "all" is stored as no station at all.
        QVERIFY(!f.client->stationFilter().has_value());
        QCOMPARE(f.clicks(), 1);
        QCOMPARE(screen->visibleCount(), 1);
    }

    // A ticket leaves a station's board once that station's lines are done, and stays on the others.
    void servedGrillLinesLeaveTheGrillOnly() {
        BoardFixture f;
        // Ticket 7 has both grill lines served but a bar line still open; ticket 8 is open at both
        // stations. The grill therefore counts 1 and the bar 2, from the same two tickets.
        f.setOrders({grillTicket(QStringLiteral("7"), KitchenStatus::served, KitchenStatus::served),
                     grillTicket(QStringLiteral("8"))});
        f.setStation(QStringLiteral("grill"));
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        QCOMPARE(velta::testing::idsOf(screen->visibleOrders()), QStringList{QStringLiteral("8")});
        QCOMPARE(screen->stationCounts().value(grill), 1);
        QCOMPARE(screen->stationCounts().value(bar), 2);
        QCOMPARE(screen->header()->inputs().stationCounts.value(grill), 1);
        // The header's active count follows the selected station: it is 1 here although the client
        // holds two tickets.
        QCOMPARE(screen->header()->inputs().activeTicketCount, 1);

        // The station changes while the board is on screen, and the checks that follow do not
        // wait. The cards must already match the new station when setStation returns.
        f.setStation(QStringLiteral("bar"));
        QCOMPARE(velta::testing::idsOf(screen->visibleOrders()), (QStringList{"7", "8"}));
        QCOMPARE(screen->cards()->orderIds(), (QStringList{"7", "8"}));
    }

    void cardShowsTheStationsShare_data() {
        QTest::addColumn<KitchenStatus>("first");
        QTest::addColumn<KitchenStatus>("second");
        QTest::addColumn<KitchenStatus>("shown");
        QTest::addColumn<QString>("bumpLabel");
        // With one grill line ready and one pending, the grill's share is under way, so the card
        // shows preparing and its button offers to make it ready. Once both are ready the button
        // offers to serve it. The pending bar line plays no part in either case.
        QTest::newRow("one ready, one pending")
            << KitchenStatus::ready << KitchenStatus::pending << KitchenStatus::preparing
            << QStringLiteral("PRÊT AU PASSE");
        QTest::newRow("both ready, bar still pending") << KitchenStatus::ready << KitchenStatus::ready
                                                       << KitchenStatus::ready << QStringLiteral("SERVI");
    }

    void cardShowsTheStationsShare() {
        QFETCH(KitchenStatus, first);
        QFETCH(KitchenStatus, second);
        QFETCH(KitchenStatus, shown);
        QFETCH(QString, bumpLabel);

        BoardFixture f;
        f.setOrders({grillTicket(QStringLiteral("7"), first, second)});
        f.setStation(QStringLiteral("grill"));
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        KdsTicketCardViewModel* card = screen->cards()->viewModelFor(QStringLiteral("7"));
        // QVERIFY leaves the test on failure, so a missing card is reported as such instead of
        // being dereferenced below.
        QVERIFY(card != nullptr);
        QCOMPARE(card->order().status, shown);
        QCOMPARE(card->bumpLabel(), bumpLabel);
        // The client's own ticket is untouched by the projection.
        QCOMPARE(f.client->kitchenOrders().constFirst().status, KitchenStatus::pending);
    }

    void readyCountAllDayAndStockFollowTheBoard() {
        BoardFixture f;
        // The notice is given the ready status on purpose: a count that looked at the status alone
        // would take it in and come to 2 instead of 1.
        KitchenOrder readyNotice = boardVoidNotice(QStringLiteral("v"));
        readyNotice.status = KitchenStatus::ready;
        f.setOrders({
            grillTicket(QStringLiteral("1"), KitchenStatus::ready, KitchenStatus::ready),
            grillTicket(QStringLiteral("2"), KitchenStatus::ready, KitchenStatus::pending),
            grillTicket(QStringLiteral("3"), KitchenStatus::pending, KitchenStatus::pending),
            barTicket(QStringLiteral("4")),
            readyNotice,
        });
        Product steak;
        steak.id = 1;
        steak.label = QStringLiteral("Entrecôte");
        steak.is86 = true;
        // The copies keep the steak's label and its is86 flag, which is why water has to clear the
        // flag again. Two of the three products are out, and both are counted although they carry
        // the same label.
        Product pork = steak;
        pork.id = 2;
        Product water = steak;
        water.id = 3;
        water.is86 = false;
        // The list is filled before the board is shown, because assigning to it announces nothing
        // by itself.
        f.peer().products() = {steak, pork, water};
        f.setStation(QStringLiteral("grill"));
        KdsBoardScreen* screen = f.showBoard(kFastTimings);

        // 1 is ready at the grill; the void notice never counts.
        QCOMPARE(screen->readyTicketCount(), 1);
        QCOMPARE(screen->header()->inputs().readyCount, 1);
        QCOMPARE(screen->outOfStockCount(), 2);
        QCOMPARE(screen->header()->inputs().outOfStockCount, 2);
        // Still to cook at the grill: one pork from 2, steak and pork from 3.
        const QList<velta::AllDayProductionItem> expected = {{QStringLiteral("Côte de porc"), 2},
                                                             {QStringLiteral("Entrecôte"), 1}};
        // The comparison covers the order of the items as well as their quantities. The Mojitos of
        // tickets 1 to 3 and the line of ticket 4 are missing from it because they belong to the
        // bar. The bar view model must hold the very list that the screen computed.
        QCOMPARE(screen->allDayItems(), expected);
        QCOMPARE(screen->allDay()->items(), expected);
        QCOMPARE(screen->allDay()->station(), grill);
    }

    // The card is told to tag its lines with their station only on "all" and for a ticket that spans
    // several stations.
    void stationTagsOnlyOnAllForMixedTickets() {
        BoardFixture f;
        f.setOrders({grillTicket(QStringLiteral("mixed")), barTicket(QStringLiteral("single"))});
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        // Looks the card up on each call, so the reading after the station change uses the card
        // the model holds at that moment.
        auto tags = [&](const char* id) {
            return stationTagsOf(screen->cards()->viewModelFor(QString::fromLatin1(id)));
        };
        QCOMPARE(tags("mixed"), (QStringList{"GRILL", "GRILL", "BAR / BOISSONS"}));
        // One empty string, not an empty list: the card has a line, and that line carries no tag.
        QCOMPARE(tags("single"), QStringList{QString()});
        f.setStation(QStringLiteral("grill"));
        // Two entries instead of three: on the grill the bar line is not on the card at all, and
        // the remaining two need no tag because they belong to the selected station.
        QCOMPARE(tags("mixed"), (QStringList{QString(), QString()}));
    }

    void clockAdvancesTimersWithoutTouchingRows() {
        BoardFixture f;
        f.setOrders({barTicket(QStringLiteral("1")), barTicket(QStringLiteral("2"))});
        // This test needs the real clock timer, so it ticks every 20 ms. What a tick reads is the
        // fixture's own time in f.now, which stands still until the test moves it.
        KdsBoardScreen* screen = f.showBoard({.clockInterval = 20ms, .highlightDuration = 6s});
        KdsTicketCardViewModel* card = screen->cards()->viewModelFor(QStringLiteral("1"));
        QCOMPARE(card->timerText(), QStringLiteral("05:00"));
        QCOMPARE(screen->header()->clockText(), QStringLiteral("12:05:00"));

        // The spies are attached after the board has been shown, so the insertion of the first two
        // cards is not counted.
        QSignalSpy inserts(screen->cards(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(screen->cards(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(screen->cards(), &QAbstractItemModel::modelReset);
        f.now = boardTime(12, 5, 7);
        QTRY_COMPARE(card->timerText(), QStringLiteral("05:07"));
        QCOMPARE(screen->now(), f.now);
        QCOMPARE(screen->header()->clockText(), QStringLiteral("12:05:07"));
        // The same object must still serve the ticket. A tick that replaced the card would show
        // the right time too, but would lose whatever the view had bound to it.
        QCOMPARE(screen->cards()->viewModelFor(QStringLiteral("1")), card);
        QCOMPARE(inserts.size(), 0);
        QCOMPARE(removals.size(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void newTicketChimesOnlyForTheStation_data() {
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("chimes");
        QTest::newRow("bar ticket, grill selected") << QStringLiteral("grill") << false;
        QTest::newRow("bar ticket, all selected") << QString() << true;
        QTest::newRow("bar ticket, bar selected") << QStringLiteral("bar") << true;
    }

    void newTicketChimesOnlyForTheStation() {
        QFETCH(QString, station);
        QFETCH(bool, chimes);

        BoardFixture f;
        f.setStation(station.isEmpty() ? std::nullopt : std::optional<QString>(station));
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        const KitchenOrder order = barTicket(QStringLiteral("42"));
        // Storing the ticket and announcing it are separate steps. The store alone puts it on the
        // board; only the announcement leads to the chime and the highlight.
        f.setOrders({order});
        f.peer().publishNewKitchenOrder(order);

        if (!chimes) {
            // An absent chime cannot be waited for, so the test gives the event loop a fixed time
            // in which a wrong one would be heard.
            QTest::qWait(50);
            QCOMPARE(f.alerts(), 0);
            QVERIFY(screen->newlyArrivedOrderIds().isEmpty());
            return;
        }
        QTRY_COMPARE(f.alerts(), 1);
        QCOMPARE(f.fake.sound->haptics, 1);
        QVERIFY(screen->newlyArrivedOrderIds().contains(QStringLiteral("42")));
        // The card follows with the board's next rebuild.
        QTRY_VERIFY(screen->cards()->viewModelFor(QStringLiteral("42"))->highlighted());
        // The highlight ends by itself and its timer is released.
        QTRY_VERIFY(!screen->cards()->viewModelFor(QStringLiteral("42"))->highlighted());
        QVERIFY(!screen->hasHighlightTimer(QStringLiteral("42")));
    }

    // The client stores a live ticket, announces it for the next loop turn, then notifies its change:
    // the board is built once for it, so its card arrives already highlighted, never plain first.
    void newTicketArrivesOnceWithItsHighlight_data() {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("live arrival") << true << true;
        QTest::newRow("appears without announcement (a snapshot)") << false << false;
    }

    void newTicketArrivesOnceWithItsHighlight() {
        QFETCH(bool, announced);
        QFETCH(bool, highlighted);

        BoardFixture f;
        // A highlight of one hour cannot end during the test, so a plain card here means that it
        // was never highlighted.
        KdsBoardScreen* screen = f.showBoard({.clockInterval = 1h, .highlightDuration = 1h});
        // What the card shows once the list has taken it in (rows are filled after their insertion).
        QList<bool> highlightOnInsertion;
        // Records the state of the card at each change of the row count. The final comparison
        // expects a single entry, so both a card that came in plain and a second change of the
        // count would show up. A missing card is recorded as not highlighted.
        QObject::connect(screen->cards(), &velta::KdsTicketCardListModel::countChanged, screen, [&] {
            const KdsTicketCardViewModel* card = screen->cards()->viewModelFor(QStringLiteral("42"));
            highlightOnInsertion.append(card != nullptr && card->highlighted());
        });
        QSignalSpy resets(screen->cards(), &QAbstractItemModel::modelReset);

        const KitchenOrder order = barTicket(QStringLiteral("42"));
        // The list is set through the peer and not with setOrders, so that the test itself decides
        // where notify comes. It has to be last, after the announcement, to reproduce the order in
        // which the client handles a live ticket.
        f.peer().kitchenOrders() = {order};
        if (announced) {
            f.peer().publishNewKitchenOrder(order);
        }
        f.peer().notify();

        QTRY_COMPARE(screen->visibleCount(), 1);
        QCOMPARE(highlightOnInsertion, QList<bool>{highlighted});
        QCOMPARE(screen->cards()->viewModelFor(QStringLiteral("42"))->highlighted(), highlighted);
        QCOMPARE(f.alerts(), announced ? 1 : 0);
        QCOMPARE(resets.size(), 0);
    }

    void soundOffHighlightsSilently() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        screen->toggleSound();
        const KitchenOrder order = barTicket(QStringLiteral("42"));
        f.setOrders({order});
        f.peer().publishNewKitchenOrder(order);
        // Waiting for the highlight proves that the arrival has been handled; only then does a
        // count of zero alerts mean that the sound was held back.
        QTRY_VERIFY(screen->newlyArrivedOrderIds().contains(QStringLiteral("42")));
        QCOMPARE(f.alerts(), 0);
    }

    void secondArrivalRestartsTheHighlight() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard({.clockInterval = 1h, .highlightDuration = 600ms});
        const KitchenOrder order = barTicket(QStringLiteral("42"));
        f.setOrders({order});
        f.peer().publishNewKitchenOrder(order);
        QTRY_VERIFY(screen->newlyArrivedOrderIds().contains(QStringLiteral("42")));
        QTest::qWait(400);
        f.peer().publishNewKitchenOrder(order);
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        // The id is still in the set from the first arrival, so this normally passes at once. That
        // the second announcement was received is shown by the two alerts at the end.
        QTRY_VERIFY(screen->newlyArrivedOrderIds().contains(QStringLiteral("42")));
        QTRY_VERIFY(screen->newlyArrivedOrderIds().isEmpty());
        // Kept from the first arrival the highlight would go about 200 ms after the second; restarted, it
        // lasts its full 600 ms from the second. A lower bound, so a slow machine cannot fail it (500
        // leaves room for a coarse timer firing a little early).
        QVERIFY2(sinceSecond.elapsed() >= 500, qPrintable(QString::number(sinceSecond.elapsed())));
        QCOMPARE(f.alerts(), 2);
    }

    void revocationMessage_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("shown");
        // A reason made only of spaces counts as none and gives the standard text. A real reason
        // is shown without the spaces around it.
        QTest::newRow("blank") << QStringLiteral("   ")
                               << QStringLiteral("Session cuisine révoquée par la caisse principale.");
        QTest::newRow("with a reason")
            << QStringLiteral("  Retiré du service. ") << QStringLiteral("Retiré du service.");
    }

    void revocationMessage() {
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        BoardFixture f;
        f.showBoard(kFastTimings);
        f.peer().publishSessionRevoked(sent);
        QTRY_VERIFY(f.messages->shown());
        QCOMPARE(f.messages->text(), shown);
        QVERIFY(f.messages->isError());
        QCOMPARE(f.messages->background(), velta::KdsBottomMessageHost::errorBackground());
        QCOMPARE(f.messages->icon(), QStringLiteral("error"));
    }

    void headerCues_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("dialog");
        // Switching the sound off gives no click, because the sound is already off when the click
        // would be played. Undo gives none either while there is nothing to undo.
        QTest::newRow("sound off: silent") << "sound" << 0 << QString();
        QTest::newRow("theme") << "theme" << 1 << QString();
        QTest::newRow("recall") << "recall" << 1 << "recall";
        QTest::newRow("stock 86") << "stock86" << 1 << "stock86";
        QTest::newRow("network") << "network" << 1 << "network";
        QTest::newRow("undo with nothing served") << "undo" << 0 << QString();
    }

    void headerCues() {
        QFETCH(QString, action);
        QFETCH(int, clicks);
        QFETCH(QString, dialog);

        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        QSignalSpy recall(screen, &KdsBoardScreen::recallDialogRequested);
        QSignalSpy stock(screen, &KdsBoardScreen::stock86DialogRequested);
        QSignalSpy network(screen, &KdsBoardScreen::networkDialogRequested);
        // Read before the action, so the theme check works whichever mode the fixture starts in.
        const bool lightBefore = f.preferences->lightMode();
        if (action == QLatin1String("sound")) {
            screen->toggleSound();
        } else if (action == QLatin1String("theme")) {
            screen->toggleTheme();
            QCOMPARE(f.preferences->lightMode(), !lightBefore);
        } else if (action == QLatin1String("recall")) {
            screen->openRecall();
        } else if (action == QLatin1String("stock86")) {
            screen->openStock86();
        } else if (action == QLatin1String("network")) {
            screen->openNetwork();
        } else {
            // Every action name not matched above ends up here, so a new row with a new name needs
            // its own branch or it will test undo instead.
            screen->undoLastServed();
            QVERIFY(!screen->undoInFlight());
        }
        QCOMPARE(f.clicks(), clicks);
        // All three signals are checked for every row: an action must ask for its own dialog once
        // and for no other.
        QCOMPARE(recall.size(), dialog == QLatin1String("recall") ? 1 : 0);
        QCOMPARE(stock.size(), dialog == QLatin1String("stock86") ? 1 : 0);
        QCOMPARE(network.size(), dialog == QLatin1String("network") ? 1 : 0);
    }

    void soundBackOnClicksOnce() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        screen->toggleSound();
        QVERIFY(!f.preferences->soundEnabled());
        // The click belongs to switching on alone: the count stays 0 after the first toggle and
        // becomes 1 after the second.
        QCOMPARE(f.clicks(), 0);
        QVERIFY(!screen->header()->inputs().soundEnabled);
        screen->toggleSound();
        QCOMPARE(f.clicks(), 1);
        QVERIFY(screen->header()->inputs().soundEnabled);
    }

    void nothingHappensOnceTheScreenIsGone() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard({.clockInterval = 20ms, .highlightDuration = 6s});
        const KitchenOrder order = barTicket(QStringLiteral("42"));
        f.setOrders({order});
        f.peer().publishNewKitchenOrder(order);
        // Waits until the highlight timer runs, so that dispose has something to stop. The six
        // seconds of the highlight rule out that it ended by itself.
        QTRY_VERIFY(screen->hasHighlightTimer(QStringLiteral("42")));

        screen->dispose();
        QVERIFY(!screen->isShown());
        QVERIFY(!screen->hasHighlightTimer(QStringLiteral("42")));
        // The screen object can still be read after dispose, and its state at this point is the
        // reference for the checks below.
        const QDateTime frozen = screen->now();
        f.now = boardTime(13, 0);
        f.peer().publishNewKitchenOrder(barTicket(QStringLiteral("43")));
        f.peer().publishSessionRevoked(QString());
        f.setOrders({});
        // Four clock intervals of 20 ms: long enough for a clock left running to pick up 13:00,
        // and for the events sent above to be delivered.
        QTest::qWait(80);
        // The one alert is that of ticket 42, from before the screen went away; ticket 43 adds
        // none.
        QCOMPARE(f.alerts(), 1);
        QVERIFY(!f.messages->shown());
        QCOMPARE(screen->now(), frozen);
        // The board as it was when it went away.
        QCOMPARE(screen->cards()->orderIds(), QStringList{QStringLiteral("42")});
        screen->undoLastServed();
        screen->selectStation(QStringLiteral("bar"));
        QCOMPARE(f.clicks(), 0);
    }

    void followsTheClientItIsGiven() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        BoardFixture other;
        other.setOrders({barTicket(QStringLiteral("other"))});

        // The new client's ticket must be on the board as soon as setClient returns, without
        // waiting for a notification from that client.
        screen->setClient(other.client.get());
        QCOMPARE(screen->client(), other.client.get());
        QCOMPARE(screen->cards()->orderIds(), QStringList{QStringLiteral("other")});

        // The first client's streams and notifications no longer reach the board.
        f.peer().publishNewKitchenOrder(barTicket(QStringLiteral("old")));
        f.peer().publishSessionRevoked(QStringLiteral("ancien"));
        f.setOrders({barTicket(QStringLiteral("old"))});
        QTest::qWait(50);
        QVERIFY(screen->newlyArrivedOrderIds().isEmpty());
        QVERIFY(!f.messages->shown());
        QCOMPARE(screen->cards()->orderIds(), QStringList{QStringLiteral("other")});

        // The ticket is already on the board, so its highlight can only come from the
        // announcement. This shows that the screen listens to the new client and has not merely
        // copied its orders.
        other.peer().publishNewKitchenOrder(barTicket(QStringLiteral("other")));
        QTRY_VERIFY(screen->newlyArrivedOrderIds().contains(QStringLiteral("other")));
    }

    // ---- rebuilds are gathered: one per frame at most, whatever the message rate ----

    void burstOfEnvelopesCostsOneRebuild_data() {
        QTest::addColumn<bool>("newTickets"); // else bumps of tickets already on the board
        QTest::newRow("250 new tickets") << true;
        QTest::newRow("250 bumps") << false;
    }

    void burstOfEnvelopesCostsOneRebuild() {
        QFETCH(bool, newTickets);
        BoardFixture f;
        QList<KitchenOrder> orders;
        if (!newTickets) {
            for (int i = 0; i < 250; ++i) {
                orders.append(barTicket(QStringLiteral("t%1").arg(i)));
            }
        }
        f.setOrders(orders);
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        // Showing the board has already caused rebuilds, so the test compares against this count
        // and not against zero.
        const int before = screen->rebuildCount();

        // One socket read's worth of messages, handled one after the other in the same loop turn.
        for (int i = 0; i < 250; ++i) {
            if (newTickets) {
                const KitchenOrder order = barTicket(QStringLiteral("n%1").arg(i));
                f.peer().handleWsMessage(envelope("KITCHEN_ORDER_NEW", order.toMap()));
            } else {
                boost::json::object bump;
                // The bump names an existing ticket, t0 to t249, which is why this variant puts
                // those tickets on the board first.
                bump["order_id"] = QStringLiteral("t%1").arg(i).toStdString();
                bump["status"] = "ready";
                f.peer().handleWsMessage(envelope("KITCHEN_ORDER_BUMPED", bump));
            }
        }
        // The loop above never returned to the event loop, so nothing may have been rebuilt yet.
        // The single rebuild comes once the waiting below lets events run.
        QCOMPARE(screen->rebuildCount(), before);
        QTRY_COMPARE(screen->rebuildCount(), before + 1);
        QTRY_VERIFY(!screen->rebuildPending());
        if (newTickets) {
            // The announcements of the new tickets came in the same rebuild: every card is highlighted.
            QCOMPARE(f.alerts(), 250);
            QCOMPARE(screen->visibleCount(), 250);
            QCOMPARE(screen->newlyArrivedOrderIds().size(), 250);
            QVERIFY(screen->cards()->viewModelFor(QStringLiteral("n249"))->highlighted());
        } else {
            QCOMPARE(screen->readyTicketCount(), 250);
            QCOMPARE(screen->allDayItems().size(), 0);
        }
        // Checked again after the pending flag has cleared: a second rebuild queued behind the
        // first would raise the count here.
        QCOMPARE(screen->rebuildCount(), before + 1);
    }

    void changesWithinAFrameWaitForIt() {
        BoardFixture f;
        f.setOrders({barTicket(QStringLiteral("1"))});
        // A frame as long as the test: every change after the first rebuild waits for its end.
        KdsBoardScreen* screen = f.showBoard({.clockInterval = 1h, .rebuildInterval = 1h});
        const int before = screen->rebuildCount();
        for (int i = 0; i < 10; ++i) {
            const KitchenOrder order = barTicket(QStringLiteral("n%1").arg(i));
            f.peer().handleWsMessage(envelope("KITCHEN_ORDER_NEW", order.toMap()));
            // Unlike in the burst above, the event loop runs between the messages. What holds the
            // rebuild back is therefore the frame interval and not merely the end of the turn.
            QTest::qWait(1);
        }
        QVERIFY(screen->rebuildPending());
        QCOMPARE(screen->rebuildCount(), before);
        QCOMPARE(screen->visibleCount(), 1);
        // Anything that rebuilds at once serves what waited.
        screen->rebuild();
        QVERIFY(!screen->rebuildPending());
        // The first ticket and the ten that waited, all taken in by one call.
        QCOMPARE(screen->visibleCount(), 11);
    }

    // ---- the clock changes only what shows time ----

    void clockTickChangesOnlyWhatShowsTime() {
        BoardFixture f;
        f.now = boardTime(12, 7, 30);
        f.setOrders({barTicket(QStringLiteral("1")), grillTicket(QStringLiteral("2"))});
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        const int before = screen->rebuildCount();
        const KdsTicketCardViewModel* card = screen->cards()->viewModelFor(QStringLiteral("1"));
        QCOMPARE(card->timerText(), QStringLiteral("07:30"));
        QCOMPARE(card->level(), velta::KdsUrgencyLevel::normal);

        f.now = boardTime(12, 8, 1);
        // Called by hand, since the clock timer will not fire within the test. Tickets from 12:00
        // go from 07:30 to 08:01, which also takes them from the normal to the attention level.
        // The rebuild count must not move, so the level has to be updated on the existing card.
        screen->tick();
        QCOMPARE(screen->now(), f.now);
        QCOMPARE(card->timerText(), QStringLiteral("08:01"));
        QCOMPARE(card->level(), velta::KdsUrgencyLevel::attention);
        QCOMPARE(screen->header()->clockText(), QStringLiteral("12:08:01"));
        QCOMPARE(screen->rebuildCount(), before);
        QVERIFY(!screen->rebuildPending());
        // A ticket that arrives later counts from the clock's time too.
        f.setOrders({barTicket(QStringLiteral("1")), grillTicket(QStringLiteral("2")),
                     boardTicket(QStringLiteral("3"), {}, KitchenStatus::pending, boardTime(12, 8, 0))});
        // Arrival at 12:08:00 against the clock's 12:08:01 gives one second. The ticket has no
        // lines and still gets a card on "all".
        QCOMPARE(screen->cards()->viewModelFor(QStringLiteral("3"))->timerText(), QStringLiteral("00:01"));
    }

    void messageHostKeepsOneMessageForItsTime() {
        velta::KdsBottomMessageHost host(nullptr, velta::KdsBottomMessageHost::Timings{400ms});
        QSignalSpy changes(&host, &velta::KdsBottomMessageHost::changed);
        host.show(QStringLiteral("Premier"), true);
        QTest::qWait(250);
        // Without the second argument the message is a success, so this one must also replace the
        // error state, colour and icon of the first.
        host.show(QStringLiteral("Second"));
        QCOMPARE(host.text(), QStringLiteral("Second"));
        QVERIFY(!host.isError());
        QCOMPARE(host.background(), velta::KdsBottomMessageHost::successBackground());
        QCOMPARE(host.iconColor(), velta::KdsBottomMessageHost::successIconColor());
        QCOMPARE(host.icon(), QStringLiteral("check_circle"));
        // The second message gets its own full time.
        QTest::qWait(250);
        // 500 ms have passed since the first message and 250 since the second. A timer kept from
        // the first would have ended at 400 and hidden the second too early.
        QVERIFY(host.shown());
        QTRY_VERIFY(!host.shown());
        host.dispose();
        // After dispose the host ignores new messages, so a late caller cannot bring the bar back.
        host.show(QStringLiteral("Trop tard"));
        QVERIFY(!host.shown());
    }
};

QTEST_MAIN(TestKdsBoardScreen)
#include "tst_kds_board_screen.moc"
