// The recorder over a real satellite client and a real history file: a ticket's life (new, preparing,
// ready, served), a recall, a cancellation, the late flags against the register's ticket time, mixed
// stations, what it leaves out, batched writes, and a database that is locked or corrupt: a log line,
// nothing lost once it works again, and a board that keeps working.
#include "stats/service_history_store.h"
#include "stats/service_history_writer.h"
#include "stats/service_recorder.h"
#include "stats_fixture.h"
#include "support/board_client_rig.h"
#include "support/log_capture.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velta;
using namespace velta::testing;
using namespace std::chrono_literals;

namespace {

// The order of the members matters: they are destroyed from the last to the first, so the recorder
// goes before the writer and the client it points to, and the folder goes last, after the writer
// has let go of the file.
struct RecorderRig {
    QTemporaryDir dir;
    BoardClientRig board{QStringLiteral("kds-stats"), serviceAt(12, 0), 2000ms};
    std::unique_ptr<ServiceHistoryWriter> writer;
    std::unique_ptr<ServiceRecorder> recorder;

    explicit RecorderRig(std::chrono::milliseconds flushInterval = 20ms, QString file = {}) {
        ServiceHistoryWriter::Settings settings;
        settings.path = file.isEmpty() ? dir.filePath(QStringLiteral("history.sqlite")) : file;
        settings.reopenInterval = 0ms;
        // A copy and not a reference to board.now: the writer has a thread of its own, and the
        // tests move board.now while it runs.
        const QDateTime start = board.now;
        writer = std::make_unique<ServiceHistoryWriter>(settings, [start] { return start; });
        recorder = std::make_unique<ServiceRecorder>(board.client.get(), writer.get(),
                                                     ServiceRecorder::Timings{flushInterval});
    }

    // Moves the client's clock without notifying anything; a change gets the new time when show()
    // follows.
    void at(int hour, int minute, int second = 0) { board.now = serviceAt(hour, minute, second); }
    void show(const QList<KitchenOrder>& orders) { board.setOrders(orders); }

    // Everything observed so far, written and read back from the file.
    ServiceRecords stored() {
        // The order is needed: flushNow() hands the pending rows to the writer, and waitForIdle()
        // lets it finish them. Reading before either would show an older state of the file.
        recorder->flushNow();
        writer->waitForIdle();
        ServiceHistoryStore reader;
        if (!reader.open(writer->settings().path)) {
            return {};
        }
        // One day from midnight, so tests must keep their times within the service day.
        return reader.load(serviceAt(0, 0), serviceAt(0, 0).addDays(1)).value_or(ServiceRecords{});
    }
};

// Gives the ticket and its single line the same status. The id stays t1, so showing another one is
// a change of the same ticket and not a new ticket.
KitchenOrder grillTicket(KitchenStatus status, const QDateTime& created = serviceAt(12, 0)) {
    return order(QStringLiteral("t1"), created, {lineAt(QStringLiteral("l1"), KitchenStation::grill, status)},
                 status);
}

// A typed empty value, since QCOMPARE wants the same type on both sides and std::nullopt has its
// own.
std::optional<QDateTime> none() {
    return std::nullopt;
}

} // namespace

class TestServiceRecorder : public QObject {
    Q_OBJECT

private slots:
    void recordsATicketsLife() {
        RecorderRig rig;
        rig.show({grillTicket(KitchenStatus::pending)});
        rig.at(12, 2);
        rig.show({grillTicket(KitchenStatus::preparing)});
        rig.at(12, 9);
        rig.show({grillTicket(KitchenStatus::ready)});
        rig.at(12, 12);
        rig.show({grillTicket(KitchenStatus::served)});

        const ServiceRecords rows = rig.stored();
        QCOMPARE(rows.size(), 1);
        const ServiceRecord& r = rows.first();
        QCOMPARE(r.ticketId, QStringLiteral("t1"));
        QCOMPARE(r.station, QStringLiteral("grill"));
        QCOMPARE(r.orderNumber, QStringLiteral("#t1"));
        QCOMPARE(r.table, QStringLiteral("T4"));
        QCOMPARE(r.lineCount, 1);
        QCOMPARE(r.courseCount, 1);
        // createdAt comes from the ticket and firstSeen from the client's clock; both are 12:00
        // here because the rig starts at the ticket's own time.
        QCOMPARE(r.createdAt, std::optional(serviceAt(12, 0)));
        QCOMPARE(r.firstSeen, serviceAt(12, 0));
        QCOMPARE(r.preparingAt, std::optional(serviceAt(12, 2)));
        QCOMPARE(r.readyAt, std::optional(serviceAt(12, 9)));
        QCOMPARE(r.servedAt, std::optional(serviceAt(12, 12)));
        QCOMPARE(r.cancelledAt, none());
        QCOMPARE(r.recalledAt, none());
        QVERIFY(r.pastWarning); // ready at 9 minutes, warning at 8
        QVERIFY(!r.pastUrgent);
    }

