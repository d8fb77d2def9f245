// The board remembers what the station first saw of each active ticket: a resend or a snapshot that
// changes its lines marks the card and plays the change cue once; the kitchen's own ticks, an unchanged
// resend and a recall mark nothing; the acknowledgement makes the ticket as it is the new first seen;
// and what is remembered stays bounded to the active tickets.

#include "board_fixture.h"

#include "screens/board/kds_ticket_card_list_model.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QTest>

using namespace std::chrono_literals;
using velta::KdsBoardScreen;
using velta::KdsTicketCardViewModel;
using velta::KitchenOrder;
using velta::KitchenStation;
using velta::KitchenStatus;
using velta::testing::BoardFixture;
using velta::testing::BoardLine;
using velta::testing::boardTicket;

namespace {

const KdsBoardScreen::Timings kFastTimings{.clockInterval = 1h, .highlightDuration = 50ms};

const QString kId = QStringLiteral("7");

KitchenOrder ticket(const QList<BoardLine>& lines) {
    return boardTicket(kId, lines);
}

const BoardLine steak{
    .id = QStringLiteral("a"), .label = QStringLiteral("Entrecôte"), .station = KitchenStation::grill};
const BoardLine fries{
    .id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .station = KitchenStation::grill};
const BoardLine salad{
    .id = QStringLiteral("c"), .label = QStringLiteral("Salade"), .station = KitchenStation::grill};
const BoardLine mojito{
    .id = QStringLiteral("d"), .label = QStringLiteral("Mojito"), .station = KitchenStation::bar};

// "label:mark" per drawn line of the ticket's card.
QStringList drawn(const KdsBoardScreen* screen) {
    QStringList out;
    const KdsTicketCardViewModel* card = screen->cards()->viewModelFor(kId);
    if (card == nullptr) {
        return {QStringLiteral("no card")};
    }
    for (const QVariant& section : card->sections()) {
        for (const QVariant& row : section.toMap().value(QStringLiteral("lines")).toList()) {
            const QVariantMap line = row.toMap();
            out << line.value("label").toString() + u':' + line.value("changeText").toString();
        }
    }
    return out;
}

bool marked(const KdsBoardScreen* screen) {
    const KdsTicketCardViewModel* card = screen->cards()->viewModelFor(kId);
    return card != nullptr && card->hasChangeMark();
}

} // namespace

Q_DECLARE_METATYPE(velta::testing::BoardLine)

class TestKdsBoardChanges : public QObject {
    Q_OBJECT

private slots:
    // A snapshot that replaces the list counts like a resend: the card shows what changed, the header
    // its time, and the change cue (a double chime, no haptic) plays once.
    void changedTicketIsMarkedOnceWithItsCue() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        f.setOrders({ticket({steak, fries})});
        QCOMPARE(drawn(screen), (QStringList{"Entrecôte:", "Frites:"}));
        QVERIFY(!marked(screen));

        f.now = f.now.addSecs(90);
        screen->tick();
        f.setOrders({ticket({steak, salad})});
        QCOMPARE(drawn(screen), (QStringList{"Entrecôte:", "Salade:NOUVEAU", "Frites:SUPPRIMÉ"}));
        QVERIFY(marked(screen));
        QCOMPARE(screen->cards()->viewModelFor(kId)->changeMarkText(), QStringLiteral("MODIFIÉ 12:06"));
        QTRY_COMPARE(f.alerts(), 2);
        QCOMPARE(f.fake.sound->haptics, 0);

