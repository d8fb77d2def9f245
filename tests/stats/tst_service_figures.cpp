// The speed-of-service figures by table: percentiles, per-station figures, a whole ticket over its
// stations, the late share, the period's bounds, the slowest tickets of the day and the quarter-hour
// buckets with their medians.
#include "stats/service_figures.h"
#include "stats_fixture.h"

#include <QTest>

using namespace velta;
using namespace velta::testing;

// Feeds small sets of service records to the figures code and compares the results with values
// worked out by hand. The percentile function is tested alone first, since the medians and p90
// values in the later tables follow the same interpolation. The other tests pass rows and a query
// to computeServiceFigures(), where the query picks the period, the station and the start of the
// slowest list. Durations are in seconds and run from first sighting; an empty optional means
// there was nothing to measure.
Q_DECLARE_METATYPE(QList<double>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

const QString kGrill = QStringLiteral("grill");
const QString kBar = QStringLiteral("bar");

// Covers the fixture's service day from midnight to the next midnight. Tests that need more days
// move only `from` back and leave slowestFrom at the day's start.
ServiceFiguresQuery dayQuery(const QString& station) {
    ServiceFiguresQuery query;
    query.from = serviceAt(0, 0);
    query.to = serviceAt(0, 0).addDays(1);
    query.station = station;
    query.slowestFrom = serviceAt(0, 0);
    return query;
}

} // namespace

class TestServiceFigures : public QObject {
    Q_OBJECT

private slots:
    void percentiles_data() {
        QTest::addColumn<QList<double>>("sorted");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<std::optional<double>>("expected");
        // No values give an empty optional and not 0, which would look like a perfect time.
        QTest::newRow("nothing") << QList<double>{} << 0.5 << std::optional<double>();
        QTest::newRow("one value is every percentile") << QList<double>{42} << 0.9 << std::optional(42.0);
        QTest::newRow("median of an odd count") << QList<double>{1, 5, 9} << 0.5 << std::optional(5.0);
        // The position is fraction times (count - 1): 0.5 * 3 = 1.5, halfway between the values 2
        // and 3, so 2.5.
        QTest::newRow("median of an even count") << QList<double>{1, 2, 3, 4} << 0.5 << std::optional(2.5);
        // Position 0.9 * 9 = 8.1 lies a tenth of the way from 9 to 10, so 9.1.
        QTest::newRow("p90 of 1..10")
            << QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0.9 << std::optional(9.1);
        QTest::newRow("p90 of two") << QList<double>{100, 200} << 0.9 << std::optional(190.0);
        // Position 8.1 again: index 8 is still 300 and index 9 is 3000, so 300 + 0.1 * 2700 = 570.
        // One outlier moves the p90 but does not replace it.
        QTest::newRow("p90 dominated by one slow ticket")
            << QList<double>{300, 300, 300, 300, 300, 300, 300, 300, 300, 3000} << 0.9
            << std::optional(570.0);
    }
    void percentiles() {
        QFETCH(QList<double>, sorted);
        QFETCH(double, fraction);
        QFETCH(std::optional<double>, expected);
        const auto got = percentileOfSorted(sorted, fraction);
        // This comparison ends the test on a mismatch, so reading *got below is valid whenever
        // expected holds a value.
        QCOMPARE(got.has_value(), expected.has_value());
        if (expected) {
            // Fractions such as 0.9 have no exact binary form, so interpolated results are
            // compared with a tolerance.
            QVERIFY2(std::abs(*got - *expected) < 1e-9, qPrintable(QString::number(*got)));
        }
    }