    void recallUndoesTheFinish() {
        RecorderRig rig;
        rig.show({grillTicket(KitchenStatus::preparing)});
        rig.at(12, 5);
        rig.show({grillTicket(KitchenStatus::ready)});
        rig.at(12, 6);
        rig.show({grillTicket(KitchenStatus::served)});
        // Reading here puts the served row into the file first. The recall must therefore clear
        // times that are already stored, not just ones still waiting to be written.
        QCOMPARE(rig.stored().first().servedAt, std::optional(serviceAt(12, 6)));

        rig.at(12, 7);
        // Nothing on the ticket says it was recalled; the step back from served to preparing is
        // the sign.
        rig.show({grillTicket(KitchenStatus::preparing)}); // recalled
        ServiceRecord r = rig.stored().first();
        QCOMPARE(r.recalledAt, std::optional(serviceAt(12, 7)));
        QCOMPARE(r.readyAt, none());
        QCOMPARE(r.servedAt, none());

        rig.at(12, 10);
        // The second finish sets a new readyAt, while the recall time and the first sighting stay
        // as they were.
        rig.show({grillTicket(KitchenStatus::ready)});
        r = rig.stored().first();
        QCOMPARE(r.readyAt, std::optional(serviceAt(12, 10)));
        QCOMPARE(r.recalledAt, std::optional(serviceAt(12, 7)));
        QCOMPARE(r.firstSeen, serviceAt(12, 0));
    }

    void recordsACancellation() {
        RecorderRig rig;
        rig.show({grillTicket(KitchenStatus::pending)});
        rig.at(12, 3);
        rig.show({grillTicket(KitchenStatus::cancelled)});
        const ServiceRecord r = rig.stored().first();
        QCOMPARE(r.cancelledAt, std::optional(serviceAt(12, 3)));
        QCOMPARE(r.readyAt, none());
        QCOMPARE(r.servedAt, none());
    }

    // Warning 8 and urgent 15 minutes, counted from the register's ticket time, as the board colours.
    void lateFlags_data() {
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QDateTime>("readyAt"); // invalid: still cooking at 12:30
        QTest::addColumn<KitchenStatus>("cooking");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("urgent");
        const QDateTime created = serviceAt(12, 0);
        // Whole minutes since the ticket was created decide, and the two limits differ at the
        // edge: 7:59 is 7 minutes and 8:00 is 8, which already warns, but 15:59 is 15 minutes and
        // not yet urgent. Urgent starts once 15 is exceeded, at 16:00.
        QTest::newRow("ready at 7:59")
            << created << serviceAt(12, 7, 59) << KitchenStatus::preparing << false << false;
        QTest::newRow("ready at 8:00")
            << created << serviceAt(12, 8) << KitchenStatus::preparing << true << false;
        QTest::newRow("ready at 15:59, the urgent minute is still a warning")
            << created << serviceAt(12, 15, 59) << KitchenStatus::preparing << true << false;
        QTest::newRow("ready at 16:00")
            << created << serviceAt(12, 16) << KitchenStatus::preparing << true << true;
        QTest::newRow("still cooking, flagged by the clock alone")
            << created << QDateTime() << KitchenStatus::preparing << true << true;
        QTest::newRow("held for the floor is never late")
            << created << QDateTime() << KitchenStatus::held << false << false;
        // Created at 11:55 and ready at 12:03 makes 8 minutes, a warning. Counted from the first
        // sighting at 12:00 it would be 3 minutes and no flag.
        QTest::newRow("register's time counts, not the first sighting")
            << serviceAt(11, 55) << serviceAt(12, 3) << KitchenStatus::pending << true << false;
    }
    void lateFlags() {
        QFETCH(QDateTime, created);
        QFETCH(QDateTime, readyAt);
        QFETCH(KitchenStatus, cooking);
        QFETCH(bool, warning);
        QFETCH(bool, urgent);
        RecorderRig rig;
        rig.show({grillTicket(cooking, created)});
        if (readyAt.isValid()) {
            rig.board.now = readyAt;
            rig.show({grillTicket(KitchenStatus::ready, created)});
            // The ticket is 40 minutes old by now, or 45 in the last case, so flags taken from the
            // present clock would all be set. They must stay as they were when it became ready.
            rig.at(12, 40); // later ticks change nothing once ready
        } else {
            // No new tickets are shown after the clock moves, so the flags have to come from the
            // time alone when stored() flushes. At 30 minutes both limits are passed, except for a
            // held ticket.
            rig.at(12, 30);
        }
        const ServiceRecord r = rig.stored().first();
        QCOMPARE(r.pastWarning, warning);
        QCOMPARE(r.pastUrgent, urgent);
    }

