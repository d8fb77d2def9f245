// The offline outbox on disk: in the preferences (displays without an application folder, and the
// queue earlier versions left there) and in the journal: what a start loads back, and what is written.

#include "core/models/json_readers.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/satellite_client_peer.h"
#include "support_client.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velta;
using velta::testing::FakePlatform;

namespace bj = boost::json;
using velta::testing::keysOf;

namespace {

// The queue is stored under this one preferences key as the text of a JSON array. Tests put text
// there before a client starts and afterwards count the writes and removals made on it.
const QString kKey = QString::fromLatin1(kOfflineOutboxKey);
// Both kinds of client get this fixed clock. Its 250 ms reappear in recordIsRebuilt, where a
// record stored without a time is given 2024-03-14T12:30:05.250.
const QDateTime kNow = QDateTime(QDate(2024, 3, 14), QTime(12, 30, 5, 250));

// Gives one stored record as JSON text, with the key both at the top level and inside the body.
// The arguments are pasted in unescaped, so they must not contain quotes, and extra has to begin
// with its own comma.
QString record(const QString& key, const QString& path = QStringLiteral("/api/kds/orders/1/bump"),
               const QString& extra = QString()) {
    // The three-argument arg() fills the placeholders in one pass. With chained calls a path such
    // as "x%2Cy" would bring in a new %2, and the next call would put extra into the path.
    return QStringLiteral(
               R"({"idempotency_key":"%1","path":"%2","body":{"order_id":"1","idempotency_key":"%1"}%3})")
        .arg(key, path, extra);
}

// Without an application folder the queue stays in the preferences.
std::unique_ptr<VeltaSatelliteClient> makeClient(const FakePlatform& fake) {
    // Folders are reset on a copy, so the fake keeps its own and can still serve a journal client.
    // The preferences store is shared, which lets a test read there what the client wrote.
    PlatformServices services = fake.services;
    services.folders.reset();
    return std::make_unique<VeltaSatelliteClient>(services, VeltaSatelliteClient::Timings{},
                                                  [] { return kNow; });
}

// The folders stay in place here, so the queue goes to the journal file, and a queue still found
// in the preferences is moved there by init().
std::unique_ptr<VeltaSatelliteClient> makeJournalClient(const FakePlatform& fake) {
    return std::make_unique<VeltaSatelliteClient>(fake.services, VeltaSatelliteClient::Timings{},
                                                  [] { return kNow; });
}

QString journalPath(const FakePlatform& fake) {
    return fake.folders->applicationSupportDir() + QLatin1Char('/') +
           QString::fromLatin1(kOfflineOutboxJournalName);
}

// A journal that does not exist gives an empty list, the same as one without entries. A test that
// cares about the difference has to ask QFile::exists.
QByteArrayList journalLines(const FakePlatform& fake) {
    QFile file(journalPath(fake));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArrayList lines = file.readAll().split('\n');
    // Splitting text that ends in a newline leaves an empty last piece. Without this the list
    // would count one entry too many.
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

class TstOfflineOutboxStore : public QObject {
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void loadKeepsFirstFullQueue();
    void recordIsRebuilt();
    void unusableStoredValueLeavesOutboxAlone_data();
    void unusableStoredValueLeavesOutboxAlone();
    void persistWritesListOrRemovesKey();
    void persistAndLoadFailuresAreLogged();
    void outboxSurvivesRestartOnDisk();
    void earlierQueueMovesIntoTheJournal();
    void journalReplaysAddsAndRemovesAfterRestart();
    void journalIsCompactedAsTheQueueDrains();
};

// Each row pairs the stored text with the keys expected in the queue, in order.
void TstOfflineOutboxStore::load_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("in order") << "[" + record("a") + "," + record("b") + "]" << QStringList{"a", "b"};
    // The order tells which record stays: a, b, a loads as a, b. Dropping the earlier one instead
    // would give b, a.
    QTest::newRow("duplicate key keeps the first")
        << "[" + record("a", "/first") + "," + record("b") + "," + record("a", "/second") + "]"
        << QStringList{"a", "b"};
    // Entries that are not objects are passed over one by one, so four of them in front do not
    // cost the usable record behind them.
    QTest::newRow("not an object") << "[1, \"x\", null, [], " + record("a") + "]" << QStringList{"a"};
    // A record without a key is of no use to the queue: removal goes by the key, and the master
    // register needs it to apply a write once.
    QTest::newRow("empty key") << "[" + record("") + "," + record("b") + "]" << QStringList{"b"};
    QTest::newRow("missing key") << R"([{"path":"/p","body":{}},)" + record("b") + "]" << QStringList{"b"};
    QTest::newRow("empty path") << "[" + record("a", "") + "]" << QStringList{};
    // Neither an array nor the text "{}" counts as a body; text that happens to hold JSON is not
    // parsed a second time.
    QTest::newRow("body not an object")
        << R"([{"idempotency_key":"a","path":"/p","body":[1]},{"idempotency_key":"b","path":"/p","body":"{}"},)" +
               record("c") + "]"
        << QStringList{"c"};
    // An absent body is not read as an empty one. The next row shows that an explicit {} is
    // accepted.
    QTest::newRow("missing body") << R"([{"idempotency_key":"a","path":"/p"}])" << QStringList{};
    // Keys and paths are read in their text form, as the replay reads them.
    QTest::newRow("numeric key") << R"([{"idempotency_key":17,"path":"/p","body":{}}])" << QStringList{"17"};
    QTest::newRow("empty list") << "[]" << QStringList{};
}

void TstOfflineOutboxStore::load() {
    QFETCH(QString, stored);
    QFETCH(QStringList, keys);
    // The text has to be in the store before init() runs, because that is when the queue is
    // loaded.
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.preferences->values.insert(kKey, stored);
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    QCOMPARE(keysOf(client->offlineOutbox()), keys);
    // Loading never rewrites the stored queue.
    QCOMPARE(fake.preferences->writeCount(kKey), 0);
}

// With a capacity of N the store holds k0 to k(N+1). Loading keeps k0 to k(N-1) and counts the two
// left over, kN and k(N+1), as lost writes.
void TstOfflineOutboxStore::loadKeepsFirstFullQueue() {
    QStringList records;
    for (int i = 0; i < kOfflineOutboxCapacity + 2; ++i) {
        records.append(record(QStringLiteral("k%1").arg(i)));
    }
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.preferences->values.insert(kKey, "[" + records.join(',') + "]");
    auto client = makeClient(fake);
    // The capture starts before init(), since the message about the full queue is logged during
    // the load.
    testing::LogCapture log;
    QCoro::waitFor(client->init());
    QCOMPARE(client->offlineOutbox().size(), kOfflineOutboxCapacity);
    QCOMPARE(client->offlineOutbox().first().idempotencyKey, QStringLiteral("k0"));
    QCOMPARE(client->offlineOutbox().last().idempotencyKey,
             QStringLiteral("k%1").arg(kOfflineOutboxCapacity - 1));
    // What does not fit is named, not dropped silently.
    QCOMPARE(client->lostWriteCount(), 2);
    QVERIFY(log.contains(QStringLiteral("Offline outbox full: write k%1 to").arg(kOfflineOutboxCapacity)));
}

// Three records cover the ways a time can be stored: as text, not at all, and as a number.
void TstOfflineOutboxStore::recordIsRebuilt() {
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.preferences->values.insert(
        kKey, QStringLiteral("[") +
                  record("a", "/api/kds/orders/1/bump", R"(,"created_at":"2024-03-01T08:00:00","x":1)") +
                  "," + record("b", "/api/kds/orders/2/recall") + "," +
                  record("c", "/p", R"(,"created_at":12)") + "]");
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    const QList<OfflineOutboxRecord>& outbox = client->offlineOutbox();
    QCOMPARE(outbox.size(), 3);
    QCOMPARE(outbox[0].path, QStringLiteral("/api/kds/orders/1/bump"));
    QCOMPARE(outbox[0].createdAt, QStringLiteral("2024-03-01T08:00:00"));
    // Comparing serialized text also fixes the order of the members, which a boost::json object
    // keeps as they were inserted.
    QCOMPARE(QString::fromStdString(bj::serialize(outbox[0].body)),
             QStringLiteral(R"({"order_id":"1","idempotency_key":"a"})"));
    // Unknown keys are dropped; a missing time becomes the load time (local, no zone).
    QCOMPARE(
        QString::fromStdString(bj::serialize(outbox[0].toMap())),
        QStringLiteral(
            R"({"idempotency_key":"a","path":"/api/kds/orders/1/bump","body":{"order_id":"1","idempotency_key":"a"},"created_at":"2024-03-01T08:00:00"})"));
    QCOMPARE(outbox[1].createdAt, QStringLiteral("2024-03-14T12:30:05.250"));
    // A number counts as a time that is present: it is taken over as the text "12" and not
    // replaced by the load time.
    QCOMPARE(outbox[2].createdAt, QStringLiteral("12"));
}

void TstOfflineOutboxStore::unusableStoredValueLeavesOutboxAlone_data() {
    QTest::addColumn<QVariant>("stored"); // invalid = key absent
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("absent") << QVariant() << QStringList{};
    // Blank text is treated like an absent key and logs nothing, unlike text that fails to parse.
    QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << QStringList{};
    // A damaged store is worth a line: the writes it held are gone for this run.
    QTest::newRow("not JSON") << QVariant(QStringLiteral("[{"))
                              << QStringList{QStringLiteral("[VeltaSatelliteClient] Failed loading offline "
                                                            "outbox: the stored outbox is not valid JSON")};
    // This is valid JSON but not a list, so it yields no records and no log line.
    QTest::newRow("an object") << QVariant(QStringLiteral(R"({"idempotency_key":"a"})")) << QStringList{};
}

// A record is already queued in memory when the load runs. A stored value that cannot be used must
// neither clear that record nor add to it.
void TstOfflineOutboxStore::unusableStoredValueLeavesOutboxAlone() {
    QFETCH(QVariant, stored);
    QFETCH(QStringList, logged);
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeClient(fake);
    // The peer reaches into the client: it hands out the queue for direct changes and runs the
    // load and persist steps one at a time.
    VeltaSatelliteClientTestPeer peer(*client);
    OfflineOutboxRecord queued;
    queued.idempotencyKey = QStringLiteral("in-memory");
    queued.path = QStringLiteral("/p");
    peer.offlineOutbox().append(queued);
    // An invalid QVariant means the key is not inserted at all, which is a different case from
    // storing an empty value.
    if (stored.isValid()) {
        fake.preferences->values.insert(kKey, stored);
    }
    testing::LogCapture log;
    // The load is called without the rest of init(), so the exact comparison of log lines below
    // sees this step alone.
    QCoro::waitFor(peer.loadOfflineOutbox());
    QCOMPARE(keysOf(client->offlineOutbox()), QStringList{"in-memory"});
    QCOMPARE(log.lines(), logged);
}

void TstOfflineOutboxStore::persistWritesListOrRemovesKey() {
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.preferences->values.insert(kKey, QStringLiteral("[") + record("a") + "," + record("b") + "]");
    auto client = makeClient(fake);
    QCoro::waitFor(client->init());
    VeltaSatelliteClientTestPeer peer(*client);

    // Changing the list through the peer touches memory alone; the store still holds both records
    // until the persist call.
    peer.offlineOutbox().removeFirst();
    QCoro::waitFor(peer.persistOfflineOutbox());
    const std::optional<bj::value> written = json_readers::parseJson(*fake.preferences->storedText(kKey));
    QVERIFY(written.has_value() && written->is_array());
    QCOMPARE(written->as_array().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(bj::serialize(written->as_array()[0])),
             QString::fromStdString(bj::serialize(client->offlineOutbox().first().toMap())));

    // An empty queue is persisted by removing the key, not by writing "[]". The count of 1 also
    // shows that the earlier persist, with one record left, removed nothing.
    peer.offlineOutbox().clear();
    QCoro::waitFor(peer.persistOfflineOutbox());
    QVERIFY(!fake.preferences->contains(kKey));
    QCOMPARE(fake.preferences->removeCount(kKey), 1);
}

void TstOfflineOutboxStore::persistAndLoadFailuresAreLogged() {
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.preferences->values.insert(kKey, QStringLiteral("[") + record("a") + "]");
    auto client = makeClient(fake);
    VeltaSatelliteClientTestPeer peer(*client);
    // The key is made to fail after the record was put in, so there is something to load and the
    // failure comes from the store itself.
    fake.preferences->failingKeys.insert(kKey);

    testing::LogCapture log;
    QCoro::waitFor(peer.loadOfflineOutbox());
    // The failed load left the queue empty, so persisting means removing the key, and that fails
    // as well. Both failures end as a log line and do not reach the caller as an exception.
    QCoro::waitFor(peer.persistOfflineOutbox());
    QCOMPARE(
        log.lines(),
        (QStringList{
            QStringLiteral(
                "[VeltaSatelliteClient] Failed loading offline outbox: preferences store unavailable"),
            QStringLiteral(
                "[VeltaSatelliteClient] Failed persisting offline outbox: preferences store unavailable")}));
    QVERIFY(client->offlineOutbox().isEmpty());
}

// The queue written by one run is what the next run finds, through the real ini file.
void TstOfflineOutboxStore::outboxSurvivesRestartOnDisk() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    FakePlatform fake = testing::makeFakePlatformServices();
    // The real store replaces the fake one in the services that makeClient copies, so the client
    // reads and writes prefs.ini.
    fake.services.preferences = createIniPreferencesStore(path);
    fake.services.preferences->setString(
        kKey, QStringLiteral("[") +
                  record("a", "/api/kds/orders/1/bump", R"(,"created_at":"2024-03-01T08:00:00")") + "," +
                  record("b", "/api/kds/orders/2/items/x%2Cy/toggle", R"(,"created_at":"t")") + "]");
    QList<OfflineOutboxRecord> before;
    {
        auto client = makeClient(fake);
        QCoro::waitFor(client->init());
        // This has to be a copy, as the client and its list are gone at the end of the block.
        before = client->offlineOutbox();
        QCoro::waitFor(VeltaSatelliteClientTestPeer(*client).persistOfflineOutbox());
        client->dispose();
    }
    QCOMPARE(before.size(), 2);
    // The store is released before the file is copied, because QSettings may hold changes back and
    // writes them at the latest when it is destroyed.
    fake.services.preferences.reset();

