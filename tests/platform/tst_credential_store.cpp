// The credential store as it runs on a kitchen PC without a keyring (the tests run without a D-Bus
// session): secrets land in the user-only fallback file.

#include "platform/credential_store.h"
#include "platform/platform_error.h"
#include "support/log_capture.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velta;

namespace {

// The same key is spelled out inside the JSON rows of unreadableContentCountsAsEmpty_data(); if
// they drift apart, those rows test a missing key instead of a damaged value.
const QString kKey = QStringLiteral("velta_mesh_kds_lease_token");
const QString kToken = QStringLiteral("eyJkZXZpY2VfaWQiOiJzZWNyZXQtdG9rZW4tdGV4dCJ9");

// QCoro::waitFor never returns when the awaited task throws: catch inside a coroutine of our own.
QCoro::Task<bool> throwsPlatformError(QCoro::Task<void> task) {
    // The exception is rethrown by co_await inside this coroutine, where it becomes a plain bool
    // that waitFor can return. Other exception types are not turned into a result.
    try {
        co_await std::move(task);
    } catch (const PlatformError&) {
        co_return true;
    }
    co_return false;
}

// Uses lstat so that a symbolic link is judged itself and not its target. The mask keeps the
// permission and special bits and drops the file type; a missing file gives 0, which cannot equal
// the expected 0600.
mode_t fileMode(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

// A missing file and an empty one both give an empty array, so callers can search the result
// without an existence check.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders, then sets the mode with chmod after writing, so it is exact whatever
// the umask. A failing QVERIFY here leaves only this helper, though the test is still marked as
// failed.
void writeRaw(const QString& path, const QByteArray& bytes, mode_t mode) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

class TstCredentialStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. Replacing _dir deletes the
    // previous temporary folder, so no file carries over from one case to the next.
    void init();
    void secretGoesToUserOnlyFile();
    void fallbackIsLoggedOnceWithoutTheSecret();
    void unreadableContentCountsAsEmpty_data();
    void unreadableContentCountsAsEmpty();
    void replacedFileLosesWiderMode();
    void removeDropsKeyThenFile();
    void plantedLinkIsNotFollowed();
    void unwritableFolderThrows();

private:
    QString filePath() const { return QDir(_folder).filePath(QStringLiteral("velta_kds-credentials.json")); }
    // Every call builds a new store on the same folder, which lets a test imitate the next program
    // start.
    std::shared_ptr<CredentialStore> store() const {
        return createKeychainCredentialStore(QStringLiteral("velta_kds"), _folder);
    }
    // The tests only make sense where no keyring answers.
    bool usedFallback() const { return QFile::exists(filePath()); }

    std::unique_ptr<QTemporaryDir> _dir;
    QString _folder;
};

void TstCredentialStore::init() {
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    _folder = _dir->filePath(QStringLiteral("config/Velta/velta_kds")); // not created yet
}

void TstCredentialStore::secretGoesToUserOnlyFile() {
    // With a umask of 0 nothing is masked out, so a file created with the usual 0666 would stay
    // that wide; 0600 can then come only from the store. The umask belongs to the whole process
    // and is put back right after the write.
    const mode_t previous = ::umask(0); // a permissive umask must not widen the file
    auto credentials = store();
    QCoro::waitFor(credentials->writeSecret(kKey, kToken));
    ::umask(previous);
    // Whether a keyring answered shows only after a write: without the file, the secret went
    // elsewhere and the checks below have no object.
    if (!usedFallback()) {
        QSKIP("a keyring answered on this machine");
    }
    QCOMPARE(fileMode(filePath()), mode_t(0600));
    QCOMPARE(QCoro::waitFor(credentials->readSecret(kKey)), std::optional<QString>(kToken));
    // A fresh store (next start) reads it back from the file.
    QCOMPARE(QCoro::waitFor(store()->readSecret(kKey)), std::optional<QString>(kToken));
    QVERIFY(!QCoro::waitFor(store()->readSecret(QStringLiteral("other"))).has_value());
    // No temporary file may remain after a successful write.
    QVERIFY(!QFile::exists(filePath() + QStringLiteral(".tmp")));
}

void TstCredentialStore::fallbackIsLoggedOnceWithoutTheSecret() {
    // The capture starts before the store is created, so lines logged during creation are counted
    // as well.
    testing::LogCapture log;
    auto credentials = store();
    QCoro::waitFor(credentials->writeSecret(kKey, kToken));
    QCoro::waitFor(credentials->readSecret(kKey));
    // Three operations must still give a single line. The second secret begins with the first, so
    // the one search for kToken below would find either of them in the log.
    QCoro::waitFor(credentials->writeSecret(kKey, kToken + QStringLiteral("2")));
    if (!usedFallback()) {
        QSKIP("a keyring answered on this machine");
    }
    const QStringList lines = log.linesStartingWith(QStringLiteral("[VeltaCredentialStore] "));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(filePath()));
    QVERIFY(!log.contains(kToken));
}

