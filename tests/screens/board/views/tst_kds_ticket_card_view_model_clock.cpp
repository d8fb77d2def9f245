// The ticket card's notifications (which signals a rebuild or a clock tick sends) and its cap on the
// number of lines a huge ticket draws.

#include "screens/board/views/kds_ticket_card_view_model.h"
#include "ui/kds_surface_palette.h"
#include "view_fixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace velta;
using namespace velta::testing;

// Signals fall into three groups: the timer, the frame (changed) and the line sections. The tests
// here count each group separately with spies. Apart from the first-update test, the spies are
// attached after an initial update(), so that its own burst of signals is not counted.
class TestKdsTicketCardViewModelClock : public QObject {
    Q_OBJECT

private slots:
    // ---- notifications: a clock tick re-evaluates the timer alone ----

    void clockTickNotifiesOnlyTheTimer() {
        KdsTicketCardInputs inputs = cardInputs(sampleTicket(), 3);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        QSignalSpy sections(&vm, &KdsTicketCardViewModel::sectionsChanged);
        QSignalSpy timer(&vm, &KdsTicketCardViewModel::timerChanged);

        // A full update() in which only the clock differs, by one second: 03:00 becomes 03:01. The
        // view-model has to compare old and new values to see that the rest is unchanged.
        inputs.now = inputs.now.addSecs(1);
        vm.update(inputs);
        QCOMPARE(timer.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(sections.count(), 0);
        QCOMPARE(vm.timerText(), QStringLiteral("03:01"));

        // The same second again: nothing at all.
        vm.update(inputs);
        // Spy counts add up and are not cleared, so 1 still means no new signal.
        QCOMPARE(timer.count(), 1);
        QCOMPARE(changed.count(), 0);
    }

    void crossingTheWarningNotifiesTheFrame() {
        KdsTicketCardInputs inputs = cardInputs(sampleTicket(), 0);
        // One second before the attention threshold of 480, so the next tick crosses it. The
        // header changes colour, which the frame signal must announce, while the lines are left
        // alone.
        inputs.now = inputs.order.createdAt.addSecs(479);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        QSignalSpy sections(&vm, &KdsTicketCardViewModel::sectionsChanged);
        inputs.now = inputs.now.addSecs(1);
        vm.update(inputs);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sections.count(), 0);
        QCOMPARE(vm.level(), KdsUrgencyLevel::attention);
    }

    void tickingALineNotifiesTheSectionsOnly() {
        KitchenOrder order = sampleTicket();
        order.items = {dish({.id = "a"}), dish({.id = "b"})};
        KdsTicketCardInputs inputs = cardInputs(order);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        QSignalSpy sections(&vm, &KdsTicketCardViewModel::sectionsChanged);
        // One of two lines becomes ready and the ticket's own status stays as it was, so the frame
        // has no reason to change.
        inputs.order.items[0] = inputs.order.items[0].copyWith(KitchenStatus::ready);
        vm.update(inputs);
        QCOMPARE(sections.count(), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(linesOf(vm).first().toMap().value("ticked").toBool());

        // Its busy mark is a change of the sections too; the busy ticket a change of the frame.
        inputs.busyItemKeys = {QStringLiteral("o1:b")};
        vm.update(inputs);
        QCOMPARE(sections.count(), 2);
        QCOMPARE(changed.count(), 0);
        inputs.busy = true;
        vm.update(inputs);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sections.count(), 2);
    }

