// Self-replacement on Linux, for real: a verified archive is installed over a temporary application
// folder while a dummy program of that folder runs, by the shell script the updater writes and starts;
// the program is then started again. Also what restartToUpdate refuses to do.

#include "updater_test_support.h"

#include "updater/update_scripts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using velta::VeltaDesktopUpdater;
using velta::testing::FakePlatform;
using velta::testing::makeUpdater;
using velta::testing::ScriptedHttpServer;
using velta::testing::ScriptedReply;
using velta::testing::waitReady;

namespace {

// Creates the parent folders as well, and reports a failed open or a short write as false so that
// callers can stop with QVERIFY.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return false;
    }
    // Closing flushes the buffered bytes before the file is made executable for its owner.
    file.close();
    if (executable) {
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    return true;
}

// A missing file reads as empty. This lets the tests poll the marker file before any program has
// written to it.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program that notes each start (version, pid, working folder) in the marker file; the old one then
// keeps running like the display would.
QByteArray dummyProgram(const QString& version, const QString& marker, bool keepRunning) {
    // The shell fills in $$ (its pid) and $(pwd) when the program starts, so a line looks like
    // "2.1.5+88 1234 /tmp/x/folder". The marker path is quoted because it is pasted into shell
    // text.
    QByteArray text = "#!/bin/sh\necho \"" + version.toUtf8() + " $$ $(pwd)\" >> " +
                      velta::update_scripts::shellQuoted(marker).toUtf8() + "\n";
    if (keepRunning) {
        // exec puts sleep in the place of the shell under the same pid, so a signal sent to the
        // noted pid ends the program itself and leaves no child behind.
        text += "exec sleep 30\n";
    }
    return text;
}

