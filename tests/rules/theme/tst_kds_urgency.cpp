// How late a ticket is: the levels that colour its header.

#include "kds_ticket_builders.h"
#include "rules/kds_board_logic.h"
#include "rules/kds_urgency.h"
#include "rules/kds_urgency_thresholds.h"

#include <QtTest>

#include <chrono>
#include <ctime>

using namespace velta;
using namespace velta::testing;
using namespace Qt::StringLiterals;

// Checks run in two layers against fixed instants: first the elapsed time between two date-times,
// then the urgency level derived from an order, a clock reading and two thresholds. The whole
// process is moved to one time zone before the first test, and the daylight-saving rows depend on
// that. Tickets start at 12:00 unless a row replaces the creation time, so the waiting time is set
// by moving the clock reading, not the ticket.
Q_DECLARE_METATYPE(velta::KdsUrgencyLevel)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

using L = KdsUrgencyLevel;

// `now` for a ticket created at 12:00 that has waited this long.
QDateTime nowAfter(int minutes, int seconds) {
    // The two parts are added as seconds, so 7 and 59 give 479 s, or 12:07:59, and a negative
    // minute count puts the reading before the ticket: -30 gives 11:30.
    return at(12, 0).addSecs(minutes * 60 + seconds);
}

// A local time in the test's zone (Europe/Paris, set in initTestCase).
QDateTime paris(int month, int day, int hour, int minute) {
    // The year is fixed because the rows rely on its clock changes, which fall on 31 March and 27
    // October 2024 in this zone.
    return QDateTime(QDate(2024, month, day), QTime(hour, minute));
}

} // namespace

class TestKdsUrgency : public QObject {
    Q_OBJECT

private slots:
    // A zone with daylight-saving changes, so that elapsed times across them are checked for real.
    void initTestCase() {
        // Setting the variable is not enough by itself: `tzset` makes the C runtime read it again.
        // Qt Test calls this slot once before the others, so the tables already build their local
        // times in this zone.
        qputenv("TZ", "Europe/Paris");
        tzset();
        // Guards the setup: at this moment the zone must be on summer time. If the zone did not
        // take effect, the check fails here and Qt Test skips the remaining tests, instead of
        // reporting puzzling differences of an hour.
        QVERIFY(paris(3, 31, 3, 10).isDaylightTime());
    }

    void elapsedBetween_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<std::chrono::milliseconds>("elapsed");
        using std::chrono::minutes;

