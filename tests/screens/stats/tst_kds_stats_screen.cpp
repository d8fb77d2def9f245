// The stats screen's controller: the figures it shows for a period and a station, reading the history
// through the writer (with what the recorder still holds), a history that cannot be read, and the CSV
// export into the documents folder of the platform layer.
#include "screens/stats/kds_stats_host.h"
#include "screens/stats/kds_stats_screen.h"
#include "stats/service_history_writer.h"
#include "stats/service_recorder.h"
#include "stats/stats_fixture.h"
#include "stats_demo_day.h"
#include "support/fake_platform.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velta;
using namespace velta::testing;
using namespace std::chrono_literals;

namespace {

// The screens get their clock as a function built on this day, so periods and export file names
// don't depend on when the tests run.
const QDate kToday(2026, 12, 21);

QDateTime todayAt(int hour, int minute) {
    return QDateTime(kToday, QTime(hour, minute));
}

// Returns an empty map when no card has the key. Its value then reads as an empty string, so a
// missing card fails the comparison in the caller.
QVariantMap cardByKey(const KdsStatsScreen& screen, const QString& key) {
    for (const QVariant& card : screen.figureCards()) {
        if (card.toMap().value(QStringLiteral("key")).toString() == key) {
            return card.toMap();
        }
    }
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the matching _data slot where there is
// one. Most tests pass null for the services they don't need and hand rows straight to the screen;
// those about reading the history use a real writer on a temporary file.
class TestKdsStatsScreen : public QObject {
    Q_OBJECT

private slots:
    void figuresFollowPeriodAndStation_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("median");
        // Today holds the 600 and 120 second rows, so the median is their mean, 360 seconds or
        // 06:00.
        QTest::newRow("today, all") << 0 << "all"
                                    << "2"
                                    << "06:00";
        QTest::newRow("today, grill") << 0 << "grill"
                                      << "1"
                                      << "10:00";
        // The third row, of 180 seconds, joins in and becomes the middle of 120, 180 and 600.
        QTest::newRow("week, all") << 1 << "all"
                                   << "3"
                                   << "03:00";
        // Expects the same figures as for all stations, since a name the screen doesn't know must
        // not empty the cards.
        QTest::newRow("unknown station keeps the choice") << 0 << "nowhere"
                                                          << "2"
                                                          << "06:00";
    }
    void figuresFollowPeriodAndStation() {
        QFETCH(int, period);
        QFETCH(QString, station);
        KdsStatsScreen screen(nullptr, nullptr, nullptr, [] { return todayAt(15, 0); });
        // The last row is three days old, so it counts in the week but not today.
        screen.setRows({row(QStringLiteral("a"), QStringLiteral("grill"), todayAt(12, 0), 600),
                        row(QStringLiteral("b"), QStringLiteral("bar"), todayAt(12, 5), 120),
                        row(QStringLiteral("c"), QStringLiteral("bar"), todayAt(12, 0).addDays(-3), 180)});
        screen.selectPeriod(period);
        screen.selectStation(station);
        // QTEST looks up the expected column by its name, which is why done and median are not
        // fetched above.
        QTEST(cardByKey(screen, QStringLiteral("kds_stats_done")).value(QStringLiteral("value")).toString(),
              "done");
        QTEST(
            cardByKey(screen, QStringLiteral("kds_stats_to_ready")).value(QStringLiteral("value")).toString(),
            "median");
    }

    void textsOfAnEmptyAndABusyDay() {
        // At 23:00 the whole demo dinner is over, including the tickets served after 22:00.
        KdsStatsScreen screen(nullptr, nullptr, nullptr, [] { return todayAt(23, 0); });
        screen.setRows({});
        QCOMPARE(screen.statusText(), QStringLiteral("Aucun ticket terminé sur la période"));
        // With nothing to measure the card shows a dash, not a time of zero.
        QCOMPARE(cardByKey(screen, QStringLiteral("kds_stats_to_ready")).value(QStringLiteral("value")),
                 QVariant(QStringLiteral("—")));
        QVERIFY(screen.slowest().isEmpty());
        QVERIFY(screen.medianLine(800, 200).isEmpty());

        screen.setRows(demoServiceWeek(kToday));
        QCOMPARE(screen.statusText(), QString());
        const QVariantMap late = cardByKey(screen, QStringLiteral("kds_stats_late"));
        QVERIFY(late.value(QStringLiteral("detail")).toString().contains(QStringLiteral("\u00a0%")));
        // The last demo day alone has 156 tickets, so five is the length limit of the list and not
        // a lack of data.
        QCOMPARE(screen.slowest().size(), 5);
        // The line stays inside the chart, runs left to right, and breaks over the quiet afternoon
        // instead of joining lunch to dinner.
        const QVariantList segments = screen.medianLine(800, 200);
        QCOMPARE(segments.size(), 2);
        // Starts below zero so that a first point at x = 0 passes the strict comparison. It is not
        // reset between segments, so dinner must also begin to the right of lunch.
        qreal lastX = -1;
        int points = 0;
        for (const QVariant& segment : segments) {
            for (const QVariant& p : segment.toList()) {
                const QPointF point = p.toPointF();
                QVERIFY(point.x() > lastX && point.x() < 800);
                QVERIFY(point.y() >= 0 && point.y() <= 200);
                lastX = point.x();
                ++points;
            }
        }
        // The last lunch quarter starts at 14:15 and the first dinner quarter at 19:00. The
        // quarters between them have a bucket but no point.
        QCOMPARE(points, static_cast<int>(screen.figures().buckets.size()) -
                             18); // the 18 quarter hours from 14:30 to 18:45
    }

    void readsTheHistoryWithWhatTheRecorderHolds() {
        // Declared first so that it is destroyed last: the screen goes before the recorder and
        // writer it points to, and the folder is removed after the writer is gone.
        QTemporaryDir dir;
        ServiceHistoryWriter::Settings settings;
        settings.path = dir.filePath(QStringLiteral("history.sqlite"));
        const QDateTime now = todayAt(13, 0);
        ServiceHistoryWriter writer(settings, [now] { return now; });
        writer.write({row(QStringLiteral("stored"), QStringLiteral("chaud"), todayAt(12, 0), 300)});
        // A minute-long interval: the row below is still held by the recorder when the screen opens.
        ServiceRecorder recorder(nullptr, &writer, ServiceRecorder::Timings{60000ms});
        KitchenOrder ticket;
        ticket.id = QStringLiteral("held");
        ticket.createdAt = todayAt(12, 30);
        ticket.status = KitchenStatus::preparing;
        // The ticket is shown to the recorder twice, preparing and then ready four minutes later,
        // so that it counts as done.
        recorder.observe({ticket}, todayAt(12, 30), 8, 15);
        ticket.status = KitchenStatus::ready;
        recorder.observe({ticket}, todayAt(12, 34), 8, 15);

        KdsStatsScreen screen(&writer, &recorder, nullptr, [now] { return now; });
        QSignalSpy changed(&screen, &KdsStatsScreen::changed);
        screen.refresh();
        // Loading is checked before the event loop gets a chance to run; the wait below then lets
        // the result arrive.
        QVERIFY(screen.loading());
        QCOMPARE(screen.statusText(), QStringLiteral("Chargement…"));
        QTRY_VERIFY(!screen.loading());
        // One ticket comes from the file and one from the recorder. A count of 1 would mean that a
        // source was left out.
        QCOMPARE(screen.figures().ticketsDone, 2);
    }

    void historyThatCannotBeRead() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // Filled with bytes that are not an SQLite header, because SQLite accepts an empty file as
        // a new database.
        garbage.write(QByteArray(4096, '\x01'));
        garbage.close();
        ServiceHistoryWriter::Settings settings;
        settings.path = file;
        settings.reopenInterval = 0ms;
        // Must be registered before the writer can log. The test also fails if this warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("VeltaServiceHistory.*not a")));
        ServiceHistoryWriter writer(settings, [] { return todayAt(13, 0); });
        KdsStatsScreen screen(&writer, nullptr, nullptr, [] { return todayAt(13, 0); });
        screen.refresh();
        QTRY_VERIFY(!screen.loading());
        // A failed read has its own text, so it can't be mistaken for a period without tickets.
        QCOMPARE(screen.statusText(), QStringLiteral("Historique indisponible"));
    }