    // Seconds from first seen to ready, for one station or the whole ticket.
    void figures_data() {
        QTest::addColumn<ServiceRecords>("rows");
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("cancelledCount");
        QTest::addColumn<std::optional<double>>("medianToReady");
        QTest::addColumn<std::optional<double>>("p90ToReady");
        QTest::addColumn<std::optional<double>>("medianToServed");
        QTest::addColumn<int>("lateCount");
        QTest::addColumn<double>("lateShare");

        const ServiceRecords grillDay = {
            row(QStringLiteral("a"), kGrill, serviceAt(12, 0), 240, 400),
            late(row(QStringLiteral("b"), kGrill, serviceAt(12, 5), 600, 700)),
            row(QStringLiteral("c"), kGrill, serviceAt(12, 10), 300),
            row(QStringLiteral("d"), kGrill, serviceAt(12, 20), std::nullopt), // still cooking
            cancelled(row(QStringLiteral("e"), kGrill, serviceAt(12, 30), std::nullopt), serviceAt(12, 31)),
            row(QStringLiteral("f"), kBar, serviceAt(12, 0), 60),
        };
        // The done grill tickets take 240, 300 and 600 s: the median is 300, and the p90 at
        // position 1.8 is 300 + 0.8 * 300 = 540. Only two were served, after 400 and 700 s, so
        // that median is 550. One late ticket out of three done gives the share.
        QTest::newRow("one station; open and cancelled tickets are not done")
            << grillDay << kGrill << 3 << 1 << std::optional(300.0) << std::optional(540.0)
            << std::optional(550.0) << 1 << 1.0 / 3;
        QTest::newRow("other station") << grillDay << kBar << 1 << 0 << std::optional(60.0)
                                       << std::optional(60.0) << std::optional<double>() << 0 << 0.0;
        // With no done ticket the late share must come out as 0, not as a division by zero.
        QTest::newRow("nothing done")
            << ServiceRecords{row(QStringLiteral("x"), kGrill, serviceAt(12, 0), std::nullopt)} << kGrill << 0
            << 0 << std::optional<double>() << std::optional<double>() << std::optional<double>() << 0 << 0.0;

        // This row has a served time but no ready time. The 420 s to served stand in for the time
        // to ready, so the ticket still counts as done.
        ServiceRecord servedStraight = row(QStringLiteral("s"), kGrill, serviceAt(12, 0), std::nullopt, 420);
        QTest::newRow("served without a ready step counts as ready when served")
            << ServiceRecords{servedStraight} << kGrill << 1 << 0 << std::optional(420.0)
            << std::optional(420.0) << std::optional(420.0) << 0 << 0.0;

        // A ticket of two stations is ready when its last station is; late when any station was.
        const ServiceRecords twoStations = {
            row(QStringLiteral("m"), kGrill, serviceAt(12, 0), 300, 900),
            late(row(QStringLiteral("m"), kBar, serviceAt(12, 1), 480, 840)), // first seen 60 s later
            row(QStringLiteral("n"), kGrill, serviceAt(12, 2), 120),
            row(QStringLiteral("n"), kBar, serviceAt(12, 2), std::nullopt), // bar still pouring
        };
        // Ticket m is first seen at 12:00 and its bar is ready at 12:01 plus 480 s, so 12:09,
        // which makes 540 s. Both stations are served at 12:15, hence 900. Ticket n is not done
        // while its bar has no ready time, so the one late ticket makes a share of 1.
        QTest::newRow("all: a ticket waits for its last station")
            << twoStations << QStringLiteral("all") << 1 << 0 << std::optional(540.0) << std::optional(540.0)
            << std::optional(900.0) << 1 << 1.0;

        const ServiceRecords halfCancelled = {
            row(QStringLiteral("h"), kGrill, serviceAt(12, 0), 200),
            cancelled(row(QStringLiteral("h"), kBar, serviceAt(12, 0), std::nullopt), serviceAt(12, 1)),
            cancelled(row(QStringLiteral("k"), kGrill, serviceAt(12, 0), std::nullopt), serviceAt(12, 1)),
            cancelled(row(QStringLiteral("k"), kBar, serviceAt(12, 0), std::nullopt), serviceAt(12, 1)),
        };
        // Ticket h counts as done through its grill row alone. Ticket k has two cancelled rows but
        // adds only one to the count, because "all" counts tickets and not rows.
        QTest::newRow("all: a cancelled station does not hold a ticket back; all cancelled is cancelled")
            << halfCancelled << QStringLiteral("all") << 1 << 1 << std::optional(200.0)
            << std::optional(200.0) << std::optional<double>() << 0 << 0.0;

        ServiceRecord backwards = row(QStringLiteral("z"), kGrill, serviceAt(12, 10), std::nullopt);
        backwards.readyAt = serviceAt(12, 9); // clock set back between the two
        // Ready comes 60 s before the sighting. The duration is held at 0 and the ticket stays
        // among the done ones, so no negative time reaches the median.
        QTest::newRow("a ready time before the sighting counts as zero")
            << ServiceRecords{backwards} << kGrill << 1 << 0 << std::optional(0.0) << std::optional(0.0)
            << std::optional<double>() << 0 << 0.0;
    }
    void figures() {
        QFETCH(ServiceRecords, rows);
        QFETCH(QString, station);
        const ServiceFigures f = computeServiceFigures(rows, dayQuery(station));
        QTEST(f.ticketsDone, "done");
        QTEST(f.cancelled, "cancelledCount");
        QTEST(f.medianToReadySeconds, "medianToReady");
        QTEST(f.p90ToReadySeconds, "p90ToReady");
        QTEST(f.medianToServedSeconds, "medianToServed");
        QTEST(f.lateCount, "lateCount");
        QFETCH(double, lateShare);
        // A share such as 1/3 has no exact double, so it is compared with a tolerance.
        QVERIFY(std::abs(f.lateShare - lateShare) < 1e-9);
    }

