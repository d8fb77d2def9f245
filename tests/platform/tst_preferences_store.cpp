/*
 * Checks how stored preferences are read as text, boolean or integer, and whether an ini-backed
 * store keeps its values across a restart. The typed readings run on an in-memory fake, so any
 * QVariant can be planted directly. The ini tests write through one store, let it go, copy the
 * file and read the copy through a second store, which shows what really reached the disk. Failed
 * writes are expected to surface as PlatformError.
 */
#include "platform/platform_error.h"
#include "platform/preferences_store.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velta;

class TstPreferencesStore : public QObject {
    Q_OBJECT

private slots:
    void typedReadings_data();
    void typedReadings();
    void iniValuesSurviveRestart();
    void removedKeyStaysRemovedAfterRestart();
    void unwritableFileThrows();

private:
    // Re-opens what `path` holds on disk under a path this process never opened: QSettings caches
    // files per path within a process, which would hide what a restart really reads back.
    static std::shared_ptr<PreferencesStore> reopenFromDisk(const QString& path, const QString& copyName);
    // One folder serves the whole test class, so each test uses file names of its own.
    QTemporaryDir _dir;
};

// The copy lies beside the original under a new name. An older copy is removed first because
// QFile::copy does not overwrite; nullptr means that the copy failed, for example because the
// source was never written.
std::shared_ptr<PreferencesStore> TstPreferencesStore::reopenFromDisk(const QString& path,
                                                                      const QString& copyName) {
    const QString copy = QFileInfo(path).dir().filePath(copyName);
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        return nullptr;
    }
    return createIniPreferencesStore(copy);
}

// Each row gives one stored value and what the three getters should make of it; an invalid variant
// stands for an empty optional.
void TstPreferencesStore::typedReadings_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("asString"); // invalid QVariant = none
    QTest::addColumn<QVariant>("asBool");
    QTest::addColumn<QVariant>("asInt");

    const QVariant none;
    // A stored boolean has a text form but does not count as the integer 1.
    QTest::newRow("bool true") << QVariant(true) << QVariant(QStringLiteral("true")) << QVariant(true)
                               << none;
    QTest::newRow("text true, any case")
        << QVariant(QStringLiteral("TRUE")) << QVariant(QStringLiteral("TRUE")) << QVariant(true) << none;
    QTest::newRow("text false") << QVariant(QStringLiteral("false")) << QVariant(QStringLiteral("false"))
                                << QVariant(false) << none;
    // The texts 1 and 0 are the overlap: they read both as boolean and as integer, while 8090
    // below is an integer only.
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << QVariant(QStringLiteral("1"))
                            << QVariant(true) << QVariant(qint64(1));
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << QVariant(QStringLiteral("0"))
                            << QVariant(false) << QVariant(qint64(0));
    QTest::newRow("text yes is no boolean")
        << QVariant(QStringLiteral("yes")) << QVariant(QStringLiteral("yes")) << none << none;
    QTest::newRow("integer") << QVariant(qint64(8090)) << QVariant(QStringLiteral("8090")) << none
                             << QVariant(qint64(8090));
    QTest::newRow("integer text after restart")
        << QVariant(QStringLiteral("8090")) << QVariant(QStringLiteral("8090")) << none
        << QVariant(qint64(8090));
    // Blanks are ignored when reading the number but kept in the text.
    QTest::newRow("integer text with blanks")
        << QVariant(QStringLiteral(" 9000 ")) << QVariant(QStringLiteral(" 9000 ")) << none
        << QVariant(qint64(9000));
    QTest::newRow("negative integer text")
        << QVariant(QStringLiteral("-3")) << QVariant(QStringLiteral("-3")) << none << QVariant(qint64(-3));
    QTest::newRow("not a number") << QVariant(QStringLiteral("80a")) << QVariant(QStringLiteral("80a"))
                                  << none << none;
    QTest::newRow("real is no integer") << QVariant(12.5) << QVariant(QStringLiteral("12.5")) << none << none;
    // An empty text is still a present value: getString returns an empty string here, unlike the
    // empty optional for a missing key.
    QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString()) << none << none;
    // QSettings turns an unquoted comma in an ini value into a list, so a line edited by hand can
    // arrive in this form; the text reading joins the parts with a comma again.
    QTest::newRow("hand-edited list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                                      << QVariant(QStringLiteral("a,b")) << none << none;
}

void TstPreferencesStore::typedReadings() {
    QFETCH(QVariant, stored);
    QFETCH(QVariant, asString);
    QFETCH(QVariant, asBool);
    QFETCH(QVariant, asInt);

    testing::FakePreferencesStore store;
    // The value goes into the map directly and not through a setter, so its QVariant type is
    // exactly the one in the row.
    store.values.insert(QStringLiteral("k"), stored);

    const std::optional<QString> s = store.getString(QStringLiteral("k"));
    // Presence is compared first. A failing QCOMPARE leaves the function, so the dereference below
    // runs only when a value was expected as well.
    QCOMPARE(s.has_value(), asString.isValid());
    if (s) {
        QCOMPARE(*s, asString.toString());
    }
    const std::optional<bool> b = store.getBool(QStringLiteral("k"));
    QCOMPARE(b.has_value(), asBool.isValid());
    if (b) {
        QCOMPARE(*b, asBool.toBool());
    }
    const std::optional<qint64> i = store.getInt(QStringLiteral("k"));
    QCOMPARE(i.has_value(), asInt.isValid());
    if (i) {
        QCOMPARE(*i, asInt.toLongLong());
    }
    QVERIFY(!store.getString(QStringLiteral("missing")).has_value());
}

