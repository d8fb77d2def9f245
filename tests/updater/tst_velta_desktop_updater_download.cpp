// The download: streamed to a new file in the temporary folder, progress by Content-Length, refusals
// (status, HTML page, digest) that never leave a file behind, and the digest check itself.

#include "updater_test_support.h"

#include "core/models/json_readers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using velta::VeltaDesktopUpdater;
using velta::testing::FakePlatform;
using velta::testing::kManifestPath;
using velta::testing::makeUpdater;
using velta::testing::ScriptedHttpServer;
using velta::testing::ScriptedReply;
using velta::testing::waitReady;
namespace bj = boost::json;

namespace {

// The updater gets this fixed value instead of the real clock, so the time stamp in a stored file
// name is known in advance: the first download of a Fixture is named
// velta_kds_update_1718000000000_ plus the served file name.
constexpr qint64 kNowMs = 1718000000000;

// The pattern repeats every 251 bytes, which does not line up with the power-of-two chunk sizes
// used below. At a chunk size of 4096 each chunk starts 80 places further in the pattern, so a
// lost, doubled or swapped chunk changes the digest.
QByteArray payload(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + 7) % 251);
    }
    return bytes;
}

// Holds one updater with its fake platform and records what it reports. The signal handler
// captures this, so a Fixture has to stay where it was built. The fake is declared before the
// updater and is therefore destroyed after it.
struct Fixture {
    FakePlatform fake = velta::testing::makeFakePlatformServices();
    std::unique_ptr<VeltaDesktopUpdater> updater;
    QList<double> callbacks;
    QStringList messages;
    QList<double> progressSeen;

    explicit Fixture(const QString& manifestUrl) {
        updater = makeUpdater(fake, manifestUrl, [] { return kNowMs; });
        QObject::connect(updater.get(), &VeltaDesktopUpdater::changed, updater.get(), [this] {
            const QString message = updater->statusMessage().value_or(QString());
            // The signal also fires for progress, when the text is unchanged, so consecutive
            // repeats are folded into one entry. That lets a test compare the whole sequence of
            // messages exactly. A missing message is recorded as an empty string.
            if (messages.isEmpty() || messages.last() != message) {
                messages.append(message);
            }
            // Values are kept only while the download runs, so the state before it and the final
            // value after it do not mix in.
            if (updater->isDownloading()) {
                progressSeen.append(updater->downloadProgress());
            }
        });
    }
    // The lists are declared after the updater and so are destroyed before it. Disposing here,
    // while they still exist, ends a running download before a late signal could write into them.
    ~Fixture() { updater->dispose(); }

    // Checks the manifest; what the check itself said is not kept.
    bool check() {
        auto task = updater->checkForUpdates();
        // Waiting with a limit comes first, because QCoro::waitFor has none and would hang the
        // test on a task that does not finish. The task is moved from, so it cannot be used again
        // afterwards.
        const bool offered = waitReady(task) && QCoro::waitFor(std::move(task)).has_value();
        messages.clear();
        return offered;
    }
    // Three outcomes are kept apart: true for a stored and verified file, false for a refusal or
    // failure, and no value when the task was not ready in time. Tests compare with
    // std::optional<bool>(false) so that a hang does not pass as a refusal.
    std::optional<bool> download() {
        auto task = updater->downloadUpdate([this](double fraction) { callbacks.append(fraction); });
        if (!waitReady(task, 20000)) {
            return std::nullopt;
        }
        return QCoro::waitFor(std::move(task));
    }
    QString tempDir() const { return fake.folders->temporaryDir(); }
    // Files the download left in the temporary folder.
    QStringList leftovers() const {
        return QDir(tempDir()).entryList({QStringLiteral("velta_kds_update_*")}, QDir::Files | QDir::Hidden);
    }
};

} // namespace