        // Rebuilds for other reasons (here a preference) neither mark again nor chime again.
        f.preferences->toggleLightMode();
        f.notifyAndSettle();
        QTest::qWait(400); // longer than the cue's two beats
        QCOMPARE(f.alerts(), 2);
        QCOMPARE(screen->cards()->viewModelFor(kId)->changeMarkText(), QStringLiteral("MODIFIÉ 12:06"));
    }

    // Nothing the kitchen itself does to a ticket, nor a resend of the same lines, is a change.
    void unchangedResendsMarkNothing_data() {
        QTest::addColumn<QList<BoardLine>>("resent");
        BoardLine tickedFries = fries;
        tickedFries.status = KitchenStatus::ready;
        QTest::newRow("same lines") << QList<BoardLine>{steak, fries};
        QTest::newRow("a line ticked") << QList<BoardLine>{steak, tickedFries};
        QTest::newRow("lines in another order") << QList<BoardLine>{fries, steak};
    }

    void unchangedResendsMarkNothing() {
        QFETCH(QList<BoardLine>, resent);
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        f.setOrders({ticket({steak, fries})});
        f.setOrders({ticket(resent)});
        QVERIFY(!marked(screen));
        QVERIFY(screen->ticketChanges(kId).lines.isEmpty());
        QTest::qWait(50);
        QCOMPARE(f.alerts(), 0);
    }

    // One tap: the marks go, removed lines with them, and the next change is measured from the ticket
    // as it was acknowledged.
    void acknowledgementMakesTheTicketFirstSeen() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        f.setOrders({ticket({steak, fries})});
        f.setOrders({ticket({steak, salad})});
        QVERIFY(marked(screen));
        const int clicksBefore = f.clicks();

        screen->acknowledgeChanges(kId);
        QVERIFY(!marked(screen));
        QCOMPARE(drawn(screen), (QStringList{"Entrecôte:", "Salade:"}));
        QCOMPARE(f.clicks(), clicksBefore + 1);

        BoardLine twoSalads = salad;
        twoSalads.quantity = 2;
        f.setOrders({ticket({steak, twoSalads})});
        QCOMPARE(drawn(screen), (QStringList{"Entrecôte:", "Salade:"}));
        const QVariantList lines =
            screen->cards()->viewModelFor(kId)->sections().first().toMap().value("lines").toList();
        QCOMPARE(lines.at(1).toMap().value("quantityText").toString(), QStringLiteral("1 → 2"));
        QVERIFY(marked(screen));

        // Changed back to what was acknowledged: nothing left to show.
        f.setOrders({ticket({steak, salad})});
        QVERIFY(!marked(screen));

        // Unknown ids are ignored.
        screen->acknowledgeChanges(QStringLiteral("nope"));
    }

    // A station sees only the changes of its own lines, and chimes only for them.
    void changesOfAnotherStationStayOffTheCard() {
        BoardFixture f;
        f.setStation(QStringLiteral("grill"));
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        f.setOrders({ticket({steak, mojito})});
        BoardLine twoMojitos = mojito;
        twoMojitos.quantity = 2;
        f.setOrders({ticket({steak, twoMojitos})});
        QVERIFY(!marked(screen));
        QCOMPARE(drawn(screen), QStringList{"Entrecôte:"});

        f.setOrders({ticket({steak, fries, twoMojitos})});
        QVERIFY(marked(screen));
        QCOMPARE(drawn(screen), (QStringList{"Entrecôte:", "Frites:NOUVEAU"}));
        QTRY_COMPARE(f.alerts(), 2);
    }

    void soundOffMarksWithoutCue() {
        BoardFixture f;
        f.preferences->setSoundEnabled(false);
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        f.setOrders({ticket({steak})});
        f.setOrders({ticket({steak, fries})});
        QVERIFY(marked(screen));
        QTest::qWait(400);
        QCOMPARE(f.alerts(), 0);
    }

    // A ticket that leaves the board is forgotten; recalled, it comes back as first seen, unmarked,
    // whatever it held before.
    void recalledTicketIsFirstSeenAgain() {
        BoardFixture f;
        KdsBoardScreen* screen = f.showBoard(kFastTimings);
        f.setOrders({ticket({steak, fries}), boardTicket(QStringLiteral("8"), {salad})});
        QCOMPARE(screen->trackedTicketCount(), 2);

        f.setOrders({boardTicket(kId, {steak, fries}, KitchenStatus::served),
                     boardTicket(QStringLiteral("8"), {salad})});
        QCOMPARE(screen->trackedTicketCount(), 1);

        f.setOrders({ticket({steak}), boardTicket(QStringLiteral("8"), {salad})});
        QCOMPARE(screen->trackedTicketCount(), 2);
        QVERIFY(!marked(screen));
        QCOMPARE(drawn(screen), QStringList{"Entrecôte:"});

        f.setOrders({});
        QCOMPARE(screen->trackedTicketCount(), 0);
    }
};

QTEST_MAIN(TestKdsBoardChanges)
#include "tst_kds_board_changes.moc"
