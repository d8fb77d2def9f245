// The tickets kept on disk: saved off the UI thread one save at a time with the newest tickets winning,
// nothing written once the keeper is stopped or disposed (not even by a save under way), a failing
// write logged without stopping later ones, and the kept tickets shown again when the register is away.

#include "mesh_client/offline/ticket_keeper.h"
#include "mesh_client/store/ticket_cache.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace velta;
using velta::testing::LogCapture;

namespace {

// The keeper's clock always returns this moment, so times written to and read from the file can be
// compared exactly.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 30, 5));

QList<KitchenOrder> ticketsNamed(const QStringList& ids) {
    QList<KitchenOrder> orders;
    for (const QString& id : ids) {
        KitchenOrder order;
        order.id = id;
        order.orderNumber = QStringLiteral("#") + id;
        order.createdAt = kNow.addSecs(-600);
        orders.append(order);
    }
    return orders;
}

QStringList idsOf(const QList<KitchenOrder>& orders) {
    QStringList ids;
    for (const KitchenOrder& order : orders) {
        ids.append(order.id);
    }
    return ids;
}

// Reads the file back through TicketCache, as a restart would. When that fails, the reason is
// returned as the only entry, so a failed comparison prints why there were no tickets.
QStringList idsOnDisk(const QString& path) {
    QString error;
    const std::optional<TicketCache::Loaded> loaded = TicketCache(path).load(&error);
    return loaded.has_value() ? idsOf(loaded->orders) : QStringList{QStringLiteral("<none: %1>").arg(error)};
}

// A writer that holds each save until the test lets it go, and records what it was given; it writes the
// real file afterwards, so that what reaches the disk can be checked too.
struct GatedWriter {
    // Filled in by the test once the rig exists, because the rig chooses the path but needs the
    // writer to be built. It must be set before the first change, as each save reads it.
    QString path;
    // The test waits on `entered` to know that a save has begun, and releases `gate` to let it
    // continue; one permit lets one save through. The counters are atomic and the list has a mutex
    // because saves run on another thread.
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> finished{0};
    QMutex mutex;
    QList<QStringList> written;