// One server serves the whole class, and its replies and hit counts carry over from test to test.
// Each test therefore uses its own manifest path, while /files/kds.tar.gz is shared and scripted
// again by each offerFile() call that names it.
class TestVeltaDesktopUpdaterDownload : public QObject {
    Q_OBJECT

    ScriptedHttpServer _server;

    // Serves `body` at /files/<name> with the given reply options and a manifest that points at it.
    QString offerFile(const QString& manifestPath, const QString& name, const QByteArray& body,
                      ScriptedReply fileReply, const std::optional<QString>& digest) {
        // Replaces a body already set in fileReply, so callers pass only the status, headers and
        // pacing there.
        fileReply.body = body;
        const QString filePath = QStringLiteral("/files/") + name;
        _server.setReply(filePath, fileReply);
        bj::object manifest = velta::testing::manifestFor(QStringLiteral("2.1.6"), 89, _server.url(filePath),
                                                          digest.value_or(QString()));
        // No digest means the key is absent, not empty. Only the linux entry loses it; the windows
        // entry keeps the empty string that manifestFor() wrote.
        if (!digest) {
            manifest["suite"].as_object()["kds"].as_object()["linux"].as_object().erase("sha256");
        }
        _server.setJson(manifestPath, manifest);
        return _server.url(manifestPath);
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so they can rely on a
    // listening server and a valid port.
    void initTestCase() { QVERIFY(_server.listen()); }

    // The full path against the simulator: check, download, verify, then the name, content,
    // permissions, messages and number of requests. The later tests each change one condition of
    // this sequence.
    void simulatorArchiveDownloadsAndVerifies() {
        auto simulator = velta::testing::startUpdateSimulator();
        QVERIFY(simulator);
        Fixture f(simulator->baseUrl() + kManifestPath);
        QVERIFY(f.check());
        const auto ok = f.download();
        QVERIFY(ok.has_value());
        QVERIFY(*ok);

        const QString expectedName =
            QStringLiteral("velta_kds_update_%1_").arg(kNowMs) + simulator->updatePackage().fileName();
        const QString path = f.updater->downloadedFilePath().value_or(QString());
        QCOMPARE(path,
                 QDir::toNativeSeparators(QDir::cleanPath(f.tempDir())) + QDir::separator() + expectedName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), simulator->updatePackage().archive());
        // The mask covers access by others and writing by the group, and none of these bits may be
        // set. Reading by the group is not tested. An update file that other accounts could change
        // after the digest check would make that check worthless.
        QCOMPARE(file.permissions() &
                     (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());

        QCOMPARE(f.updater->downloadProgress(), 1.0);
        QVERIFY(!f.updater->isDownloading());
        // The exact list also fixes the order: verification starts after the transfer, and the
        // ready message comes only after verification. The messages of the check were cleared in
        // check().
        QCOMPARE(f.messages, QStringList({QStringLiteral("Téléchargement de Velta KDS v2.1.6…"),
                                          QStringLiteral("Vérification cryptographique SHA-256…"),
                                          QStringLiteral("Téléchargement prêt. Redémarrage…")}));
        QVERIFY(!f.callbacks.isEmpty());
        QCOMPARE(f.callbacks.last(), 1.0);
        // The archive is fetched once; verification works on the stored file and does not ask the
        // server again.
        QCOMPARE(
            simulator
                ->requestsTo(QStringLiteral("/velta/pos/downloads/") + simulator->updatePackage().fileName())
                .size(),
            1);
    }

    void progressFollowsContentLength_data() {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with Content-Length") << true;
        QTest::newRow("without Content-Length") << false;
    }
    // The body goes out as 16 pieces of 16384 bytes with short pauses between them, so several
    // progress steps can be seen. With a length, the first piece alone would give 16384 / 262144 =
    // 0.0625.
    void progressFollowsContentLength() {
        QFETCH(bool, withLength);
        const QByteArray body = payload(256 * 1024);
        const QString manifest = offerFile(
            QStringLiteral("/progress/version.json"), QStringLiteral("kds.tar.gz"), body,
            ScriptedReply{.contentType = "application/gzip", .withLength = withLength, .chunkSize = 16384},
            velta::testing::sha256Hex(body));
        Fixture f(manifest);
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(true));
        QVERIFY(f.progressSeen.size() > 2);
        if (withLength) {
            QVERIFY(f.callbacks.size() > 2);
            // TCP may join or split the pieces, so exact fractions are not predictable. What must
            // hold is that the values do not fall, start above 0 and do not pass 1.
            for (qsizetype i = 1; i < f.callbacks.size(); ++i) {
                QVERIFY(f.callbacks[i] >= f.callbacks[i - 1]);
                QVERIFY(f.callbacks[i] > 0 && f.callbacks[i] <= 1.0);
            }
            QCOMPARE(f.callbacks.last(), 1.0);
        } else {
            // Without a total there is no fraction to report, so the callback is not called, not
            // even at the end. The updater's own progress still moves and is checked below.
            QVERIFY(f.callbacks.isEmpty());
            // Chunks in flight show the bar as indeterminate (0 at the start, then 0.5).
            for (double p : std::as_const(f.progressSeen)) {
                QVERIFY(p == 0.0 || p == 0.5);
            }
            QVERIFY(f.progressSeen.contains(0.5));
        }
        // Both rows end at 1.0, so a finished download looks the same whether or not the length
        // was known.
        QCOMPARE(f.updater->downloadProgress(), 1.0);
    }