    void periodBoundsAndSlowestOfToday() {
        ServiceRecords rows;
        // Yesterday's very slow ticket counts for the week, never among today's slowest.
        rows.append(row(QStringLiteral("y"), kGrill, serviceAt(20, 0).addDays(-1), 3000));
        // Seven tickets, one a minute from 12:00: t0 takes 100 s and t6 takes 700 s.
        for (int i = 0; i < 7; ++i) {
            rows.append(row(QStringLiteral("t%1").arg(i), kGrill, serviceAt(12, i), 100 * (i + 1)));
        }
        // First seen exactly at the query's end. It must be left out, since `to` is exclusive and
        // that instant belongs to the next day.
        rows.append(row(QStringLiteral("tomorrow"), kGrill, serviceAt(0, 0).addDays(1), 50));

        ServiceFiguresQuery week = dayQuery(kGrill);
        // Six days back plus the service day itself makes seven days.
        week.from = serviceAt(0, 0).addDays(-6);
        const ServiceFigures f = computeServiceFigures(rows, week);
        // Yesterday's ticket and the seven of the day; the one at the next midnight is missing.
        QCOMPARE(f.ticketsDone, 8);
        QCOMPARE(f.slowest.size(), 5);
        QStringList ids;
        for (const ServiceTicketTime& t : f.slowest) {
            ids.append(t.ticketId);
        }
        // Slowest first and cut at five, so t1 and t0 drop out. Ticket y with its 3000 s would
        // lead the list if slowestFrom were ignored.
        QCOMPARE(ids, (QStringList{"t6", "t5", "t4", "t3", "t2"}));
        QCOMPARE(f.slowest.first().toReadySeconds, 700.0);

        const ServiceFigures today = computeServiceFigures(rows, dayQuery(kGrill));
        QCOMPARE(today.ticketsDone, 7);
    }

    void buckets_data() {
        QTest::addColumn<ServiceRecords>("rows");
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<double>>("medians"); // -1: no done ticket in the slot
        // Slots go by first sighting and include their start: 12:14:59 belongs to 12:00, while
        // 12:15 opens the next slot. The first median is (300 + 500) / 2 = 400. The empty 12:30
        // slot stays in the list so that the time axis has no jump, and the open ticket at 12:50
        // is counted although it has no median.
        QTest::newRow("quarter hours with a gap")
            << ServiceRecords{row(QStringLiteral("a"), kGrill, serviceAt(12, 1), 300),
                              row(QStringLiteral("b"), kGrill, serviceAt(12, 14, 59), 500),
                              row(QStringLiteral("c"), kGrill, serviceAt(12, 15), 200),
                              row(QStringLiteral("d"), kGrill, serviceAt(12, 50), std::nullopt)}
            << QStringList{"12:00", "12:15", "12:30", "12:45"} << QList<int>{2, 1, 0, 1}
            << QList<double>{400, 200, -1, -1};
        // The cancelled ticket at 19:44 falls in the same slot, so a count of 1 shows that it was
        // skipped.
        QTest::newRow("cancelled tickets are not counted")
            << ServiceRecords{row(QStringLiteral("a"), kGrill, serviceAt(19, 30), 60),
                              cancelled(row(QStringLiteral("b"), kGrill, serviceAt(19, 44), std::nullopt),
                                        serviceAt(19, 45))}
            << QStringList{"19:30"} << QList<int>{1} << QList<double>{60};
        // Both rows carry the id "a" but lie three days apart, so they count as two tickets in one
        // slot, with the median (100 + 300) / 2 = 200.
        QTest::newRow("several days fold onto the time of day")
            << ServiceRecords{row(QStringLiteral("a"), kGrill, serviceAt(12, 5), 100),
                              row(QStringLiteral("a"), kGrill, serviceAt(12, 10).addDays(-3), 300)}
            << QStringList{"12:00"} << QList<int>{2} << QList<double>{200};
        QTest::newRow("empty") << ServiceRecords{} << QStringList{} << QList<int>{} << QList<double>{};
    }
    void buckets() {
        QFETCH(ServiceRecords, rows);
        QFETCH(QStringList, starts);
        QFETCH(QList<int>, counts);
        QFETCH(QList<double>, medians);
        ServiceFiguresQuery query = dayQuery(kGrill);
        // Reaches back far enough to include the row from three days earlier.
        query.from = serviceAt(0, 0).addDays(-6);
        const ServiceFigures f = computeServiceFigures(rows, query);
        QStringList gotStarts;
        QList<int> gotCounts;
        QList<double> gotMedians;
        for (const ServiceBucket& b : f.buckets) {
            gotStarts.append(b.start.toString(QStringLiteral("HH:mm")));
            gotCounts.append(b.tickets);
            // No real duration can be -1, as negative ones are held at 0, so it marks an empty
            // median clearly in a plain list.
            gotMedians.append(b.medianToReadySeconds.value_or(-1));
        }
        QCOMPARE(gotStarts, starts);
        QCOMPARE(gotCounts, counts);
        QCOMPARE(gotMedians, medians);
    }
};

QTEST_GUILESS_MAIN(TestServiceFigures)
#include "tst_service_figures.moc"
