// The service history store against real SQLite files in a temporary folder: creation and migration,
// files it must refuse without touching them, how a stored row merges with a newer state of the same
// ticket, the clean-up of old rows, and ticket texts stored exactly as they came.
#include "stats/service_history_store.h"
#include "stats_fixture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace velta;
using namespace velta::testing;

namespace {

// A second, raw connection to the same file, as another program would open it.
class RawConnection {
public:
    // Qt identifies connections by name, and adding a name again replaces the older connection.
    // The shared counter gives each instance its own name: raw_1, raw_2 and so on.
    explicit RawConnection(const QString& path)
        : _name(QStringLiteral("raw_%1").arg(++counter)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawConnection() {
        // Passing false fetches the connection without opening it again. The temporary handle is
        // gone at the end of the statement, which matters because removeDatabase() expects no
        // handle or query on that connection to be left.
        QSqlDatabase::database(_name, false).close();
        QSqlDatabase::removeDatabase(_name);
    }
    QVariant scalar(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(_name, false));
        if (!query.exec(sql) || !query.next()) {
            return {};
        }
        return query.value(0);
    }
    // The query lives only for this call, so none is left over when the destructor removes the
    // connection.
    bool exec(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(_name, false));
        return query.exec(sql);
    }

private:
    static inline int counter = 0;
    QString _name;
};

} // namespace

class TestServiceHistoryStore : public QObject {
    Q_OBJECT

private:
    // Shared by every test of the class and deleted with it. Tests therefore use different file
    // names, or rows of one would turn up in another.
    QTemporaryDir _dir;
    QString path(const QString& name) const { return _dir.filePath(name); }

private slots:
    void createsAndMigratesAnEmptyFile_data() {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no file, no folder") << false;
        QTest::newRow("empty file") << true;
    }
    void createsAndMigratesAnEmptyFile() {
        QFETCH(bool, fileExists);
        // The tag becomes a folder name, so each data row gets its own folder. In the first case
        // nothing creates it beforehand and open() has to.
        const QString file = path(QStringLiteral("%1/history.sqlite").arg(QTest::currentDataTag()));
        if (fileExists) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile empty(file);
            // Opening for writing is enough to create a file of zero bytes; it is closed at the
            // end of this block, before the store opens it.
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        ServiceHistoryStore store;
        QVERIFY2(store.open(file), qPrintable(store.lastError()));
        QCOMPARE(store.schemaVersion(), ServiceHistoryStore::kSchemaVersion);
        QCOMPARE(store.journalMode(), QStringLiteral("wal"));
        QVERIFY2(store.write({row(QStringLiteral("a1"), QStringLiteral("grill"), serviceAt(12, 0), 300)}),
                 qPrintable(store.lastError()));
        // Closed first, so that the second store has to read the row from disk.
        store.close();

        // Opened again, it is not migrated twice and keeps its rows.
        ServiceHistoryStore again;
        QVERIFY2(again.open(file), qPrintable(again.lastError()));
        QCOMPARE(again.load(serviceAt(0, 0), serviceAt(23, 59))->size(), 1);
    }