    // A path this process never opened: QSettings would otherwise answer from its cache.
    const QString copy = dir.filePath(QStringLiteral("prefs-after-restart.ini"));
    QVERIFY(QFile::copy(path, copy));
    fake.services.preferences = createIniPreferencesStore(copy);
    auto restarted = makeClient(fake);
    QCoro::waitFor(restarted->init());
    QCOMPARE(restarted->offlineOutbox().size(), 2);
    // Whole records are compared, so the times and the percent sign in the second path must
    // survive the ini file too.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(bj::serialize(restarted->offlineOutbox()[i].toMap()), bj::serialize(before[i].toMap()));
    }
}

// A display updated from a version that kept the queue in the preferences keeps every write: the queue
// joins the journal, leaves the preferences, and the next start reads it from the journal.
void TstOfflineOutboxStore::earlierQueueMovesIntoTheJournal() {
    FakePlatform fake = testing::makeFakePlatformServices();
    fake.preferences->values.insert(kKey, QStringLiteral("[") + record("a") + "," + record("b") + "]");
    {
        auto client = makeJournalClient(fake);
        QCoro::waitFor(client->init());
        QCOMPARE(keysOf(client->offlineOutbox()), (QStringList{"a", "b"}));
    }
    // Had the key stayed, the next start would find the same writes in two places.
    QVERIFY(!fake.preferences->contains(kKey));
    QCOMPARE(journalLines(fake).size(), 2);

    // The preferences are empty by now, so these keys can only come from the journal.
    auto restarted = makeJournalClient(fake);
    QCoro::waitFor(restarted->init());
    QCOMPARE(keysOf(restarted->offlineOutbox()), (QStringList{"a", "b"}));
}