    void exportWritesThePeriodIntoDocuments_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("lines");
        QTest::newRow("today") << 0 << "velta-service-2026-12-21.csv" << 1;
        // Seven days count today, so the period starts on the 15th. The row five days back is
        // exported and the one seven days back, on the 14th, is not.
        QTest::newRow("seven days") << 1 << "velta-service-2026-12-15_2026-12-21.csv" << 2;
    }
    void exportWritesThePeriodIntoDocuments() {
        QFETCH(int, period);
        QFETCH(QString, fileName);
        QFETCH(int, lines);
        auto folders = std::make_shared<FakeAppFolders>();
        KdsStatsScreen screen(nullptr, nullptr, folders, [] { return todayAt(22, 0); });
        // Register texts never reach the file name.
        ServiceRecord hostile = row(QStringLiteral("../../evil"), QStringLiteral("bar"), todayAt(20, 0), 60);
        // A spreadsheet would take a cell starting with an equals sign as a formula. The export is
        // expected to put an apostrophe in front, as checked in the file text below.
        hostile.table = QStringLiteral("=1+1");
        screen.setRows({hostile,
                        row(QStringLiteral("old"), QStringLiteral("bar"), todayAt(20, 0).addDays(-5), 60),
                        row(QStringLiteral("older"), QStringLiteral("bar"), todayAt(20, 0).addDays(-7), 60)});
        screen.selectPeriod(period);
        screen.exportCsv();
        const QString expected = QDir::toNativeSeparators(QDir(folders->documentsDir()).filePath(fileName));
        QCOMPARE(screen.exportMessage(), QStringLiteral("Fichier enregistré : ") + expected);
        QVERIFY(!screen.exportFailed());
        QFile file(expected);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Each line ends in CRLF, and the extra one belongs to the header.
        QCOMPARE(text.count(QStringLiteral("\r\n")), lines + 1);
        QVERIFY(text.contains(QStringLiteral(";'=1+1;")));
        // The exact list also shows that no second file was left in the folder.
        QCOMPARE(QDir(folders->documentsDir()).entryList(QDir::Files), QStringList{fileName});
    }

    // The retention setting as the preferences give it back (an ini file returns text).
    void retentionComesFromThePreferences_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("days");
        // 90 days is the fallback, used for a missing value as well as for zero, negative numbers
        // and text that isn't a number.
        QTest::newRow("unset") << QVariant() << 90;
        QTest::newRow("text from an ini file") << QVariant(QStringLiteral("30")) << 30;
        QTest::newRow("number") << QVariant(365) << 365;
        QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 90;
        QTest::newRow("negative") << QVariant(-5) << 90;
        QTest::newRow("not a number") << QVariant(QStringLiteral("beaucoup")) << 90;
    }
    void retentionComesFromThePreferences() {
        QFETCH(QVariant, stored);
        FakePlatform fake = makeFakePlatformServices();
        // The unset case leaves the key out of the preferences instead of storing an invalid
        // value.
        if (stored.isValid()) {
            fake.preferences->setValue(QString::fromLatin1(stats_keys::kRetentionDays), stored);
        }
        KdsStatsHost host(nullptr, fake.services);
        QTEST(host.writer()->settings().retentionDays, "days");
        QCOMPARE(
            host.writer()->settings().path,
            QDir(fake.folders->applicationSupportDir()).filePath(QStringLiteral("service_history.sqlite")));
    }

    void exportFailureIsShown() {
        auto folders = std::make_shared<FakeAppFolders>();
        // The parent folder has to exist, or the blocking file could not be created.
        QDir().mkpath(folders->rootDir());
        QFile blocker(folders->documentsDir()); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        KdsStatsScreen screen(nullptr, nullptr, folders, [] { return todayAt(22, 0); });
        screen.setRows({});
        screen.exportCsv();
        QVERIFY(screen.exportFailed());
        // Only the start is compared, which leaves the detail after it free to vary.
        QVERIFY(screen.exportMessage().startsWith(QStringLiteral("Échec de l'export : ")));
    }
};

// Runs with a core application and no display, which still provides the event loop the waiting
// tests need. The moc include that follows is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestKdsStatsScreen)
#include "tst_kds_stats_screen.moc"
