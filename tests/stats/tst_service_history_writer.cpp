// The history writer's thread over a real file: old rows removed when the database opens, rows
// written in the order they were handed over, and a database that fails to open tried again later
// without losing the rows handed over meanwhile.
#include "stats/service_history_store.h"
#include "stats/service_history_writer.h"
#include "stats_fixture.h"
#include "support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velta;
using namespace velta::testing;
using namespace std::chrono_literals;

namespace {

// Reads through a store of its own, so the rows come from the file and not from the writer's
// memory. The range of two years back to two days ahead takes in the oldest row used here, 200
// days. A failed open or load gives an empty list, which then fails the comparison with the
// expected ids.
ServiceRecords readAll(const QString& path) {
    ServiceHistoryStore reader;
    if (!reader.open(path)) {
        return {};
    }
    return reader.load(serviceAt(0, 0).addYears(-2), serviceAt(0, 0).addDays(2)).value_or(ServiceRecords{});
}

QStringList idsOf(const ServiceRecords& rows) {
    QStringList ids;
    for (const ServiceRecord& r : rows) {
        ids.append(r.ticketId);
    }
    return ids;
}

} // namespace

class TestServiceHistoryWriter : public QObject {
    Q_OBJECT

private slots:
    void removesOldRowsAtStart_data() {
        QTest::addColumn<int>("retentionDays");
        QTest::addColumn<QStringList>("kept");
        // The cut falls between day91 and day89: 90 days drops the first and keeps the second. 365
        // keeps all four rows, and 7 leaves just the row from a minute ago.
        QTest::newRow("90 days") << 90 << QStringList{"day89", "today"};
        QTest::newRow("a year") << 365 << QStringList{"day200", "day91", "day89", "today"};
        QTest::newRow("a week") << 7 << QStringList{"today"};
    }
    void removesOldRowsAtStart() {
        QFETCH(int, retentionDays);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        const QDateTime now = serviceAt(10, 0);
        {
            // The block ends this store's life before the writer starts, so the old rows are
            // already in the file when the writer opens it.
            ServiceHistoryStore store;
            QVERIFY(store.open(path));
            QVERIFY(store.write({row(QStringLiteral("day200"), QStringLiteral("bar"), now.addDays(-200), 60),
                                 row(QStringLiteral("day91"), QStringLiteral("bar"), now.addDays(-91), 60),
                                 row(QStringLiteral("day89"), QStringLiteral("bar"), now.addDays(-89), 60),
                                 row(QStringLiteral("today"), QStringLiteral("bar"), now.addSecs(-60), 60)}));
        }
        ServiceHistoryWriter::Settings settings;
        settings.path = path;
        settings.retentionDays = retentionDays;
        // The clock stands still at 10:00, the time the rows' ages were counted from. Nothing is
        // written here: opening alone must remove the rows.
        ServiceHistoryWriter writer(settings, [now] { return now; });
        writer.waitForIdle();
        QTEST(idsOf(readAll(path)), "kept");
    }

    void laterStatesOfARowWinInOrder() {
        QTemporaryDir dir;
        ServiceHistoryWriter::Settings settings;
        settings.path = dir.filePath(QStringLiteral("history.sqlite"));
        const QDateTime now = serviceAt(10, 0);
        ServiceHistoryWriter writer(settings, [now] { return now; });
        // The three writes carry the same ticket and station, so they must end up as one row
        // holding the last state. Were they applied out of order, readyAt or servedAt could be
        // missing from it.
        ServiceRecord r = row(QStringLiteral("t1"), QStringLiteral("grill"), serviceAt(12, 0), std::nullopt);
        writer.write({r});
        r.readyAt = serviceAt(12, 6);
        writer.write({r});
        r.servedAt = serviceAt(12, 8);
        writer.write({r});

        std::optional<ServiceRecords> loaded;
        QObject receiver;
        writer.load(serviceAt(0, 0), serviceAt(23, 0), &receiver,
                    [&](std::optional<ServiceRecords> rows) { loaded = rows; });
        // The callback's answer arrives while this waits on the event loop. A load that failed
        // hands over an empty optional, so the wait then runs out instead of passing.
        QTRY_VERIFY(loaded.has_value());
        QCOMPARE(loaded->size(), 1);
        QCOMPARE(loaded->first(), r);
    }

    // A file that cannot be opened (here: a folder in its place) is logged once, retried, and the rows
    // handed over meanwhile go in once it can be opened.
    void retriesAFileThatDidNotOpen() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        // Makes a folder under the database's own name, which SQLite cannot open as a file.
        QVERIFY(QDir().mkpath(path));
        ServiceHistoryWriter::Settings settings;
        settings.path = path;
        // No pause between attempts, so the write after the folder is gone can open the file at
        // once.
        settings.reopenInterval = 0ms;
        LogCapture log;
        ServiceHistoryWriter writer(settings, [] { return serviceAt(10, 0); });
        writer.write({row(QStringLiteral("a"), QStringLiteral("bar"), serviceAt(12, 0), 60)});
        writer.write({row(QStringLiteral("b"), QStringLiteral("bar"), serviceAt(12, 1), 60)});
        writer.waitForIdle();
        // Two batches were handed over while the file could not be opened, yet one line is
        // expected.
        QCOMPARE(log.linesStartingWith(QStringLiteral("[VeltaServiceHistory]")).size(), 1);

        QVERIFY(QDir(path).removeRecursively());
        // Row c comes after the folder is gone; a and b are not handed over again, so finding them
        // in the file shows that the writer kept them.
        writer.write({row(QStringLiteral("c"), QStringLiteral("bar"), serviceAt(12, 2), 60)});
        writer.waitForIdle();
        QCOMPARE(idsOf(readAll(path)), (QStringList{"a", "b", "c"}));
    }
};

// No window is needed here, just an event loop for the load's callback.
QTEST_GUILESS_MAIN(TestServiceHistoryWriter)
#include "tst_service_history_writer.moc"