// Queued and delivered records as appended lines; a line cut short by a power cut is left out.
void TstOfflineOutboxStore::journalReplaysAddsAndRemovesAfterRestart() {
    FakePlatform fake = testing::makeFakePlatformServices();
    {
        auto client = makeJournalClient(fake);
        QCoro::waitFor(client->init());
        VeltaSatelliteClientTestPeer peer(*client);
        for (const char* key : {"a", "b", "c", "d"}) {
            QCoro::waitFor(peer.enqueueOfflineWrite(bj::object{{"order_id", key}}, QString::fromLatin1(key),
                                                    QStringLiteral("/api/kds/orders/%1/bump").arg(key)));
        }
        // A removal is appended as a line of its own. Four adds and one removal make the 5 lines
        // checked next.
        peer.removeOutboxRecord(QStringLiteral("b"));
        QCOMPARE(journalLines(fake).size(), 5); // one line each: nothing rewritten
    }
    QFile file(journalPath(fake));
    QVERIFY(file.open(QIODevice::Append));
    // The text stops inside a member name and has no newline, as when a write breaks off halfway.
    // The client that owned the file is already destroyed.
    file.write(R"({"add":{"idempotency_key":"e","pa)");
    file.close();

    testing::LogCapture log;
    auto restarted = makeJournalClient(fake);
    QCoro::waitFor(restarted->init());
    QCOMPARE(keysOf(restarted->offlineOutbox()), (QStringList{"a", "c", "d"}));
    QCOMPARE(restarted->offlineOutbox()[1].path, QStringLiteral("/api/kds/orders/c/bump"));
    QVERIFY(log.contains(QStringLiteral("Offline outbox journal: 1 unreadable line(s) left out")));
    // The start compacted the file to the live records.
    QCOMPARE(journalLines(fake).size(), 3);
}