        QTest::newRow("same day") << paris(3, 15, 12, 0) << paris(3, 15, 12, 9).addMSecs(30500)
                                  << std::chrono::milliseconds(9 * 60000 + 30500);
        // The sign is kept, not clamped to zero; treating a ticket from the future as fresh is
        // left to the urgency rule.
        QTest::newRow("earlier gives negative")
            << paris(3, 15, 12, 9) << paris(3, 15, 12, 0) << std::chrono::milliseconds(minutes(-9));
        QTest::newRow("across midnight")
            << paris(3, 15, 23, 55) << paris(3, 16, 0, 5) << std::chrono::milliseconds(minutes(10));
        // The wall clock moves by 80 minutes, but the hour from 02:00 to 03:00 does not exist that
        // night: 00:50 UTC to 01:10 UTC is 20 minutes.
        QTest::newRow("clocks go forward")
            << paris(3, 31, 1, 50) << paris(3, 31, 3, 10) << std::chrono::milliseconds(minutes(20));
        // The reverse case: the same 80 minutes on the wall hide a repeated hour, so 80 + 60 = 140
        // have really passed.
        QTest::newRow("clocks go back")
            << paris(10, 27, 1, 50) << paris(10, 27, 3, 10) << std::chrono::milliseconds(minutes(140));
        // Noon in Paris is 11:00 UTC in March. Subtracting the clock fields would give -30 minutes
        // instead of 30.
        QTest::newRow("local to UTC")
            << paris(3, 15, 12, 0) << QDateTime(QDate(2024, 3, 15), QTime(11, 30), Qt::UTC)
            << std::chrono::milliseconds(minutes(30));
        // An invalid start yields zero, not a huge number, so a ticket without a usable date does
        // not look late.
        QTest::newRow("invalid") << QDateTime() << paris(3, 15, 12, 0) << std::chrono::milliseconds(0);
    }

    void elapsedBetween() {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(std::chrono::milliseconds, elapsed);
        QCOMPARE(KdsBoardLogic::elapsedBetween(from, to).count(), elapsed.count());
    }

    // Many tickets against one clock reading, then the next reading: each answer is its own, also when
    // two readings show the same wall time on either side of the clocks going back.
    void elapsedBetweenOneClockForManyTickets() {
        using std::chrono::milliseconds;
        using std::chrono::minutes;
        const QDateTime utcNoon(QDate(2024, 3, 15), QTime(11, 0), Qt::UTC);
        // The same instant as `utcNoon` in a third representation, a fixed offset of one hour. Two
        // minutes later it is 12:02, which leaves 8 minutes until 12:10.
        const QDateTime offset = utcNoon.toOffsetFromUtc(3600);
        const QDateTime now = paris(3, 15, 12, 10);
        QCOMPARE(KdsBoardLogic::elapsedBetween(utcNoon, now), milliseconds(minutes(10)));
        QCOMPARE(KdsBoardLogic::elapsedBetween(offset.addSecs(120), now), milliseconds(minutes(8)));
        // The clock moves by one second for the same ticket, so an answer kept from the previous
        // reading would be caught.
        QCOMPARE(KdsBoardLogic::elapsedBetween(utcNoon, now.addSecs(1)),
                 milliseconds(minutes(10)) + milliseconds(1000));
        QCOMPARE(KdsBoardLogic::elapsedBetween(now, utcNoon), milliseconds(minutes(-10)));

        // 02:30 twice: summer time at 00:30 UTC, winter time at 01:30 UTC.
        const QDateTime utc0030(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC);
        // Built from epoch milliseconds because a date and the time 02:30 cannot say which of the
        // two passes is meant.
        const QDateTime firstPast230 = QDateTime::fromMSecsSinceEpoch(utc0030.toMSecsSinceEpoch());
        const QDateTime secondPast230 = QDateTime::fromMSecsSinceEpoch(utc0030.toMSecsSinceEpoch() + 3600000);
        // These two checks prove the premise: equal wall times, but on different sides of the
        // change.
        QCOMPARE(secondPast230.time(), firstPast230.time());
        QVERIFY(firstPast230.isDaylightTime() != secondPast230.isDaylightTime());
        const QDateTime utcBefore = firstPast230.toUTC().addSecs(-600);
        QCOMPARE(KdsBoardLogic::elapsedBetween(utcBefore, firstPast230), milliseconds(minutes(10)));
        QCOMPARE(KdsBoardLogic::elapsedBetween(utcBefore, secondPast230), milliseconds(minutes(70)));
        // Asking about the first pass again after the second catches a remembered conversion keyed
        // by wall time, which would still answer 70 minutes.
        QCOMPARE(KdsBoardLogic::elapsedBetween(utcBefore, firstPast230), milliseconds(minutes(10)));
    }

    void resolveKdsUrgency_data() {
        QTest::addColumn<KitchenOrder>("order");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("urgent");
        QTest::addColumn<int>("warning");
        QTest::addColumn<KdsUrgencyLevel>("level");

        const KitchenOrder plain = ticket(u"t"_s, {line(KitchenStation::grill)});
        // The board's own thresholds, 8 and 15 minutes, unless a row says otherwise.
        const int urgent = kKdsDefaultUrgentMinutes;
        // Both thresholds are plain ints and the urgent one comes first in the columns and in the
        // call, so swapping them compiles without complaint.
        const int warning = kKdsDefaultWarningMinutes;
        QTest::newRow("fresh") << plain << nowAfter(0, 0) << urgent << warning << L::normal;
        QTest::newRow("7:59") << plain << nowAfter(7, 59) << urgent << warning << L::normal;
        QTest::newRow("8:00") << plain << nowAfter(8, 0) << urgent << warning << L::attention;
        // Waiting time counts in whole minutes, and the two limits are not alike: reaching the
        // warning minute is enough for attention, but the urgent minute has to be passed. 15:59 is
        // still minute 15, and 16:00 is the first beyond it.
        QTest::newRow("the urgent minute is still attention")
            << plain << nowAfter(15, 59) << urgent << warning << L::attention;
        QTest::newRow("16:00") << plain << nowAfter(16, 0) << urgent << warning << L::critique;
        QTest::newRow("hours late") << plain << nowAfter(300, 0) << urgent << warning << L::critique;
        QTest::newRow("created in the future") << plain << nowAfter(-30, 0) << urgent << warning << L::normal;
        // The ticket carries 11:00 UTC and the reading 12:09 local. Real waiting time is 9
        // minutes, while comparing the fields would give 69 and the highest level.
        QTest::newRow("instants, not wall-clock fields")
            << createdAt(plain, at(12, 0).toUTC()) << nowAfter(9, 0) << urgent << warning << L::attention;

        // Urgent is raised to 30 so that the row can tell the two readings apart: 20 real minutes
        // stay at attention, 80 wall-clock minutes would not.
        QTest::newRow("real minutes across the spring change")
            << createdAt(plain, paris(3, 31, 1, 50)) << paris(3, 31, 3, 10) << 30 << warning << L::attention;

        // With both limits lifted to 1, attention lasts exactly one minute: minute 0 is normal,
        // minute 1 attention, minute 2 critical.
        QTest::newRow("zero thresholds count as one, 0:59")
            << plain << nowAfter(0, 59) << 0 << 0 << L::normal;
        QTest::newRow("zero thresholds count as one, 1:30")
            << plain << nowAfter(1, 30) << 0 << 0 << L::attention;
        QTest::newRow("zero thresholds count as one, 2:00")
            << plain << nowAfter(2, 0) << 0 << 0 << L::critique;
        QTest::newRow("negative thresholds count as one")
            << plain << nowAfter(2, 0) << -5 << -5 << L::critique;
        // With 5 and 10 the urgent limit becomes 10 as well. Without that, minute 9 would already
        // be past 5 and skip the normal level.
        QTest::newRow("urgent below warning is raised to it, 9:59")
            << plain << nowAfter(9, 59) << 5 << 10 << L::normal;
        QTest::newRow("urgent below warning is raised to it, 10:59")
            << plain << nowAfter(10, 59) << 5 << 10 << L::attention;
        QTest::newRow("urgent below warning is raised to it, 11:00")
            << plain << nowAfter(11, 0) << 5 << 10 << L::critique;

        QTest::newRow("held, however old")
            << withStatus(plain, KitchenStatus::held) << nowAfter(60, 0) << urgent << warning << L::held;
        QTest::newRow("void notice, however old")
            << voidNotice(u"v"_s) << nowAfter(60, 0) << urgent << warning << L::voidNotice;
        // Both special states apply here, and the void notice wins, so it has to be tested before
        // the held status.
        QTest::newRow("held void notice") << withStatus(voidNotice(u"v"_s), KitchenStatus::held)
                                          << nowAfter(0, 0) << urgent << warning << L::voidNotice;
        QTest::newRow("ready ticket is timed like any other")
            << withStatus(plain, KitchenStatus::ready) << nowAfter(20, 0) << urgent << warning << L::critique;
    }

    void resolveKdsUrgency() {
        QFETCH(KitchenOrder, order);
        QFETCH(QDateTime, now);
        QFETCH(int, urgent);
        QFETCH(int, warning);
        QFETCH(KdsUrgencyLevel, level);
        QCOMPARE(velta::resolveKdsUrgency(order, now, urgent, warning), level);
    }
};

QTEST_APPLESS_MAIN(TestKdsUrgency)
#include "tst_kds_urgency.moc"