    // Repeats the case without a length against the simulator, to show that the result does not
    // depend on how ScriptedHttpServer writes its replies.
    void simulatorWithoutContentLength() {
        velta::sim::MasterSimConfig config;
        config.downloadMode = velta::sim::SimDownloadMode::NoContentLength;
        auto simulator = velta::testing::startUpdateSimulator(config);
        QVERIFY(simulator);
        Fixture f(simulator->baseUrl() + kManifestPath);
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(true));
        QVERIFY(f.callbacks.isEmpty());
        QVERIFY(f.progressSeen.contains(0.5));
    }

    void refusedDownloadsLeaveNoFile_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("message");
        QTest::newRow("not found") << 404 << QByteArray("application/octet-stream") << false
                                   << "Échec du téléchargement : Code HTTP 404";
        QTest::newRow("server error") << 503 << QByteArray("application/octet-stream") << false
                                      << "Échec du téléchargement : Code HTTP 503";
        // A 206 is a success code in HTTP but may carry only a part of the file, so accepting the
        // whole 2xx range would break this row.
        QTest::newRow("partial content is not the file")
            << 206 << QByteArray("application/octet-stream") << false
            << "Échec du téléchargement : Code HTTP 206";
        QTest::newRow("HTML page")
            << 200 << QByteArray("text/html; charset=utf-8") << false
            << "Échec du téléchargement : Fichier de mise à jour introuvable sur le serveur.";
        // Media types are case-insensitive, and the row above adds a charset parameter. A plain
        // comparison with "text/html" would miss both.
        QTest::newRow("HTML page, upper case")
            << 200 << QByteArray("Text/HTML") << false
            << "Échec du téléchargement : Fichier de mise à jour introuvable sur "
               "le serveur.";
        // The head and the first 4096 bytes arrive, then nothing more. The download ends only
        // through the downloadTimeout of 3000 ms set in fastTimings(), which makes this the slow
        // row.
        QTest::newRow("stalled until the time limit")
            << 200 << QByteArray("application/gzip") << true << "Échec du téléchargement : délai dépassé";
    }
    void refusedDownloadsLeaveNoFile() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, stall);
        QFETCH(QString, message);
        // The manifest carries the right digest for this body in every row, so a refusal has to
        // come from the status, the content type or the time limit, not from the digest check.
        const QByteArray body = payload(64 * 1024);
        const QString manifest = offerFile(
            QStringLiteral("/refused/version.json"), QStringLiteral("kds.tar.gz"), body,
            ScriptedReply{
                .status = status, .contentType = contentType, .chunkSize = 4096, .stallAfterHead = stall},
            velta::testing::sha256Hex(body));
        Fixture f(manifest);
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(false));
        QCOMPARE(f.updater->statusMessage().value_or(QString()), message);
        QVERIFY(!f.updater->downloadedFilePath().has_value());
        QVERIFY(!f.updater->isDownloading());
        QCOMPARE(f.leftovers(), QStringList());
    }

    void simulatorHtmlPageIsRefused() {
        velta::sim::MasterSimConfig config;
        config.downloadMode = velta::sim::SimDownloadMode::HtmlPage;
        auto simulator = velta::testing::startUpdateSimulator(config);
        QVERIFY(simulator);
        Fixture f(simulator->baseUrl() + kManifestPath);
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(false));
        QCOMPARE(
            f.updater->statusMessage().value_or(QString()),
            QStringLiteral("Échec du téléchargement : Fichier de mise à jour introuvable sur le serveur."));
        QCOMPARE(f.leftovers(), QStringList());
    }

    // The server sends 8192 of 131072 bytes and then holds the connection open, which leaves a
    // steady moment in which to cut it.
    void connectionLostMidwayIsAFailure() {
        const QByteArray body = payload(128 * 1024);
        const QString manifest = offerFile(
            QStringLiteral("/lost/version.json"), QStringLiteral("kds.tar.gz"), body,
            ScriptedReply{.contentType = "application/gzip", .chunkSize = 8192, .stallAfterHead = true},
            velta::testing::sha256Hex(body));
        Fixture f(manifest);
        QVERIFY(f.check());
        auto task = f.updater->downloadUpdate();
        // Waits until data has arrived, so that the connection is lost during the body and not
        // before the reply.
        QTRY_VERIFY(f.updater->downloadProgress() > 0);
        // close() aborts the open sockets. Listening again at once keeps the shared server usable
        // for the following tests; the port may differ, which is harmless because they build their
        // addresses after this point.
        _server.close();
        QVERIFY(_server.listen());
        QVERIFY(waitReady(task));
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
        const QString message = f.updater->statusMessage().value_or(QString());
        QVERIFY2(message.startsWith(QStringLiteral("Échec du téléchargement : ")), qPrintable(message));
        // The reason after the prefix depends on the network error, so the test only requires that
        // there is one.
        QVERIFY(message.size() > QStringLiteral("Échec du téléchargement : ").size());
        QCOMPARE(f.leftovers(), QStringList());
    }

    void unwritableTemporaryFolderIsAFailure() {
        const QByteArray body = payload(4000);
        const QString manifest =
            offerFile(QStringLiteral("/disk/version.json"), QStringLiteral("kds.tar.gz"), body,
                      ScriptedReply{.contentType = "application/gzip"}, velta::testing::sha256Hex(body));
        Fixture f(manifest);
        // A file where the folder should be: nothing can be created inside it.
        QFile blocker(f.tempDir());
        // Opening for writing creates the file, and it fails if a folder of that name already
        // exists. The check therefore also proves that the obstacle is really in place before the
        // download starts.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(false));
        const QString message = f.updater->statusMessage().value_or(QString());
        QVERIFY2(
            message.startsWith(QStringLiteral("Échec du téléchargement : impossible de créer le fichier")),
            qPrintable(message));
        QVERIFY(!f.updater->isDownloading());
        QVERIFY(!f.updater->downloadedFilePath().has_value());
    }

    void digestMismatchDeletesTheFile_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("wrong digest") << "wrong";
        QTest::newRow("no digest") << "none";
        QTest::newRow("digest in upper case with spaces matches") << "upper";
    }
    // Despite the name, the "upper" row is the case that matches and keeps its file. The other two
    // rows must end with the integrity message and an empty folder.
    void digestMismatchDeletesTheFile() {
        QFETCH(QString, mode);
        const QByteArray body = payload(10000);
        std::optional<QString> digest = velta::testing::sha256Hex(body);
        if (mode == QLatin1String("wrong")) {
            // The digest of a body one byte longer is well formed but belongs to other content.
            digest = velta::testing::sha256Hex(body + "x");
        } else if (mode == QLatin1String("none")) {
            digest.reset();
        } else {
            // Surrounding white space and letter case in a manifest must not count as a mismatch,
            // so this row expects success.
            digest = QStringLiteral("  ") + digest->toUpper() + QStringLiteral("\t");
        }
        const QString manifest =
            offerFile(QStringLiteral("/digest/version.json"), QStringLiteral("Setup.exe"), body,
                      ScriptedReply{.contentType = "application/octet-stream"}, digest);
        Fixture f(manifest);
        QVERIFY(f.check());
        const bool matches = mode == QLatin1String("upper");
        QCOMPARE(f.download(), std::optional<bool>(matches));
        if (matches) {
            QCOMPARE(f.leftovers(),
                     QStringList({QStringLiteral("velta_kds_update_%1_Setup.exe").arg(kNowMs)}));
            return;
        }
        QCOMPARE(f.updater->statusMessage().value_or(QString()),
                 QStringLiteral("Échec de vérification d'intégrité (SHA-256 invalide)."));
        QVERIFY(!f.updater->downloadedFilePath().has_value());
        QCOMPARE(f.leftovers(), QStringList());
        // The verification message must show up even when the manifest has no digest: the file is
        // fetched first, and the missing digest is then treated like a wrong one instead of
        // skipping the check.
        QVERIFY(f.messages.contains(QStringLiteral("Vérification cryptographique SHA-256…")));
    }

    void simulatorWrongDigestIsRejected() {
        velta::sim::MasterSimConfig config;
        config.update.sha256Override = QString(64, QLatin1Char('0'));
        auto simulator = velta::testing::startUpdateSimulator(config);
        QVERIFY(simulator);
        Fixture f(simulator->baseUrl() + kManifestPath);
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(false));
        QCOMPARE(f.updater->statusMessage().value_or(QString()),
                 QStringLiteral("Échec de vérification d'intégrité (SHA-256 invalide)."));
        QCOMPARE(f.leftovers(), QStringList());
    }

    // check() is deliberately not called, so the updater knows no address to load from. The call
    // must return false, explain itself with one change signal and not enter the downloading
    // state.
    void withoutAnOfferNothingIsDownloaded() {
        Fixture f(_server.url(QStringLiteral("/none/version.json")));
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        QCOMPARE(f.download(), std::optional<bool>(false));
        QCOMPARE(f.updater->statusMessage().value_or(QString()),
                 QStringLiteral("Aucun lien de téléchargement disponible pour cette plateforme."));
        QCOMPARE(changes.count(), 1);
        QVERIFY(!f.updater->isDownloading());
    }

    // The last part of the address decodes to ../../../escaped.sh. Used as a file name without
    // being reduced, it would lead out of the temporary folder. The download itself is valid and
    // succeeds; only the place and name of the stored file are in question.
    void manifestCannotPlaceTheFileOutsideTheTemporaryFolder() {
        const QByteArray body = payload(2000);
        // The path is scripted in its encoded form because the server compares the request line as
        // it arrives, without decoding %2F.
        _server.setReply(QStringLiteral("/files/a/..%2F..%2F..%2Fescaped.sh"),
                         ScriptedReply{.contentType = "application/octet-stream", .body = body});
        _server.setJson(
            QStringLiteral("/escape/version.json"),
            velta::testing::manifestFor(QStringLiteral("2.1.6"), 89,
                                        _server.url(QStringLiteral("/files/a/..%2F..%2F..%2Fescaped.sh")),
                                        velta::testing::sha256Hex(body)));
        Fixture f(_server.url(QStringLiteral("/escape/version.json")));
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(true));
        // The folder and the name are compared separately: the parent must be the temporary folder
        // itself, and only escaped.sh may remain of the served path, behind the usual prefix.
        const QFileInfo stored(f.updater->downloadedFilePath().value_or(QString()));
        QCOMPARE(stored.absolutePath(), QFileInfo(f.tempDir()).absoluteFilePath());
        QCOMPARE(stored.fileName(), QStringLiteral("velta_kds_update_%1_escaped.sh").arg(kNowMs));
        QVERIFY(!QFileInfo::exists(QDir(f.fake.folders->rootDir()).filePath(QStringLiteral("escaped.sh"))));
    }

    void retryAfterAFailureUsesANewFile() {
        const QByteArray body = payload(5000);
        const QString manifest =
            offerFile(QStringLiteral("/retry/version.json"), QStringLiteral("kds.tar.gz"), body,
                      ScriptedReply{.status = 500}, velta::testing::sha256Hex(body));
        Fixture f(manifest);
        QVERIFY(f.check());
        QCOMPARE(f.download(), std::optional<bool>(false));
        // Only the reply changes. The offer from the earlier check survives the failed download,
        // so the second attempt needs no new check.
        _server.setReply(QStringLiteral("/files/kds.tar.gz"),
                         ScriptedReply{.contentType = "application/gzip", .body = body});
        QCOMPARE(f.download(), std::optional<bool>(true));
        // The clock stood still: the name still changed.
        QCOMPARE(f.leftovers(),
                 QStringList({QStringLiteral("velta_kds_update_%1_kds.tar.gz").arg(kNowMs + 1)}));
    }

    // Two overlapping calls must share one transfer: one request, one stored file, and the same
    // result for both tasks.
    void aSecondCallFollowsTheRunningDownload() {
        const QByteArray body = payload(64 * 1024);
        const QString manifest =
            offerFile(QStringLiteral("/joined/version.json"), QStringLiteral("kds.tar.gz"), body,
                      ScriptedReply{.contentType = "application/gzip", .chunkSize = 4096},
                      velta::testing::sha256Hex(body));
        Fixture f(manifest);
        QVERIFY(f.check());
        // Earlier tests have already requested this path, so the count is compared with its value
        // from before the calls.
        const int hits = _server.hits(QStringLiteral("/files/kds.tar.gz"));
        QList<double> joinedProgress;
        auto first = f.updater->downloadUpdate();
        // Made without returning to the event loop in between, so the first transfer is still
        // running. The second caller's progress callback must be served too, although it did not
        // start the download.
        auto second = f.updater->downloadUpdate([&](double p) { joinedProgress.append(p); });
        QVERIFY(waitReady(first) && waitReady(second));
        QCOMPARE(QCoro::waitFor(std::move(first)), true);
        QCOMPARE(QCoro::waitFor(std::move(second)), true);
        QCOMPARE(_server.hits(QStringLiteral("/files/kds.tar.gz")), hits + 1);
        QVERIFY(!joinedProgress.isEmpty());
        QCOMPARE(f.leftovers().size(), 1);
    }

    // The reply stalls so that the download stays active for several check intervals. The test
    // then covers three phases: checks before the download, none during it, and new ones after it.
    void periodicChecksPauseWhileADownloadRuns() {
        const QByteArray body = payload(64 * 1024);
        const QString manifest = offerFile(
            QStringLiteral("/paused/version.json"), QStringLiteral("kds.tar.gz"), body,
            ScriptedReply{.contentType = "application/gzip", .chunkSize = 4096, .stallAfterHead = true},
            velta::testing::sha256Hex(body));
        Fixture f(manifest);
        f.fake.processes->environment.clear();
        f.updater->start();
        QTRY_VERIFY(f.updater->hasUpdate());
        // Taken once the offer has arrived and right before the download starts, so any later
        // manifest request counts as one made during the download.
        const int beforeDownload = _server.hits(QStringLiteral("/paused/version.json"));
        auto task = f.updater->downloadUpdate();
        QVERIFY(f.updater->isDownloading());
        // Several periods go by while the download stalls.
        QTest::qWait(int(f.updater->timings().checkInterval.count()) * 4);
        QCOMPARE(_server.hits(QStringLiteral("/paused/version.json")), beforeDownload);
        // Here the stalled download runs into its time limit, which is why false is the expected
        // result. The wait above takes 4 * 150 = 600 ms and stays well below that limit.
        QVERIFY(waitReady(task));
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
        // Afterwards the schedule goes on.
        QTRY_VERIFY(_server.hits(QStringLiteral("/paused/version.json")) > beforeDownload);
    }

    // Disposal in the middle of a transfer must finish the waiting task with false and remove the
    // partial file. The Fixture destructor calls dispose() again afterwards, so a second call has
    // to be harmless.
    void disposeDuringADownloadRemovesThePartialFile() {
        const QByteArray body = payload(64 * 1024);
        const QString manifest = offerFile(
            QStringLiteral("/disposed/version.json"), QStringLiteral("kds.tar.gz"), body,
            ScriptedReply{.contentType = "application/gzip", .chunkSize = 4096, .stallAfterHead = true},
            velta::testing::sha256Hex(body));
        Fixture f(manifest);
        QVERIFY(f.check());
        auto task = f.updater->downloadUpdate();
        QTRY_VERIFY(f.updater->downloadProgress() > 0);
        // The spy is created only now, so it leaves out the progress signals so far and counts
        // just what follows dispose(), which must be nothing.
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        f.updater->dispose();
        // This limit is shorter than the downloadTimeout of 3000 ms, so the task has to end
        // because of dispose() and not by timing out.
        QVERIFY(waitReady(task, 2000));
        QCOMPARE(QCoro::waitFor(std::move(task)), false);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(f.leftovers(), QStringList());
    }

    void verifyFileSha256_data() {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("result");
        // The odd size of 3145745 bytes is not a multiple of any even block size, so code that
        // reads in such blocks must also hash a short last block.
        const QString digest = velta::testing::sha256Hex(payload(3 * 1024 * 1024 + 17));
        QTest::newRow("lower case") << digest << true << true;
        QTest::newRow("upper case with spaces")
            << QStringLiteral(" ") + digest.toUpper() + QStringLiteral("  ") << true << true;
        // Picks a replacement that differs from the real character whatever the digest is.
        // Together with the next row it shows that both ends of the text are compared.
        QTest::newRow("last character differs")
            << digest.left(63) + (digest.endsWith('0') ? "1" : "0") << true << false;
        QTest::newRow("first character differs")
            << (digest.startsWith('0') ? "1" : "0") + digest.mid(1) << true << false;
        // A shortened or lengthened digest must fail as well; comparing only the common part would
        // accept this row and the next.
        QTest::newRow("prefix only") << digest.left(32) << true << false;
        QTest::newRow("longer") << digest + "0" << true << false;
        QTest::newRow("empty") << "   " << true << false;
        QTest::newRow("missing file") << digest << false << false;
    }
    void verifyFileSha256() {
        QFETCH(QString, expected);
        QFETCH(bool, fileExists);
        QFETCH(bool, result);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("update.bin"));
        // The inner scope closes the file, which writes out buffered data before the digest is
        // computed. A file that does not exist must give false, the same as a mismatch.
        if (fileExists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(payload(3 * 1024 * 1024 + 17));
        }
        auto task = VeltaDesktopUpdater::verifyFileSha256(path, expected);
        QVERIFY(waitReady(task));
        QCOMPARE(QCoro::waitFor(std::move(task)), result);
    }
};

// Sockets, timers and QCoro tasks need an event loop but no display, so the variant without a GUI
// is enough. The moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestVeltaDesktopUpdaterDownload)
#include "tst_velta_desktop_updater_download.moc"