// One line per start. The empty piece after the last newline is skipped, so the size of the list
// is the number of starts.
QStringList markerLines(const QString& marker) {
    return QString::fromUtf8(readFile(marker)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One updater with its fake platform and a temporary root that holds the application folder and
// the marker file. The updater is declared last and is therefore destroyed before the fakes and
// folders it works with.
struct Fixture {
    FakePlatform fake = velta::testing::makeFakePlatformServices();
    QTemporaryDir root;
    QString appDir;
    QString marker;
    std::unique_ptr<VeltaDesktopUpdater> updater;

    explicit Fixture(const QString& manifestUrl) {
        // A folder name that needs quoting in a shell script.
        appDir = QDir(root.path()).filePath(QStringLiteral("Velta d'été kds"));
        marker = QDir(root.path()).filePath(QStringLiteral("starts.log"));
        // The updater takes this as the path of its own program, and so as the program to replace
        // and start again. The file does not exist until a test writes it.
        fake.processes->executable = QDir(appDir).filePath(QStringLiteral("velta_kds"));
        updater = makeUpdater(fake, manifestUrl);
    }
    ~Fixture() { updater->dispose(); }

    // Runs the two steps a restart depends on, in order: find the offered version, then download
    // it. A task that does not become ready in time gives false, so a stuck request cannot hang
    // the test in waitFor.
    bool checkAndDownload() {
        auto check = updater->checkForUpdates();
        if (!waitReady(check) || !QCoro::waitFor(std::move(check)).has_value()) {
            return false;
        }
        auto download = updater->downloadUpdate();
        return waitReady(download) && QCoro::waitFor(std::move(download));
    }
    // An empty result means the task never finished within the limit. Tests compare with
    // optional(false), so a hang is not mistaken for a refusal.
    std::optional<bool> restart() {
        auto task = updater->restartToUpdate();
        if (!waitReady(task, 5000)) {
            return std::nullopt;
        }
        return QCoro::waitFor(std::move(task));
    }
    // Folders matching the staging pattern that are still in the temporary directory; a finished
    // run should leave none.
    QStringList stagingFolders() const {
        return QDir(fake.folders->temporaryDir())
            .entryList({QStringLiteral("velta_suite_stage_*")}, QDir::Dirs);
    }
};

} // namespace

class TestLinuxSelfReplacement : public QObject {
    Q_OBJECT

    ScriptedHttpServer _server;
    // Pids read from the marker file after a restart. Those programs were started by the script
    // and are no children of a QProcess here, so they have to be stopped by pid.
    QList<qint64> _strayPids;

    // Serves the bytes and a manifest for version 2.1.6, build 89, that points to them. The
    // checksum is taken from the same bytes, so any content passes verification, even "payload" or
    // text that is no archive. This is how the tests reach the steps after the download.
    void offerArchive(const QString& name, const QByteArray& archive) {
        _server.setReply(QStringLiteral("/files/") + name,
                         ScriptedReply{.contentType = "application/gzip", .body = archive});
        _server.setJson(QStringLiteral("/velta/pos/version.json"),
                        velta::testing::manifestFor(QStringLiteral("2.1.6"), 89,
                                                    _server.url(QStringLiteral("/files/") + name),
                                                    velta::testing::sha256Hex(archive)));
    }

    // The package as CPack lays it out (the program and data/app.so at the root), or inside one top folder.
    static std::optional<QByteArray> buildArchive(const QString& marker, bool topFolder) {
        // The work folder disappears on return, which is why the archive is handed back as bytes
        // and not as a path.
        QTemporaryDir work;
        const QString package = QDir(work.path()).filePath(QStringLiteral("velta_kds-2.1.6"));
        if (!writeFile(package + QStringLiteral("/velta_kds"),
                       dummyProgram(QStringLiteral("2.1.6+89"), marker, false), true) ||
            !writeFile(package + QStringLiteral("/data/app.so"), "module 2.1.6\n") ||
            !writeFile(package + QStringLiteral("/VERSION"), "2.1.6+89\n")) {
            return std::nullopt;
        }
        const QString archive = QDir(work.path()).filePath(QStringLiteral("package.tar.gz"));
        QProcess tar;
        if (topFolder) {
            // With -C on the parent folder the entries begin with velta_kds-2.1.6/. The other
            // branch changes into the package and packs ".", so the files sit at the root of the
            // archive.
            tar.start(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"),
                                              work.path(), QStringLiteral("velta_kds-2.1.6")});
        } else {
            tar.start(QStringLiteral("tar"),
                      {QStringLiteral("-czf"), archive, QStringLiteral("-C"), package, QStringLiteral(".")});
        }
        if (!tar.waitForFinished(10000) || tar.exitCode() != 0) {
            return std::nullopt;
        }
        return readFile(archive);
    }

private slots:
    // The server has to listen before the first Fixture, whose manifest address is built from the
    // server's URL.
    void initTestCase() { QVERIFY(_server.listen()); }

    void cleanupTestCase() {
        // A restarted old program keeps running like the display would: stop the ones this test started.
        for (const qint64 pid : std::as_const(_strayPids)) {
            ::kill(pid_t(pid), SIGTERM);
        }
    }

    void installsWhileTheOldProgramRunsAndStartsItAgain_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("files at the archive's root (CPack)") << "root";
        QTest::newRow("one top folder") << "top";
        QTest::newRow("not an archive: the old program comes back") << "broken";
    }
    // Plays the whole update with real processes: an old version runs, the new one is downloaded,
    // the script is started, the old program ends, and the marker file shows which version came
    // back. The broken layout takes the same path up to unpacking and must end with the old
    // version running again.
    void installsWhileTheOldProgramRunsAndStartsItAgain() {
        QFETCH(QString, layout);
        Fixture f(_server.url(QStringLiteral("/velta/pos/version.json")));
        QVERIFY(f.root.isValid());
        const bool broken = layout == QLatin1String("broken");

        // The installed version, running.
        QVERIFY(writeFile(f.appDir + QStringLiteral("/velta_kds"),
                          dummyProgram(QStringLiteral("2.1.5+88"), f.marker, true), true));
        QVERIFY(writeFile(f.appDir + QStringLiteral("/data/app.so"), "module 2.1.5\n"));
        QVERIFY(writeFile(f.appDir + QStringLiteral("/VERSION"), "2.1.5+88\n"));
        // A local file that the package does not contain. It must survive the update, so the
        // folder may not simply be swapped for the new one.
        QVERIFY(writeFile(f.appDir + QStringLiteral("/settings.local"), "poste=2\n"));
        QProcess running;
        running.setWorkingDirectory(f.appDir);
        running.start(f.appDir + QStringLiteral("/velta_kds"), {});
        QVERIFY(running.waitForStarted(5000));
        // Waits for the first start to be noted. The later checks compare against this count of
        // one.
        QTRY_COMPARE(markerLines(f.marker).size(), 1);

        const std::optional<QByteArray> archive = broken
                                                      ? std::optional<QByteArray>("this is not a tar archive")
                                                      : buildArchive(f.marker, layout == "top");
        QVERIFY(archive.has_value());
        offerArchive(QStringLiteral("velta_kds-2.1.6-b89-linux.tar.gz"), *archive);
        QVERIFY(f.checkAndDownload());
        // The path is kept now because the file itself is expected to be gone at the end.
        const QString download = f.updater->downloadedFilePath().value_or(QString());
        QVERIFY(QFileInfo::exists(download));

        // The program "ends" a little after the script started: the script must wait for it.
        f.fake.processes->pid = running.processId();
        f.fake.processes->startForReal = true;
        bool ended = false;
        f.fake.processes->onExit = [&](int) {
            // For these 800 ms the script is already started while the old program still runs, so
            // nothing may be copied or started yet. A failed comparison leaves just this lambda,
            // before ended is set, and the wait for ended then fails too. Using running as context
            // drops the timer if the process object is gone.
            QTimer::singleShot(800, &running, [&] {
                QCOMPARE(readFile(f.appDir + QStringLiteral("/data/app.so")), QByteArray("module 2.1.5\n"));
                QCOMPARE(markerLines(f.marker).size(), 1);
                running.terminate();
                ended = true;
            });
        };
        QCOMPARE(f.restart(), std::optional<bool>(true));
        QCOMPARE(f.fake.processes->exitCodes, QList<int>({0}));
        const QString tempDir = f.fake.folders->temporaryDir();
        const QString script = QDir(tempDir).filePath(QStringLiteral("velta_kds_linux_updater.sh"));
        // Exactly one process is started: the shell with the script as its sole argument, working
        // in the temporary folder and not in the folder being replaced.
        QCOMPARE(f.fake.processes->started.size(), 1);
        QCOMPARE(f.fake.processes->started[0].program, QStringLiteral("/bin/sh"));
        QCOMPARE(f.fake.processes->started[0].arguments, QStringList({script}));
        QCOMPARE(QDir(f.fake.processes->started[0].workingDirectory).absolutePath(),
                 QDir(tempDir).absolutePath());

        QTRY_VERIFY(ended);
        // Waiting with the event loop running also lets QProcess collect the ended child. Until
        // that happens a dead child remains as a zombie and its pid stays taken.
        QTRY_COMPARE_WITH_TIMEOUT(running.state(), QProcess::NotRunning, 5000);
        // The second line in the marker file is the restart. The long limit leaves room for the
        // script to notice the exit, unpack and copy.
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(f.marker).size(), 2, 25000);
        // "2.1.6+89 1234 /tmp/x/Velta d'été kds" splits into the version at 0, the pid at 1 and
        // the pieces of the folder from 2 on.
        const QStringList restarted = markerLines(f.marker).last().split(QLatin1Char(' '));
        _strayPids.append(restarted.value(1).toLongLong());
        // Started from its own folder (the name has spaces, so rejoin the rest).
        QCOMPARE(QStringList(restarted.mid(2)).join(QLatin1Char(' ')), f.appDir);

        const QString log = QString::fromUtf8(
            readFile(QDir(tempDir).filePath(QStringLiteral("velta_kds_linux_updater.log"))));
        if (broken) {
            QCOMPARE(restarted.value(0), QStringLiteral("2.1.5+88"));
            QCOMPARE(readFile(f.appDir + QStringLiteral("/data/app.so")), QByteArray("module 2.1.5\n"));
            QVERIFY2(log.contains(QStringLiteral("could not be unpacked")), qPrintable(log));
        } else {
            QCOMPARE(restarted.value(0), QStringLiteral("2.1.6+89"));
            QCOMPARE(readFile(f.appDir + QStringLiteral("/data/app.so")), QByteArray("module 2.1.6\n"));
            QCOMPARE(readFile(f.appDir + QStringLiteral("/VERSION")), QByteArray("2.1.6+89\n"));
            // The package lands in the folder itself, not in a subfolder of it.
            QVERIFY(!QFileInfo::exists(f.appDir + QStringLiteral("/velta_kds-2.1.6")));
            QVERIFY2(log.contains(QStringLiteral("copied the update")), qPrintable(log));
        }
        // From here on the checks hold for both outcomes: local files are kept, and the download
        // and the staging folder are removed even when unpacking failed.
        QCOMPARE(readFile(f.appDir + QStringLiteral("/settings.local")), QByteArray("poste=2\n"));
        QVERIFY(!QFileInfo::exists(download));
        QCOMPARE(f.stagingFolders(), QStringList());
    }

    // A program in its build folder (CMake's marker beside it) is never replaced: no script, no exit, and
    // every file of the folder stays as it was, even with a verified download at hand.
    void aBuildFolderProgramIsNeverReplaced() {
        Fixture f(_server.url(QStringLiteral("/velta/pos/version.json")));
        QVERIFY(f.root.isValid());
        const QMap<QString, QByteArray> files{
            {QStringLiteral("velta_kds"), dummyProgram(QStringLiteral("2.1.5+88"), f.marker, false)},
            {QStringLiteral("data/app.so"), "module 2.1.5\n"},
            {VeltaDesktopUpdater::developmentBuildMarker, "Development build\n"}};
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // Just the program gets the execute bit; the keys are paths relative to the
            // application folder.
            QVERIFY(writeFile(QDir(f.appDir).filePath(it.key()), it.value(), it.key() == "velta_kds"));
        }
        const auto archive = buildArchive(f.marker, false);
        QVERIFY(archive.has_value());
        offerArchive(QStringLiteral("velta_kds-2.1.6-b89-linux.tar.gz"), *archive);
        // The download has to succeed first, so that the refusal below can come from the build
        // marker and not from a missing file.
        QVERIFY(f.checkAndDownload());
        QVERIFY(f.updater->runsFromBuildFolder());
        // Starts are real here, so a script launched by mistake would actually change the files
        // compared below.
        f.fake.processes->startForReal = true;

        QCOMPARE(f.restart(), std::optional<bool>(false));
        QCOMPARE(f.updater->statusMessage(), std::optional(VeltaDesktopUpdater::developmentBuildMessage));
        QVERIFY(f.fake.processes->started.isEmpty());
        QTest::qWait(400); // past the exit delay an accepted restart would wait
        QVERIFY(f.fake.processes->exitCodes.isEmpty());
        // The pattern covers both the script and its log.
        QCOMPARE(QDir(f.fake.folders->temporaryDir())
                     .entryList({QStringLiteral("velta_kds_linux_updater*")}, QDir::Files),
                 QStringList());
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QCOMPARE(readFile(QDir(f.appDir).filePath(it.key())), it.value());
        }
        // data is a folder and so is not listed among the files. The two names left show that
        // nothing was added at the top level.
        QCOMPARE(QDir(f.appDir).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList({VeltaDesktopUpdater::developmentBuildMarker, QStringLiteral("velta_kds")}));
        // The dummy program writes this file whenever it starts, so its absence shows that it was
        // never launched.
        QVERIFY(!QFileInfo::exists(f.marker));
    }

    // No check has run, so there is nothing to install: the restart is refused before a script is
    // written to the temporary folder.
    void nothingHappensWithoutAVerifiedDownload() {
        Fixture f(_server.url(QStringLiteral("/velta/pos/version.json")));
        QCOMPARE(f.restart(), std::optional<bool>(false));
        QVERIFY(f.fake.processes->started.isEmpty());
        QVERIFY(f.fake.processes->exitCodes.isEmpty());
        QCOMPARE(QDir(f.fake.folders->temporaryDir()).entryList(QDir::Files), QStringList());
    }

    void nothingHappensOnceTheDownloadIsGone() {
        Fixture f(_server.url(QStringLiteral("/velta/pos/version.json")));
        const QByteArray archive = "payload";
        offerArchive(QStringLiteral("gone.tar.gz"), archive);
        QVERIFY(f.checkAndDownload());
        // The file vanishes between the download and the restart. An earlier successful
        // verification must not be enough to go ahead.
        QVERIFY(QFile::remove(*f.updater->downloadedFilePath()));
        QCOMPARE(f.restart(), std::optional<bool>(false));
        QVERIFY(f.fake.processes->started.isEmpty());
        QVERIFY(f.fake.processes->exitCodes.isEmpty());
    }

    void aScriptThatCannotStartKeepsTheProgramRunning() {
        Fixture f(_server.url(QStringLiteral("/velta/pos/version.json")));
        offerArchive(QStringLiteral("nostart.tar.gz"), "payload");
        QVERIFY(f.checkAndDownload());
        f.fake.processes->failStarts = true;
        QCOMPARE(f.restart(), std::optional<bool>(false));
        // The attempt is recorded although it failed, so the refusal comes from the failed start
        // and not from an earlier check.
        QCOMPARE(f.fake.processes->started.size(), 1);
        // Lets the event loop run, so that an exit scheduled for later would show up in exitCodes.
        QTest::qWait(100);
        QVERIFY(f.fake.processes->exitCodes.isEmpty());
        // The verified file stays for another attempt.
        QVERIFY(QFileInfo::exists(f.updater->downloadedFilePath().value_or(QString())));
    }

    void aScriptFileThatCannotBeReplacedStopsTheRestart() {
        Fixture f(_server.url(QStringLiteral("/velta/pos/version.json")));
        offerArchive(QStringLiteral("blocked.tar.gz"), "payload");
        QVERIFY(f.checkAndDownload());
        // Something that is not ours sits where the script goes: a folder cannot be removed as a file.
        QVERIFY(QDir().mkpath(
            QDir(f.fake.folders->temporaryDir()).filePath(QStringLiteral("velta_kds_linux_updater.sh/x"))));
        // If the old entry cannot be removed, the restart must stop there; otherwise the shell
        // would be given something the updater did not write.
        QCOMPARE(f.restart(), std::optional<bool>(false));
        QVERIFY(f.fake.processes->started.isEmpty());
        QVERIFY(f.fake.processes->exitCodes.isEmpty());
    }

    void writtenScriptReadsOnlyForItsOwner() {
        Fixture f(_server.url(QStringLiteral("/velta/pos/version.json")));
        offerArchive(QStringLiteral("perm.tar.gz"), "payload");
        QVERIFY(f.checkAndDownload());
        QCOMPARE(f.restart(), std::optional<bool>(true));
        const QString script =
            QDir(f.fake.folders->temporaryDir()).filePath(QStringLiteral("velta_kds_linux_updater.sh"));
        // The mask holds read and write for group and others; none of these bits may be set.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile(script).permissions() & others, QFileDevice::Permissions());
        const QString text = QString::fromUtf8(readFile(script));
        // The newlines on both sides tie the match to a complete line, so a longer value or a
        // different quoting would not pass. The program path checked next contains spaces and an
        // apostrophe, which exercises the quoting.
        QVERIFY(text.contains(QStringLiteral("\narchive_path=") +
                              velta::update_scripts::shellQuoted(*f.updater->downloadedFilePath()) + "\n"));
        QVERIFY(text.contains(QStringLiteral("\ntarget_exe=") +
                              velta::update_scripts::shellQuoted(f.fake.processes->executable) + "\n"));
        // This is the fake's own pid, since the test sets none. It is a bare number and needs no
        // quotes.
        QVERIFY(text.contains(QStringLiteral("\ntarget_pid=4242\n")));
    }
};

QTEST_GUILESS_MAIN(TestLinuxSelfReplacement)
#include "tst_linux_self_replacement.moc"