// Each row is damaged in a different way: no content, no JSON, the wrong top-level type, the wrong
// value type, a truncated text and bytes that are not valid UTF-8.
void TstCredentialStore::unreadableContentCountsAsEmpty_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("lease=abc");
    // The key name occurs here as a list element, so finding the name somewhere in the file is not
    // enough.
    QTest::newRow("a list") << QByteArray(R"(["velta_mesh_kds_lease_token"])");
    QTest::newRow("not a text") << QByteArray(R"({"velta_mesh_kds_lease_token": 42})");
    QTest::newRow("cut short") << QByteArray(R"({"velta_mesh_kds_lease_token": "abc)");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"velta_mesh_kds_lease_token\": \"\xff\xfe\"}");
}

void TstCredentialStore::unreadableContentCountsAsEmpty() {
    QFETCH(QByteArray, content);
    writeRaw(filePath(), content, 0600);
    auto credentials = store();
    // Damaged content reads as "no secret" and must not raise an error.
    QVERIFY(!QCoro::waitFor(credentials->readSecret(kKey)).has_value());
    // Writing replaces the damaged content with a readable file.
    QCoro::waitFor(credentials->writeSecret(kKey, kToken));
    // usedFallback() cannot tell here, because the test itself created the file. Unchanged bytes
    // mean that the write went to a keyring.
    if (readAll(filePath()) == content) {
        QSKIP("a keyring answered on this machine");
    }
    QCOMPARE(QCoro::waitFor(store()->readSecret(kKey)), std::optional<QString>(kToken));
}

void TstCredentialStore::replacedFileLosesWiderMode() {
    // Starts from a valid file with a wider mode and a foreign entry: the write must narrow the
    // mode to 0600 and keep the entry.
    writeRaw(filePath(), QByteArray(R"({"other":"x"})"), 0644);
    auto credentials = store();
    QCoro::waitFor(credentials->writeSecret(kKey, kToken));
    if (!readAll(filePath()).contains(kToken.toUtf8())) {
        QSKIP("a keyring answered on this machine");
    }
    QCOMPARE(fileMode(filePath()), mode_t(0600));
    // Other entries are kept.
    QCOMPARE(QCoro::waitFor(credentials->readSecret(QStringLiteral("other"))), std::optional<QString>("x"));
}

// Removal has two stages: while another key remains, the file is rewritten without the removed
// one; when the last key goes, the file goes too.
void TstCredentialStore::removeDropsKeyThenFile() {
    auto credentials = store();
    QCoro::waitFor(credentials->writeSecret(kKey, kToken));
    QCoro::waitFor(credentials->writeSecret(QStringLiteral("other"), QStringLiteral("x")));
    if (!usedFallback()) {
        QSKIP("a keyring answered on this machine");
    }
    QCoro::waitFor(credentials->removeSecret(kKey));
    QVERIFY(!QCoro::waitFor(credentials->readSecret(kKey)).has_value());
    QVERIFY(!readAll(filePath()).contains(kToken.toUtf8()));
    QCOMPARE(QCoro::waitFor(credentials->readSecret(QStringLiteral("other"))), std::optional<QString>("x"));

    QCoro::waitFor(credentials->removeSecret(QStringLiteral("other")));
    QVERIFY(!QFile::exists(filePath()));
    // Removing what is not there is no error.
    QCoro::waitFor(credentials->removeSecret(kKey));
}

void TstCredentialStore::plantedLinkIsNotFollowed() {
    // Someone who can write the folder plants the temporary name as a link to a file of theirs.
    QVERIFY(QDir().mkpath(_folder));
    const QString victim = _dir->filePath(QStringLiteral("victim.txt"));
    writeRaw(victim, QByteArray("untouched"), 0644);
    QVERIFY(QFile::link(victim, filePath() + QStringLiteral(".tmp")));

    QCoro::waitFor(store()->writeSecret(kKey, kToken));
    if (!usedFallback()) {
        QSKIP("a keyring answered on this machine");
    }
    // Three outcomes are ruled out: writing through the link into the victim, moving the link
    // itself to the final name, and ending with a file of another mode. fileMode() does not follow
    // links, so the mode is that of the final entry itself.
    QCOMPARE(readAll(victim), QByteArray("untouched"));
    QVERIFY(!QFileInfo(filePath()).isSymLink());
    QCOMPARE(fileMode(filePath()), mode_t(0600));
}

void TstCredentialStore::unwritableFolderThrows() {
    // The folder's place is taken by a file: nothing can be created there, even by root.
    writeRaw(_folder, QByteArray("x"), 0644);
    auto credentials = store();
    // The task is handed over unawaited, so the error surfaces inside the helper and not in
    // waitFor.
    QVERIFY(QCoro::waitFor(throwsPlatformError(credentials->writeSecret(kKey, kToken))));
}

QTEST_GUILESS_MAIN(TstCredentialStore)
#include "tst_credential_store.moc"
