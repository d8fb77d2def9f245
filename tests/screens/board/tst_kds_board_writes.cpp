// The cooks' actions through the real client to the master register simulator on loopback: one write
// per tap while the first is in flight, the busy marks the cards show meanwhile, and the bottom message
// of every outcome.

#include "board_fixture.h"

#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_header_bar_view_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;
using velta::KdsBoardScreen;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::KitchenStatus;
using velta::Product;
using velta::testing::BoardFixture;
using velta::testing::boardTicket;
using velta::testing::boardTime;
using velta::testing::boardVoidNotice;

namespace {

// The one-hour clock interval means no periodic tick falls inside a test, so what changes on the
// board comes from the tap, the write or the refresh under test.
const KdsBoardScreen::Timings kQuiet{.clockInterval = 1h, .highlightDuration = 6s};

// One line for the grill and one for the bar, so a station filter has something to leave out and a
// second line stays free while the first is busy. The line argument sets the status of l1 only; l2
// and the ticket itself keep their defaults.
KitchenOrder steakTicket(const QString& id = QStringLiteral("12"),
                         KitchenStatus line = KitchenStatus::pending) {
    return boardTicket(
        id,
        {{.id = QStringLiteral("l1"),
          .label = QStringLiteral("Entrecôte"),
          .station = KitchenStation::grill,
          .status = line},
         {.id = QStringLiteral("l2"), .label = QStringLiteral("Mojito"), .station = KitchenStation::bar}});
}

// The line and the ticket are both served. The creation time is left to the caller, because the
// undo test tells its two served tickets apart by it.
KitchenOrder servedTicket(const QString& id, QDateTime createdAt) {
    return boardTicket(id, {{.id = QStringLiteral("s1"), .status = KitchenStatus::served}},
                       KitchenStatus::served, std::move(createdAt));
}

// The action may hold several segments: "12" with "items/l1/toggle" gives
// "/api/kds/orders/12/items/l1/toggle". Nothing is percent-encoded, so the parts must already be
// fit for a path.
QString orderPath(const QString& id, const QString& action) {
    return QStringLiteral("/api/kds/orders/") + id + QLatin1Char('/') + action;
}

// A body that is not a JSON object gives an empty object, whose values read as empty strings.
// Comparing an expected status therefore fails on it, but a check that a key is absent would pass,
// so compare a value as well.
QJsonObject bodyOf(const velta::sim::SimRequestRecord& request) {
    return QJsonDocument::fromJson(request.body).object();
}

Product product(qint64 id, const QString& label) {
    Product p;
    p.id = id;
    p.label = label;
    return p;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// and a "_data" suffix. Each test body builds its own fixture, so requests, clicks and messages
// are counted from zero. The master starts and gets its tickets or products before the board is
// shown; then come the action, a wait on a visible result, and the checks on what was sent.
class TestKdsBoardWrites : public QObject {
    Q_OBJECT

private slots:
    void doubleTapOnBumpSendsOneWrite() {
        BoardFixture f;
        QVERIFY(f.startMaster());
        f.setOrders({steakTicket()});
        f.setStation(QStringLiteral("grill"));
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        // The delay holds the first bump in flight while the taps and busy checks below run. It
        // covers the kitchen paths only.
        f.master->setResponseDelay(250ms, QStringLiteral("/api/kds/"));

        screen->bumpOrder(QStringLiteral("12"));
        screen->bumpOrder(QStringLiteral("12"));
        // The pointer is taken while the write is in flight and read again after it ends, so the
        // ticket has to keep the same view-model throughout.
        velta::KdsTicketCardViewModel* card = screen->cards()->viewModelFor(QStringLiteral("12"));
        QVERIFY(screen->busyOrderIds().contains(QStringLiteral("12")));
        QVERIFY(card->busy());
        // A line of a ticket in flight does not react either.
        screen->toggleItem(QStringLiteral("12"), QStringLiteral("l1"));
        // Three taps, one click: a tap that is ignored must not sound as if it had been accepted.
        QCOMPARE(f.clicks(), 1);

        QTRY_VERIFY(!screen->busyOrderIds().contains(QStringLiteral("12")));
        QVERIFY(!card->busy());
        // Counted only after the busy mark is gone, when the accepted write has run its course.
        QCOMPARE(f.requestCount(orderPath("12", "bump")), 1);
        QCOMPARE(f.requestCount(orderPath("12", "items/l1/toggle")), 0);
        const QJsonObject body = bodyOf(f.master->requestsTo(orderPath("12", "bump")).constFirst());
        QCOMPARE(body.value(QStringLiteral("status")).toString(), QStringLiteral("ready"));
        QCOMPARE(body.value(QStringLiteral("station")).toString(), QStringLiteral("grill"));
        QVERIFY(f.messages->shown());
        QCOMPARE(f.messages->text(), QStringLiteral("Ticket #12 prêt au passe."));
        QVERIFY(!f.messages->isError());
        // The grill's share is ready: the card now offers the next step.
        QCOMPARE(screen->cards()->viewModelFor(QStringLiteral("12"))->bumpLabel(), QStringLiteral("SERVI"));
    }

    // The void notice and the ready ticket both send "served" but expect different messages, so
    // the wording has to come from what the card was before the tap and not from the status sent.
    void bumpTargetFollowsTheCard_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        // Only the ticket is held; its lines are still pending. The expected "preparing" shows
        // that the ticket's own status decides the target here.
        KitchenOrder held = steakTicket(QStringLiteral("12"));
        held.status = KitchenStatus::held;
        QTest::newRow("held: launch the next course")
            << held << QStringLiteral("preparing") << QStringLiteral("Ticket #12 lancé en cuisine.");
        QTest::newRow("void notice: acknowledged")
            << boardVoidNotice(QStringLiteral("12")) << QStringLiteral("served")
            << QStringLiteral("Ticket #12 acquitté.");
        QTest::newRow("ready on all: served")
            << boardTicket(QStringLiteral("12"),
                           {{.id = QStringLiteral("l1"), .status = KitchenStatus::ready}},
                           KitchenStatus::ready)
            << QStringLiteral("served") << QStringLiteral("Ticket #12 servi.");
    }

    void bumpTargetFollowsTheCard() {
        QFETCH(KitchenOrder, order);
        QFETCH(QString, status);
        QFETCH(QString, message);
        BoardFixture f;
        QVERIFY(f.startMaster());
        f.setOrders({order});
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        screen->bumpOrder(order.id);
        QTRY_VERIFY(f.messages->shown());
        QCOMPARE(f.messages->text(), message);
        // constFirst needs a non-empty list, which is why the wait for the message comes before
        // it.
        const QJsonObject body = bodyOf(f.master->requestsTo(orderPath(order.id, "bump")).constFirst());
        QCOMPARE(body.value(QStringLiteral("status")).toString(), status);
        // "all" sends no station.
        QVERIFY(!body.contains(QStringLiteral("station")) || body.value(QStringLiteral("station")).isNull());
    }

    void successMessages_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("recall") << "recall"
                                << "recall" << QStringLiteral("Ticket #12 rappelé en cuisine.");
        QTest::newRow("reprint") << "reprint"
                                 << "reprint" << QStringLiteral("Ticket #12 envoyé à l'imprimante cuisine.");
    }