    TicketKeeper::Writer writer() {
        return [this](const QList<KitchenOrder>& orders, const QDateTime& at) {
            const int now = ++running;
            // Each save counts itself in before it waits at the gate, so two saves that overlap
            // would leave a 2 here.
            mostAtOnce = std::max(mostAtOnce.load(), now);
            entered.release();
            // The time limit keeps a test that never opens the gate from hanging; the save then
            // goes on by itself after ten seconds.
            gate.tryAcquire(1, 10000);
            TicketCache(path).save(orders, at);
            {
                QMutexLocker lock(&mutex);
                written.append(idsOf(orders));
            }
            --running;
            // Raised last, after the file and the list of writes, so a test that has seen the
            // count go up can read both.
            ++finished;
        };
    }
    QList<QStringList> writtenSoFar() {
        QMutexLocker lock(&mutex);
        return written;
    }
};

// A keeper over a list of tickets the test changes, saving as soon as asked.
struct Rig {
    // Without a writer the keeper saves to the real file itself; without a file name the path lies
    // in the rig's own temporary folder.
    explicit Rig(TicketKeeper::Writer writer = {}, QString file = {}) {
        path = file.isEmpty() ? dir.filePath(QStringLiteral("kds_tickets_cache.json")) : file;
        TicketKeeper::Hooks hooks;
        hooks.tickets = [this] { return tickets; };
        // Keeping and restoring exclude each other: `connected` allows the first and forbids the
        // second. The hooks hold `this`, so a rig must stay where it was built.
        hooks.mayKeep = [this] { return connected; };
        hooks.mayRestore = [this] { return !connected; };
        hooks.showRestored = [this](QList<KitchenOrder>&& orders) {
            if (refuseRestored) {
                throw std::runtime_error("the board refused them");
            }
            shown = std::move(orders);
        };
        hooks.notify = [this] { ++notified; };
        keeper = std::make_unique<TicketKeeper>(
            path, [] { return kNow; }, std::move(hooks), std::move(writer));
        // No delay on either timing: whatever is due runs as soon as the test lets events through,
        // and not before.
        keeper->setTimings(TicketKeeper::Timings{std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    }
    // The tickets are set before the keeper is told, because it fetches them through the hook. The
    // argument says that this data may be kept on disk.
    void change(const QStringList& ids) {
        tickets = ticketsNamed(ids);
        keeper->registerDataChanged(true);
    }

    QTemporaryDir dir;
    QString path;
    QList<KitchenOrder> tickets;
    QList<KitchenOrder> shown;
    bool connected = true;
    bool refuseRestored = false;
    int notified = 0;
    // Declared last and so destroyed first, while the folder, the tickets and the flags its hooks
    // use still exist.
    std::unique_ptr<TicketKeeper> keeper;
};

// Lets the queued ends of saves arrive.
void drainEvents() {
    // Several rounds, because handling one event may queue the next, such as the end of a save
    // that starts another.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

class TstTicketKeeper : public QObject {
    Q_OBJECT

private slots:
    void changesDuringASaveEndWithTheNewestOnDisk();
    void manyQuickChangesLeaveTheLastOnDisk();
    void nothingWrittenOnceStopped_data();
    void nothingWrittenOnceStopped();
    void failingWriteIsLoggedAndLaterSavesGoOn_data();
    void failingWriteIsLoggedAndLaterSavesGoOn();
    void keptTicketsShownWhenTheRegisterIsAway_data();
    void keptTicketsShownWhenTheRegisterIsAway();
};

void TstTicketKeeper::changesDuringASaveEndWithTheNewestOnDisk() {
    GatedWriter gated;
    Rig rig(gated.writer());
    gated.path = rig.path;
    rig.change({QStringLiteral("A")});
    // From here on the first save is inside the writer and held at the gate, so the changes that
    // follow surely fall into a save under way.
    QTRY_VERIFY(gated.entered.available() > 0);
    QVERIFY(rig.keeper->isSaving());
    // Two changes while the first save is held: only the newest is worth a second save.
    rig.change({QStringLiteral("A"), QStringLiteral("B")});
    rig.change({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Gives a second save the chance to start too early; it would raise mostAtOnce to 2.
    drainEvents();
    // One permit more than the two saves expected: a needless third save would run through and
    // appear in the list, not wait unseen at the gate.
    gated.gate.release(3);
    QTRY_COMPARE(gated.finished.load(), 2);
    QTRY_VERIFY(!rig.keeper->isSaving());
    drainEvents();
    const QList<QStringList> expected{{QStringLiteral("A")},
                                      {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}};
    QCOMPARE(gated.writtenSoFar(), expected);
    QCOMPARE(gated.mostAtOnce.load(), 1);
    QCOMPARE(idsOnDisk(rig.path), expected.last());
}

void TstTicketKeeper::manyQuickChangesLeaveTheLastOnDisk() {
    Rig rig;
    QStringList ids;
    // Letting events through only on every third change mixes the cases: some changes arrive while
    // a save is merely due, others may meet one that is running.
    for (int i = 0; i < 40; ++i) {
        ids.append(QStringLiteral("KO-%1").arg(i));
        rig.change(ids);
        if (i % 3 == 0) {
            QCoreApplication::processEvents();
        }
    }
    QTRY_VERIFY(!rig.keeper->isSaving() && QFile::exists(rig.path));
    // Retried, because the file may exist from an earlier save while the one with all 40 tickets
    // is still to come.
    QTRY_COMPARE(idsOnDisk(rig.path), ids);
}

void TstTicketKeeper::nothingWrittenOnceStopped_data() {
    QTest::addColumn<bool>("underWay");
    QTest::addColumn<bool>("dispose");
    QTest::newRow("save due, disposed") << false << true;
    QTest::newRow("save under way, disposed") << true << true;
    QTest::newRow("save due, let go") << false << false;
    QTest::newRow("save under way, let go") << true << false;
}

void TstTicketKeeper::nothingWrittenOnceStopped() {
    QFETCH(bool, underWay);
    QFETCH(bool, dispose);
    GatedWriter gated;
    Rig rig(gated.writer());
    gated.path = rig.path;
    rig.change({QStringLiteral("A")});
    std::thread release;
    if (underWay) {
        QTRY_VERIFY(gated.entered.available() > 0);
        // Leaves a second save waiting behind the held one. The stop has to drop it, which is why
        // one finished save is expected below and not two.
        rig.change({QStringLiteral("A"), QStringLiteral("B")}); // due once the first save ends
        // Let the held save go a moment after the stop began: the stop must wait for it.
        release = std::thread([&gated] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // More permits than needed, so that a save wrongly started after the stop would finish
            // and be counted.
            gated.gate.release(5);
        });
    } else {
        // The gate is open from the start: a save that ran in spite of the stop would not be held
        // back and would be seen.
        gated.gate.release(5);
    }
    if (dispose) {
        rig.keeper->dispose();
    } else {
        rig.keeper->stop();
    }
    // Read straight after the stop, with no events in between. 1 means that the stop waited for
    // the held save to end; 0 means that the save which was only due never began.
    const int writtenAtStop = gated.finished.load();
    QCOMPARE(writtenAtStop, underWay ? 1 : 0);
    QVERIFY(!rig.keeper->isSaving());
    if (release.joinable()) {
        release.join();
    }
    // The user clears the file: nothing from before the stop may bring it back.
    QFile::remove(rig.path);
    drainEvents();
    // A change after dispose must be ignored for good. After a mere stop the same call starts
    // saving again, which the end of the test checks.
    if (dispose) {
        rig.change({QStringLiteral("C")});
    }
    drainEvents();
    QCOMPARE(gated.finished.load(), writtenAtStop);
    QVERIFY(!QFile::exists(rig.path));
    if (!dispose) {
        // Let go, not gone: the next connection keeps its tickets again.
        rig.change({QStringLiteral("D")});
        QTRY_COMPARE(idsOnDisk(rig.path), QStringList{QStringLiteral("D")});
    }
}

void TstTicketKeeper::failingWriteIsLoggedAndLaterSavesGoOn_data() {
    QTest::addColumn<bool>("unwritableFolder");
    QTest::addColumn<QString>("logged");
    // The cache path lies below a plain file, so its folder can neither exist nor be created and
    // the real writer fails.
    QTest::newRow("folder is a file")
        << true << QStringLiteral("Failed keeping the tickets on disk: cannot write the ticket cache");
    // An int is thrown, not a std::exception, so there is no message to log and "unknown error"
    // stands in for it.
    QTest::newRow("writer throws a non-standard exception")
        << false << QStringLiteral("Failed keeping the tickets on disk: unknown error");
}

void TstTicketKeeper::failingWriteIsLoggedAndLaterSavesGoOn() {
    QFETCH(bool, unwritableFolder);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::atomic<int> attempts{0};
    TicketKeeper::Writer writer;
    if (!unwritableFolder) {
        writer = [&attempts](const QList<KitchenOrder>&, const QDateTime&) {
            ++attempts;
            throw 42;
        };
    }
    // Set up before the rig, so the log is still being captured when the keeper is destroyed.
    LogCapture log;
    Rig rig(writer, blocker.fileName() + QStringLiteral("/kds_tickets_cache.json"));
    rig.change({QStringLiteral("A")});
    QTRY_VERIFY(log.contains(logged));
    QTRY_VERIFY(!rig.keeper->isSaving());
    // Sent only once the first save is over, so it is a save of its own. Two logged lines then
    // show that the keeper tried again after the failure.
    rig.change({QStringLiteral("B")});
    QTRY_COMPARE(log.linesStartingWith(QStringLiteral("[VeltaSatelliteClient] Failed keeping")).size(), 2);
    if (!unwritableFolder) {
        QCOMPARE(attempts.load(), 2);
    }
}

void TstTicketKeeper::keptTicketsShownWhenTheRegisterIsAway_data() {
    QTest::addColumn<QByteArray>("file"); // "" = none; "kept" = a save of tickets A and B
    QTest::addColumn<bool>("registerAnswered");
    QTest::addColumn<bool>("boardRefuses");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("logged");
    // "let go": the display is let go while the watch runs; "again": and a later start watches anew.
    QTest::addColumn<QByteArray>("stop");
    const QStringList none;
    QTest::newRow("kept tickets") << QByteArray("kept") << false << false
                                  << QStringList{QStringLiteral("A"), QStringLiteral("B")} << QString()
                                  << QByteArray();
    QTest::newRow("no file") << QByteArray() << false << false << none
                             << QStringLiteral("No tickets kept on disk to show while the register is away")
                             << QByteArray();
    QTest::newRow("cut-off file") << QByteArray("{\"saved_at\":") << false << false << none
                                  << QStringLiteral("Tickets kept on disk not used: not a ticket cache")
                                  << QByteArray();
    // With the register connected, mayRestore answers false: the file is good but stays unused,
    // and nothing is logged.
    QTest::newRow("register answered first")
        << QByteArray("kept") << true << false << none << QString() << QByteArray();
    // The exception comes from the rig's showRestored hook, and its text ends up in the log line.
    // The tickets then count as not restored: no notification and no restored time.
    QTest::newRow("board refuses them")
        << QByteArray("kept") << false << true << none
        << QStringLiteral("Tickets kept on disk not used: the board refused them") << QByteArray();
    // The stop follows the start with no events in between, so the watch is cancelled before it
    // can read the file.
    QTest::newRow("display let go while watching")
        << QByteArray("kept") << false << false << none << QString() << QByteArray("let go");
    QTest::newRow("let go, then a new start")
        << QByteArray("kept") << false << false << QStringList{QStringLiteral("A"), QStringLiteral("B")}
        << QString() << QByteArray("again");
}

void TstTicketKeeper::keptTicketsShownWhenTheRegisterIsAway() {
    QFETCH(QByteArray, file);
    QFETCH(bool, registerAnswered);
    QFETCH(bool, boardRefuses);
    QFETCH(QStringList, shown);
    QFETCH(QString, logged);
    QFETCH(QByteArray, stop);
    Rig rig;
    const QDateTime savedAt = kNow.addSecs(-3600);
    if (file == "kept") {
        TicketCache(rig.path).save(ticketsNamed({QStringLiteral("A"), QStringLiteral("B")}), savedAt);
    } else if (!file.isEmpty()) {
        QFile out(rig.path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    // Both flags must be set before the watch starts, because the hooks read them when it fires.
    rig.connected = registerAnswered;
    rig.refuseRestored = boardRefuses;
    LogCapture log;
    rig.keeper->startRestoreWatch();
    if (!stop.isEmpty()) {
        rig.keeper->stop();
    }
    if (stop == "again") {
        rig.keeper->startRestoreWatch();
    }
    // What to wait for depends on the outcome: the log line if one is expected, the notification
    // if tickets are shown. If neither is due, there is nothing to wait for, and a few rounds of
    // events give a wrong restore the chance to show itself.
    if (!logged.isEmpty()) {
        QTRY_VERIFY(log.contains(logged));
    } else if (!shown.isEmpty()) {
        QTRY_COMPARE(rig.notified, 1);
    } else {
        drainEvents();
    }
    QCOMPARE(idsOf(rig.shown), shown);
    // The restored time is present exactly when kept tickets are on the board, so it tells old
    // tickets from the register's own.
    QCOMPARE(rig.keeper->restoredDataAt().has_value(), !shown.isEmpty());
    if (shown.isEmpty()) {
        QCOMPARE(rig.notified, 0);
        return;
    }
    // The time at which the file was saved, an hour before the keeper's clock, and not the time at
    // which it was restored.
    QCOMPARE(*rig.keeper->restoredDataAt(), savedAt);
    // The register's own data takes over, even when it is not kept (demo mode).
    rig.keeper->registerDataChanged(false);
    QVERIFY(!rig.keeper->restoredDataAt().has_value());
}

QTEST_GUILESS_MAIN(TstTicketKeeper)
#include "tst_ticket_keeper.moc"