// Draining 300 records must shrink the file along the way. Without compaction, 194 removals would
// leave 300 + 194 = 494 lines against a bound of 4 * 106 + 65 = 489, so the check in the loop
// would fail there.
void TstOfflineOutboxStore::journalIsCompactedAsTheQueueDrains() {
    FakePlatform fake = testing::makeFakePlatformServices();
    auto client = makeJournalClient(fake);
    QCoro::waitFor(client->init());
    VeltaSatelliteClientTestPeer peer(*client);
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        QCoro::waitFor(peer.enqueueOfflineWrite(bj::object{{"order_id", i}}, QStringLiteral("k%1").arg(i),
                                                QStringLiteral("/api/kds/orders/%1/bump").arg(i)));
    }
    for (int i = 0; i < count - 10; ++i) {
        peer.removeOutboxRecord(QStringLiteral("k%1").arg(i));
        // Never far more lines than records: the file does not grow without end during a long replay.
        QVERIFY(journalLines(fake).size() <= 4 * client->offlineOutbox().size() + 65);
    }
    QCOMPARE(client->offlineOutbox().size(), 10);
    for (int i = count - 10; i < count; ++i) {
        peer.removeOutboxRecord(QStringLiteral("k%1").arg(i));
    }
    // Removing the last record deletes the file. journalLines() could not show this, as it returns
    // an empty list for an empty file too.
    QVERIFY(!QFile::exists(journalPath(fake)));
}

QTEST_GUILESS_MAIN(TstOfflineOutboxStore)
#include "tst_offline_outbox_store.moc"