    void mixedTicketKeepsOneRowPerStation() {
        RecorderRig rig;
        // The three statuses are set apart so that a station can finish while the ticket as a
        // whole has not. The grill has two lines and the bar one, which tells the rows' line
        // counts apart.
        auto mixed = [](KitchenStatus grill, KitchenStatus bar, KitchenStatus ticket) {
            return order(QStringLiteral("m1"), serviceAt(12, 0),
                         {lineAt(QStringLiteral("g1"), KitchenStation::grill, grill),
                          lineAt(QStringLiteral("g2"), KitchenStation::grill, grill),
                          lineAt(QStringLiteral("b1"), KitchenStation::bar, bar)},
                         ticket);
        };
        rig.show({mixed(KitchenStatus::pending, KitchenStatus::pending, KitchenStatus::pending)});
        rig.at(12, 5);
        // The grill's row is finished by its own lines, although the ticket still says preparing.
        // The bar's row must stay open.
        rig.show({mixed(KitchenStatus::ready, KitchenStatus::pending, KitchenStatus::preparing)});
        ServiceRecords rows = rig.stored();
        QCOMPARE(rows.size(), 2);
        // Sorted by station, so bar is row 0 and grill is row 1 whatever order the load returns.
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.station < b.station; });
        QCOMPARE(rows.at(0).station, QStringLiteral("bar"));
        QCOMPARE(rows.at(0).readyAt, none());
        QCOMPARE(rows.at(0).lineCount, 1);
        QCOMPARE(rows.at(1).station, QStringLiteral("grill"));
        QCOMPARE(rows.at(1).readyAt, std::optional(serviceAt(12, 5)));
        QCOMPARE(rows.at(1).lineCount, 2);

        rig.at(12, 7);
        rig.show({mixed(KitchenStatus::ready, KitchenStatus::ready, KitchenStatus::ready)});
        rows = rig.stored();
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.station < b.station; });
        QCOMPARE(rows.at(0).readyAt, std::optional(serviceAt(12, 7)));
        // The bar finishing at 12:07 must not move the grill's earlier time.
        QCOMPARE(rows.at(1).readyAt, std::optional(serviceAt(12, 5)));
    }

    void leavesOutWhatItCannotTime() {
        RecorderRig rig;
        KitchenOrder notice = order(QStringLiteral("v1"), serviceAt(12, 0), {});
        notice.isVoidNotice = true;
        // Already served when first seen, so the time it became ready is unknown.
        KitchenOrder servedEarlier = grillTicket(KitchenStatus::served);
        servedEarlier.id = QStringLiteral("s1");
        KitchenOrder blankId = grillTicket(KitchenStatus::pending);
        // Spaces alone count as no id.
        blankId.id = QStringLiteral("  ");
        rig.show({notice, servedEarlier, blankId});
        QCOMPARE(rig.stored().size(), 0);

        // Brought back by a recall, the ticket is timed from then on.
        rig.at(12, 4);
        // Changes the ticket's own status and not its line's. The id stays s1, so the recorder
        // sees a served ticket come back.
        servedEarlier.status = KitchenStatus::preparing;
        rig.show({notice, servedEarlier, blankId});
        const ServiceRecords rows = rig.stored();
        QCOMPARE(rows.size(), 1);
        // The time of the recall, not 12:00, when the ticket was shown but left out.
        QCOMPARE(rows.first().firstSeen, serviceAt(12, 4));
    }

    void writesAreBatched() {
        // A second between flushes leaves room to look at the file before the first one.
        RecorderRig rig(1000ms);
        rig.show({grillTicket(KitchenStatus::pending)});
        rig.show({grillTicket(KitchenStatus::preparing)});
        // Lets the writer finish whatever it was given, so that an empty file means the recorder
        // has handed nothing over, not that the write was slow.
        rig.writer->waitForIdle();
        ServiceHistoryStore reader;
        QVERIFY(reader.open(rig.writer->settings().path));
        // Nothing written on the change itself; one row waiting for the next tick.
        QCOMPARE(reader.load(serviceAt(0, 0), serviceAt(23, 0))->size(), 0);
        // Two changes of the same ticket and station share one pending row, which holds the latest
        // state.
        QCOMPARE(rig.recorder->pendingRowCount(), 1);
        // Waiting runs the event loop, which the recorder's flush needs. Ten seconds is a generous
        // limit for an interval of one.
        QTRY_COMPARE_WITH_TIMEOUT(reader.load(serviceAt(0, 0), serviceAt(23, 0))->size(), 1, 10000);
        QCOMPARE(rig.recorder->pendingRowCount(), 0);
    }

    void brokenDatabase_data() {
        QTest::addColumn<bool>("corrupt");
        QTest::newRow("corrupt file") << true;
        QTest::newRow("locked by another program") << false;
    }
    void brokenDatabase() {
        QFETCH(bool, corrupt);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        const QString lockName = QStringLiteral("locker");
        if (corrupt) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The same byte throughout, so the file lacks the header SQLite looks for and is
            // refused as a database.
            f.write(QByteArray(8192, '\x5a'));
        } else {
            // Creates a proper database first and closes it, so the lock is the one thing wrong
            // with the file.
            ServiceHistoryStore prepared;
            QVERIFY(prepared.open(file));
            prepared.close();
            // Qt keeps a named connection registered after this handle goes out of scope. The
            // connection and its open transaction, and with them the lock, thus last until they
            // are ended by name below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery lock(db);
            QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }

        // Declared outside the block, so it still captures while the rig is being taken down.
        LogCapture log(true);
        {
            RecorderRig rig(20ms, file);
            // Opened before the first tickets, so each show() below also waits for the board's
            // rebuild.
            KdsBoardScreen* board = rig.board.openBoard({});
            rig.show({grillTicket(KitchenStatus::pending)});
            rig.at(12, 4);
            rig.show({grillTicket(KitchenStatus::ready)});
            rig.recorder->flushNow();
            rig.writer->waitForIdle();
            QVERIFY2(log.contains(QStringLiteral("[VeltaServiceHistory]")), qPrintable(log.text()));
            // The log must name the file, so that the reader knows which database is in trouble.
            QVERIFY(log.contains(file));

            // The board goes on showing and bumping tickets.
            KitchenOrder second = grillTicket(KitchenStatus::pending);
            second.id = QStringLiteral("t2");
            rig.show({grillTicket(KitchenStatus::ready), second});
            QTRY_COMPARE(board->visibleCount(), 2);

            if (!corrupt) {
                {
                    // The false fetches the connection without opening it. The inner block is
                    // needed because removeDatabase() must not run while a handle to the
                    // connection still exists.
                    QSqlDatabase db = QSqlDatabase::database(lockName, false);
                    db.commit();
                    db.close();
                }
                QSqlDatabase::removeDatabase(lockName);
                // The rows refused while locked go with the next batch.
                rig.at(12, 6);
                // The change to t2 starts a new batch. t1 is shown unchanged, so its 12:04 finish
                // can only reach the file from the rows kept while it was locked.
                second.status = KitchenStatus::preparing;
                rig.show({grillTicket(KitchenStatus::ready), second});
                const ServiceRecords rows = rig.stored();
                QCOMPARE(rows.size(), 2);
                QCOMPARE(rows.at(0).ticketId, QStringLiteral("t1"));
                QCOMPARE(rows.at(0).readyAt, std::optional(serviceAt(12, 4)));
            }
        }
    }
};

// Unlike the writer's test, this one opens a board screen and so needs a GUI application.
QTEST_MAIN(TestServiceRecorder)
#include "tst_service_recorder.moc"