    // No response delay is set. The busy mark can still be checked right after the call, because
    // the test has not returned to the event loop and no reply can have been handled yet.
    void successMessages() {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QString, message);
        BoardFixture f;
        QVERIFY(f.startMaster());
        // A recall starts from a served ticket, a reprint from one still in the kitchen.
        KitchenOrder order = action == QLatin1String("recall")
                                 ? servedTicket(QStringLiteral("12"), boardTime(11, 0))
                                 : steakTicket();
        f.setOrders({order});
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        if (action == QLatin1String("recall")) {
            screen->recallOrder(QStringLiteral("12"));
        } else {
            screen->reprintOrder(QStringLiteral("12"));
        }
        QVERIFY(screen->busyOrderIds().contains(QStringLiteral("12")));
        QTRY_VERIFY(f.messages->shown());
        QCOMPARE(f.messages->text(), message);
        QVERIFY(!f.messages->isError());
        // Read without a wait: the busy mark must already be cleared when the message appears.
        QVERIFY(screen->busyOrderIds().isEmpty());
        QCOMPARE(f.requestCount(orderPath("12", path)), 1);
        QCOMPARE(f.clicks(), 1);
    }

    // The master register answers 503: bumps, recalls and toggles are queued, reprints fail; each is
    // a failure for the cook.
    void failuresShowTheirMessages_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("bump") << "bump" << QStringLiteral("Échec de mise à jour du ticket #12.");
        QTest::newRow("recall") << "recall" << QStringLiteral("Impossible de rappeler le ticket #12.");
        QTest::newRow("reprint") << "reprint" << QStringLiteral("Échec de réimpression du ticket #12.");
        // A failed toggle names the dish, the label of line l1, where the other three failures
        // give the ticket number.
        QTest::newRow("toggle") << "toggle" << QStringLiteral("Impossible de mettre à jour « Entrecôte ».");
    }

    void failuresShowTheirMessages() {
        QFETCH(QString, action);
        QFETCH(QString, message);
        BoardFixture f;
        QVERIFY(f.startMaster());
        f.setOrders({steakTicket()});
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        // Set once the board is up, so the failure meets the cook's action and not the setup.
        f.master->setWriteFailure(503);
        if (action == QLatin1String("bump")) {
            screen->bumpOrder(QStringLiteral("12"));
        } else if (action == QLatin1String("recall")) {
            screen->recallOrder(QStringLiteral("12"));
        } else if (action == QLatin1String("reprint")) {
            screen->reprintOrder(QStringLiteral("12"));
        } else {
            screen->toggleItem(QStringLiteral("12"), QStringLiteral("l1"));
            // A line's busy key is the ticket id, a colon and the line id, since line ids such as
            // l1 repeat from ticket to ticket.
            QVERIFY(screen->busyItemKeys().contains(QStringLiteral("12:l1")));
        }
        QTRY_VERIFY(f.messages->shown());
        QCOMPARE(f.messages->text(), message);
        QVERIFY(f.messages->isError());
        // Compared with the host's own error colour, so a change of palette does not break the
        // test.
        QCOMPARE(f.messages->background(), velta::KdsBottomMessageHost::errorBackground());
        QVERIFY(screen->busyOrderIds().isEmpty());
        QVERIFY(screen->busyItemKeys().isEmpty());
    }

    // Pending and preparing both go to ready; ready and served both go back to preparing. An
    // untick never returns a line to pending.
    void toggleTicksOrUnticks_data() {
        QTest::addColumn<KitchenStatus>("line");
        QTest::addColumn<QString>("sent");
        QTest::newRow("pending: tick") << KitchenStatus::pending << QStringLiteral("ready");
        QTest::newRow("preparing: tick") << KitchenStatus::preparing << QStringLiteral("ready");
        QTest::newRow("ready: untick") << KitchenStatus::ready << QStringLiteral("preparing");
        QTest::newRow("served: untick") << KitchenStatus::served << QStringLiteral("preparing");
    }

    void toggleTicksOrUnticks() {
        QFETCH(KitchenStatus, line);
        QFETCH(QString, sent);
        BoardFixture f;
        QVERIFY(f.startMaster());
        f.setOrders({steakTicket(QStringLiteral("12"), line)});
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        f.master->setResponseDelay(200ms, QStringLiteral("/api/kds/"));
        screen->toggleItem(QStringLiteral("12"), QStringLiteral("l1"));
        screen->toggleItem(QStringLiteral("12"), QStringLiteral("l1"));
        QVERIFY(screen->busyItemKeys().contains(QStringLiteral("12:l1")));
        // Another line of the same ticket is free.
        screen->toggleItem(QStringLiteral("12"), QStringLiteral("l2"));
        // Three taps leave two keys, 12:l1 and 12:l2: the repeated tap on l1 was dropped, while l2
        // was accepted with l1 still in flight.
        QCOMPARE(screen->busyItemKeys().size(), 2);
        QTRY_VERIFY(screen->busyItemKeys().isEmpty());
        const QString path = orderPath("12", "items/l1/toggle");
        QCOMPARE(f.requestCount(path), 1);
        QCOMPARE(bodyOf(f.master->requestsTo(path).constFirst()).value(QStringLiteral("status")).toString(),
                 sent);
        // A toggle that went through says nothing.
        QVERIFY(!f.messages->shown());
        // One click for l1 and one for l2; the dropped tap is silent.
        QCOMPARE(f.clicks(), 2);
    }

    void undoRecallsTheNewestServedTicketOnce() {
        BoardFixture f;
        QVERIFY(f.startMaster());
        // The older ticket is listed first, so taking the first served one instead of the newest
        // would fail. The steak ticket is not served and stays out of the count of 2 below.
        f.setOrders({servedTicket(QStringLiteral("old"), boardTime(11, 0)),
                     servedTicket(QStringLiteral("new"), boardTime(11, 30)), steakTicket()});
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        QVERIFY(screen->header()->inputs().hasCompletedTickets);
        QCOMPARE(screen->header()->inputs().completedTicketCount, 2);
        f.master->setResponseDelay(200ms, QStringLiteral("/api/kds/"));

        screen->undoLastServed();
        QVERIFY(screen->undoInFlight());
        QVERIFY(screen->header()->inputs().undoInFlight);
        // Falls while the first undo is in flight. Were it let through, it could recall a second
        // ticket, which the zero count for "old" would catch.
        screen->undoLastServed();
        QTRY_VERIFY(!screen->undoInFlight());
        QCOMPARE(f.requestCount(orderPath("new", "recall")), 1);
        QCOMPARE(f.requestCount(orderPath("old", "recall")), 0);
        QCOMPARE(f.messages->text(), QStringLiteral("Ticket #new rappelé en cuisine."));
        QCOMPARE(f.clicks(), 1);
        // Recalled, the ticket is back on the board.
        QVERIFY(screen->cards()->rowOf(QStringLiteral("new")) >= 0);
    }

    void stock86Messages_data() {
        QTest::addColumn<bool>("outOfStock");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isError");
        QTest::newRow("out") << true << false << QStringLiteral("« Tiramisu » marqué ÉPUISÉ (86).") << false;
        QTest::newRow("back") << false << false << QStringLiteral("« Tiramisu » remis DISPONIBLE.") << false;
        QTest::newRow("refused") << true << true
                                 << QStringLiteral("Impossible de mettre à jour « Tiramisu ».") << true;
    }

    void stock86Messages() {
        QFETCH(bool, outOfStock);
        QFETCH(bool, fails);
        QFETCH(QString, message);
        QFETCH(bool, isError);
        BoardFixture f;
        QVERIFY(f.startMaster());
        f.setProducts({product(5, QStringLiteral("Tiramisu"))});
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        if (fails) {
            f.master->setWriteFailure(503);
        }
        // The flag is the state wanted, not a flip of the current one: true marks the product sold
        // out, false puts it back.
        screen->toggleProduct86(5, outOfStock);
        QTRY_VERIFY(f.messages->shown());
        QCOMPARE(f.messages->text(), message);
        QCOMPARE(f.messages->isError(), isError);
        const QList<velta::sim::SimRequestRecord> sent = f.master->requestsTo(QStringLiteral("/api/menu/86"));
        // Holds for the refused row too: the simulator records a request it answers with 503, and
        // the failure is reported after a single attempt.
        QCOMPARE(sent.size(), 1);
        // The display names itself as the operator.
        QVERIFY(sent.constFirst().body.contains("KDS Passe"));
    }

    // The board has no tickets here; the message depends on the refresh ending, not on anything
    // having changed.
    void resyncSaysSoWhenTheRefreshEnds() {
        BoardFixture f;
        QVERIFY(f.startMaster());
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        screen->resync();
        QTRY_VERIFY(f.messages->shown());
        QCOMPARE(f.messages->text(), QStringLiteral("Tableau cuisine synchronisé."));
        QVERIFY(!f.messages->isError());
    }

    // The screen went away while the write was on the wire: the result changes nothing on it.
    void aWriteEndingAfterTheScreenShowsNothing() {
        BoardFixture f;
        QVERIFY(f.startMaster());
        f.setOrders({steakTicket()});
        KdsBoardScreen* screen = f.showBoard(kQuiet);
        f.master->setResponseDelay(150ms, QStringLiteral("/api/kds/"));
        screen->bumpOrder(QStringLiteral("12"));
        // The bump is not withdrawn: the master still applies it, as the next wait shows. Only its
        // effect on the screen is cut off.
        screen->dispose();
        QTRY_COMPARE(f.master->appliedWriteCount(), 1);
        // A message that must not appear gives nothing to wait for, so the check follows a fixed
        // pause that leaves time for the reply.
        QTest::qWait(100);
        QVERIFY(!f.messages->shown());
        // Deleting the screen before the write ends is safe too.
        f.master->setResponseDelay(150ms, QStringLiteral("/api/kds/"));
        KdsBoardScreen* second = f.showBoard(kQuiet);
        second->reprintOrder(QStringLiteral("12"));
        // The screen is destroyed with the reprint still pending, so "second" dangles from here on
        // and must not be used. The message host belongs to the fixture and can still be checked.
        f.screen.reset();
        QTRY_COMPARE(f.requestCount(orderPath("12", "reprint")), 1);
        QTest::qWait(200);
        QVERIFY(!f.messages->shown());
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file gets
// its meta-object code only that way.
QTEST_MAIN(TestKdsBoardWrites)
#include "tst_kds_board_writes.moc"