void TstPreferencesStore::iniValuesSurviveRestart() {
    QVERIFY(_dir.isValid());
    const QString path = _dir.filePath(QStringLiteral("restart.ini"));
    // Texts an ini file mangles when written naively: JSON with commas and quotes, leading and
    // trailing blanks, a leading "@", accents, a line break.
    const QString outbox = QStringLiteral(
        R"([{"idempotency_key":"k1","path":"/api/kds/orders/7/bump","body":{"a":1,"b":[2,3]}}])");
    const QString spaced = QStringLiteral("  Cuisine chaude  ");
    // QSettings marks its own encoded values with a leading "@", so this text comes back unchanged
    // only if it is escaped on writing.
    const QString marker = QStringLiteral("@Variant(x)");
    // A semicolon can start a comment in an ini file and a raw line break would end the entry, so
    // both need quoting or escaping.
    const QString accents = QStringLiteral("Écran « cuisine »; #1\nsuite");
    {
        // The inner block ends the store's life before the file is copied, so no pending write can
        // be missed.
        auto store = createIniPreferencesStore(path);
        store->setString(QStringLiteral("velta_satellite_outbox_v1"), outbox);
        store->setString(QStringLiteral("spaced"), spaced);
        store->setString(QStringLiteral("marker"), marker);
        store->setString(QStringLiteral("accents"), accents);
        store->setInt(QStringLiteral("velta_mesh_kds_master_port"), 8090);
        store->setBool(QStringLiteral("velta_kds_light_mode"), true);
    }

    // The type check further down confirms the detour over the disk: the port was stored as an
    // integer, and only a real read of the file turns it into text.
    auto restarted = reopenFromDisk(path, QStringLiteral("restart-copy.ini"));
    QVERIFY(restarted);
    QCOMPARE(restarted->getString(QStringLiteral("velta_satellite_outbox_v1")),
             std::optional<QString>(outbox));
    QCOMPARE(restarted->getString(QStringLiteral("spaced")), std::optional<QString>(spaced));
    QCOMPARE(restarted->getString(QStringLiteral("marker")), std::optional<QString>(marker));
    QCOMPARE(restarted->getString(QStringLiteral("accents")), std::optional<QString>(accents));
    // After a restart the ini file gives back text; the typed getters still read the values.
    QCOMPARE(restarted->value(QStringLiteral("velta_mesh_kds_master_port"))->typeId(), QMetaType::QString);
    QCOMPARE(restarted->getInt(QStringLiteral("velta_mesh_kds_master_port")), std::optional<qint64>(8090));
    QCOMPARE(restarted->getBool(QStringLiteral("velta_kds_light_mode")), std::optional<bool>(true));
}

// Two keys are written and one is removed. The remaining one shows that the removal hit its target
// alone and that the file was read at all; an empty file would satisfy the first check by itself.
void TstPreferencesStore::removedKeyStaysRemovedAfterRestart() {
    QVERIFY(_dir.isValid());
    const QString path = _dir.filePath(QStringLiteral("remove.ini"));
    {
        auto store = createIniPreferencesStore(path);
        store->setString(QStringLiteral("velta_mesh_kds_station_filter"), QStringLiteral("grill"));
        store->setString(QStringLiteral("velta_mesh_kds_device_id"), QStringLiteral("id-1"));
        store->remove(QStringLiteral("velta_mesh_kds_station_filter"));
    }
    auto restarted = reopenFromDisk(path, QStringLiteral("remove-copy.ini"));
    QVERIFY(restarted);
    QVERIFY(!restarted->value(QStringLiteral("velta_mesh_kds_station_filter")).has_value());
    QCOMPARE(restarted->getString(QStringLiteral("velta_mesh_kds_device_id")),
             std::optional<QString>("id-1"));
}

void TstPreferencesStore::unwritableFileThrows() {
    QVERIFY(_dir.isValid());
    // A folder that is a file: the ini file cannot be created, whoever runs the test.
    const QString blocker = _dir.filePath(QStringLiteral("not-a-folder"));
    // Opening for writing creates an empty file, which then stands where the ini path needs a
    // folder.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Creating the store lies outside the exception checks: the error is expected from the first
    // write and not from the factory.
    auto store = createIniPreferencesStore(blocker + QStringLiteral("/prefs.ini"));
    QVERIFY_THROWS_EXCEPTION(PlatformError, store->setString(QStringLiteral("k"), QStringLiteral("v")));
    // A removal has to reach the disk as well, so it reports the same error and does not pass
    // quietly.
    QVERIFY_THROWS_EXCEPTION(PlatformError, store->remove(QStringLiteral("k")));
}

QTEST_GUILESS_MAIN(TstPreferencesStore)
#include "tst_preferences_store.moc"