    void refusesFilesItCannotUse_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("userVersion");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a database") << QByteArray(4096, 'x') << 0 << "not a readable database";
        // The length is given because the text contains a zero byte, at which a plain conversion
        // would stop. The 18 bytes begin like a real SQLite file but are far short of its 100-byte
        // header.
        QTest::newRow("truncated header")
            << QByteArray("SQLite format 3\0\x10", 18) << 0 << "not a readable database";
        // A version above 0 makes the test build a real database with that user_version; the other
        // rows use 0 and write their content as raw bytes.
        QTest::newRow("newer schema") << QByteArray() << 7 << "schema too new";
    }
    void refusesFilesItCannotUse() {
        QFETCH(QByteArray, content);
        QFETCH(int, userVersion);
        QFETCH(QString, error);
        const QString file = path(QStringLiteral("refused-%1.sqlite").arg(QTest::currentDataTag()));
        if (userVersion > 0) {
            // The connection ends with this block, so the database is closed before its bytes are
            // read for comparison.
            RawConnection raw(file);
            QVERIFY(raw.exec(QStringLiteral("CREATE TABLE later (x)")));
            QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(userVersion)));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Taken before the store sees the file and compared again at the end. Even switching the
        // journal to WAL changes bytes in the header, so the version has to be checked before any
        // setup.
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        ServiceHistoryStore store;
        QVERIFY(!store.open(file));
        QVERIFY2(store.lastError().contains(error), qPrintable(store.lastError()));
        QVERIFY(!store.isOpen());
        QVERIFY(!store.write({row(QStringLiteral("a1"), QStringLiteral("grill"), serviceAt(12, 0), 60)}));
        // A store that is not open returns an empty optional, which a caller can tell apart from a
        // period without rows.
        QVERIFY(!store.load(serviceAt(0, 0), serviceAt(23, 0)).has_value());

        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }

    // The same ticket and station written twice: what the stored row ends up with.
    void mergesNewerStates_data() {
        QTest::addColumn<ServiceRecord>("first");
        QTest::addColumn<ServiceRecord>("second");
        QTest::addColumn<ServiceRecord>("expected");

        const QString id = QStringLiteral("t1");
        const QString grill = QStringLiteral("grill");
        const ServiceRecord seen = row(id, grill, serviceAt(12, 0), std::nullopt);

        // The second state claims a later sighting. Keeping 12:00 makes the time to ready nine
        // minutes; taking over 12:03 would shorten it to six.
        ServiceRecord readyLater = seen;
        readyLater.firstSeen = serviceAt(12, 3); // seen again after a restart
        readyLater.readyAt = serviceAt(12, 9);
        ServiceRecord readyMerged = seen;
        readyMerged.readyAt = serviceAt(12, 9);
        QTest::newRow("earliest sighting kept, ready added") << seen << readyLater << readyMerged;

        // The second state has both flags down and the stored row keeps both up: a flag can be
        // raised by a merge but not lowered.
        ServiceRecord wasLate = late(seen, true);
        QTest::newRow("late flags stay raised") << wasLate << seen << wasLate;

        ServiceRecord started = seen;
        started.preparingAt = serviceAt(12, 1);
        ServiceRecord restarted = started;
        restarted.preparingAt = serviceAt(12, 5);
        // The second start at 12:05 must not replace the one at 12:01.
        QTest::newRow("first start kept") << started << restarted << started;

        ServiceRecord served = seen;
        served.readyAt = serviceAt(12, 8);
        served.servedAt = serviceAt(12, 10);
        ServiceRecord recalled = seen;
        recalled.recalledAt = serviceAt(12, 12);
        // Ready at 12:08 and served at 12:10 both lie before the recall at 12:12, so the merged
        // row drops them and keeps only the recall.
        QTest::newRow("recall clears the times it undid") << served << recalled << recalled;

        ServiceRecord readyAgain = recalled;
        readyAgain.readyAt = serviceAt(12, 15);
        ServiceRecord unknownStatus = seen; // the state after a restart: no times known
        ServiceRecord readyAgainMerged = readyAgain;
        // The counterpart to the recall: a missing time alone means "not known" and erases
        // nothing. Ready at 12:15 and the recall at 12:12 both survive.
        QTest::newRow("a state without times keeps the stored ones")
            << readyAgain << unknownStatus << readyAgainMerged;

        ServiceRecord cancelledRow = cancelled(seen, serviceAt(12, 4));
        ServiceRecord cancelledMerged = cancelledRow;
        cancelledMerged.table = QStringLiteral("T9");
        ServiceRecord moved = seen;
        moved.table = QStringLiteral("T9");
        // Times and descriptions merge differently: the cancellation at 12:04 stays although the
        // newer state lacks it, while the table takes the newer value T9.
        QTest::newRow("cancellation kept, description follows") << cancelledRow << moved << cancelledMerged;
    }
    void mergesNewerStates() {
        QFETCH(ServiceRecord, first);
        QFETCH(ServiceRecord, second);
        QFETCH(ServiceRecord, expected);
        ServiceHistoryStore store;
        QVERIFY(store.open(path(QStringLiteral("merge-%1.sqlite").arg(QTest::currentDataTag()))));
        QVERIFY(store.write({first}));
        // A separate write, so the second state meets a row already stored and not one from the
        // same batch.
        QVERIFY(store.write({second}));
        const auto rows = store.load(serviceAt(0, 0), serviceAt(23, 0));
        QVERIFY(rows.has_value());
        QCOMPARE(rows->size(), 1);
        // Compares the whole record, so a field that the store fails to save or read back also
        // shows up here.
        QCOMPARE(rows->first(), expected);
    }

    // Ticket ids can repeat from day to day. The service day is part of what identifies a row;
    // without it the second ticket would merge into the first and one ready time would be lost.
    void sameTicketIdOnAnotherDayIsAnotherTicket() {
        ServiceHistoryStore store;
        QVERIFY(store.open(path(QStringLiteral("days.sqlite"))));
        const ServiceRecord monday =
            row(QStringLiteral("demo-1"), QStringLiteral("chaud"), serviceAt(12, 0), 300);
        const ServiceRecord tuesday =
            row(QStringLiteral("demo-1"), QStringLiteral("chaud"), serviceAt(12, 0).addDays(1), 600);
        QVERIFY(store.write({monday, tuesday}));
        const auto rows = store.load(serviceAt(0, 0), serviceAt(0, 0).addDays(2));
        QCOMPARE(rows->size(), 2);
        // Index 0 is expected to be the earlier day, so load() has to return rows in order of
        // time.
        QCOMPARE(rows->at(0).readyAt, monday.readyAt);
        QCOMPARE(rows->at(1).readyAt, tuesday.readyAt);
    }

    void removesRowsOlderThanTheCutoff() {
        ServiceHistoryStore store;
        QVERIFY(store.open(path(QStringLiteral("cleanup.sqlite"))));
        const QDateTime now = serviceAt(9, 0);
        const QDateTime cutoff = now.addDays(-90);
        // The rows sit around the limit: one second before it, exactly on it, and well after it.
        // Only the first may go, so the cutoff itself is kept.
        QVERIFY(store.write({
            row(QStringLiteral("old"), QStringLiteral("bar"), cutoff.addSecs(-1), 60),
            row(QStringLiteral("edge"), QStringLiteral("bar"), cutoff, 60),
            row(QStringLiteral("recent"), QStringLiteral("bar"), now.addDays(-1), 60),
        }));
        QCOMPARE(store.removeOlderThan(cutoff), std::optional<int>(1));
        // The range starts long before the cutoff, so the old row would appear here if it had only
        // been counted and not deleted.
        const auto rows = store.load(now.addDays(-400), now);
        QCOMPARE(rows->size(), 2);
        QCOMPARE(rows->at(0).ticketId, QStringLiteral("edge"));
        QCOMPARE(rows->at(1).ticketId, QStringLiteral("recent"));
    }

    // Texts from the register go in as bound values: quotes and SQL in them are just text.
    void storesRegisterTextsAsTheyCame() {
        ServiceHistoryStore store;
        const QString file = path(QStringLiteral("texts.sqlite"));
        QVERIFY(store.open(file));
        ServiceRecord hostile = row(QStringLiteral("x'); DROP TABLE service_tickets;--"),
                                    QStringLiteral("bar"), serviceAt(13, 0), 60);
        hostile.table = QStringLiteral("Terrasse \"l'été\"");
        // Looks like a formula and must come back unchanged. The apostrophe for spreadsheets is
        // added by the CSV export and has no place in the stored text.
        hostile.orderNumber = QStringLiteral("=1+1");
        QVERIFY(store.write({hostile}));
        const auto rows = store.load(serviceAt(0, 0), serviceAt(23, 0));
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first(), hostile);
    }

    void aFailingRowWritesNothingOfItsBatch() {
        ServiceHistoryStore store;
        const QString file = path(QStringLiteral("atomic.sqlite"));
        QVERIFY(store.open(file));
        ServiceRecord good = row(QStringLiteral("good"), QStringLiteral("bar"), serviceAt(13, 0), 60);
        ServiceRecord bad = row(QStringLiteral("bad"), QStringLiteral("bar"), serviceAt(13, 1), 60);
        bad.firstSeen = QDateTime(); // first_seen is required
        // The good row comes first, so it has already been handled when the bad one fails. Finding
        // no rows afterwards shows that the batch is undone as a whole.
        QVERIFY(!store.write({good, bad}));
        QVERIFY(!store.lastError().isEmpty());
        // Loading still has to work here: a failed write leaves the store open and usable.
        QCOMPARE(store.load(serviceAt(0, 0), serviceAt(23, 0))->size(), 0);
    }
};

// The SQLite driver is a Qt plugin and needs an application object to load; this macro provides
// one without requiring a display.
QTEST_GUILESS_MAIN(TestServiceHistoryStore)
#include "tst_service_history_store.moc"