    void firstUpdateNotifiesEverything() {
        KdsTicketCardViewModel vm;
        // Attached before the first update, unlike in the other tests: a view bound to a new
        // view-model needs all three signals to load its values.
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        QSignalSpy sections(&vm, &KdsTicketCardViewModel::sectionsChanged);
        QSignalSpy timer(&vm, &KdsTicketCardViewModel::timerChanged);
        vm.update(cardInputs(sampleTicket()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(sections.count(), 1);
        QCOMPARE(timer.count(), 1);
    }

    // ---- the clock alone: setNow ----

    void clockTickThroughSetNow_data() {
        QTest::addColumn<int>("fromSeconds");
        QTest::addColumn<int>("toSeconds");
        QTest::addColumn<QString>("timerText");
        QTest::addColumn<int>("timerSignals");
        QTest::addColumn<int>("frameSignals");
        QTest::addColumn<KdsUrgencyLevel>("level");
        // 180 seconds is 3 minutes, far from a threshold: the timer alone signals.
        QTest::newRow("one second") << 180 << 181 << "03:01" << 1 << 0 << KdsUrgencyLevel::normal;
        QTest::newRow("same second") << 180 << 180 << "03:00" << 0 << 0 << KdsUrgencyLevel::normal;
        // Crossing 480, like crossing 960 in the next row, adds exactly one frame signal to the
        // timer's.
        QTest::newRow("warning crossed") << 479 << 480 << "08:00" << 1 << 1 << KdsUrgencyLevel::attention;
        QTest::newRow("urgent crossed") << 959 << 960 << "16:00" << 1 << 1 << KdsUrgencyLevel::critique;
    }

    void clockTickThroughSetNow() {
        QFETCH(int, fromSeconds);
        QFETCH(int, toSeconds);
        QFETCH(QString, timerText);
        QFETCH(int, timerSignals);
        QFETCH(int, frameSignals);
        QFETCH(KdsUrgencyLevel, level);
        KdsTicketCardInputs inputs = cardInputs(sampleTicket(), 0);
        inputs.now = inputs.order.createdAt.addSecs(fromSeconds);
        KdsTicketCardViewModel vm;
        vm.update(inputs);
        QSignalSpy changed(&vm, &KdsTicketCardViewModel::changed);
        QSignalSpy sections(&vm, &KdsTicketCardViewModel::sectionsChanged);
        QSignalSpy timer(&vm, &KdsTicketCardViewModel::timerChanged);
        // No inputs are passed again, so the view-model works the level out from the order it
        // kept.
        vm.setNow(inputs.order.createdAt.addSecs(toSeconds));
        QCOMPARE(vm.timerText(), timerText);
        QCOMPARE(timer.count(), timerSignals);
        QCOMPARE(changed.count(), frameSignals);
        QCOMPARE(sections.count(), 0);
        QCOMPARE(vm.level(), level);
        // The frame follows the level it moved to.
        QCOMPARE(vm.headerColor(), KdsSurfacePalette(false).headerBarColor(level));
    }

    // ---- a huge ticket: the card draws a bounded number of lines ----

    void hugeTicketDrawsACappedCard_data() {
        QTest::addColumn<int>("mains");
        QTest::addColumn<int>("desserts");
        QTest::addColumn<int>("drawnLines");
        QTest::addColumn<int>("drawnSections");
        QTest::addColumn<QString>("hiddenText");
        // Exactly at the limit nothing is hidden, so the text is empty.
        QTest::newRow("at the limit") << kKdsCardLineLimit << 0 << kKdsCardLineLimit << 1 << QString();
        QTest::newRow("one over") << kKdsCardLineLimit + 1 << 0 << kKdsCardLineLimit << 1 << "+1 lignes";
        // 10000 less 9970 gives a limit of 30. The written-out totals in this row and the next two
        // depend on that, so a change of the constant means changing them.
        QTest::newRow("10,000 lines") << 10000 << 0 << kKdsCardLineLimit << 1 << "+9970 lignes";
        // The limit counts across the courses: the desserts come after the mains.
        QTest::newRow("two courses") << 20 << 20 << kKdsCardLineLimit << 2 << "+10 lignes";
        // 30 of the 40 mains fill the card, so the dessert section is not drawn at all. The hidden
        // count still includes it: 10 mains and 5 desserts.
        QTest::newRow("limit reached within the first course")
            << 40 << 5 << kKdsCardLineLimit << 1 << "+15 lignes";
    }

    void hugeTicketDrawsACappedCard() {
        QFETCH(int, mains);
        QFETCH(int, desserts);
        QFETCH(int, drawnLines);
        QFETCH(int, drawnSections);
        QFETCH(QString, hiddenText);
        KitchenOrder order = sampleTicket();
        order.items.clear();
        // Ids are numbered with the mains first, so l0 is the first line in service order and must
        // be the first one drawn.
        for (int i = 0; i < mains + desserts; ++i) {
            order.items.append(dish({.id = QStringLiteral("l%1").arg(i),
                                     .course = i < mains ? CourseType::main : CourseType::dessert}));
        }
        KdsTicketCardViewModel vm;
        vm.update(cardInputs(order));
        QCOMPARE(linesOf(vm).size(), drawnLines);
        QCOMPARE(vm.sections().size(), drawnSections);
        QCOMPARE(vm.hiddenLinesText(), hiddenText);
        // The lines drawn are the first ones, in service order.
        QCOMPARE(linesOf(vm).first().toMap().value("itemId").toString(), QStringLiteral("l0"));
        // The ticket itself keeps every line.
        QCOMPARE(vm.order().items.size(), mains + desserts);
    }
};

QTEST_MAIN(TestKdsTicketCardViewModelClock)
#include "tst_kds_ticket_card_view_model_clock.moc"
