// Scheduling and the manifest check: when checks run, what a manifest offers against this build, what
// every failure leaves in place, and the banner rules. Real HTTP on loopback (the simulator and a small
// scripted server).

#include "updater_test_support.h"

#include "core/models/json_readers.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTest>

using velta::VeltaDesktopUpdateInfo;
using velta::VeltaDesktopUpdater;
using velta::testing::FakePlatform;
using velta::testing::kManifestPath;
using velta::testing::makeUpdater;
using velta::testing::ScriptedHttpServer;
using velta::testing::ScriptedReply;
using velta::testing::waitReady;
namespace bj = boost::json;
namespace keys = velta::updater_keys;

namespace {

// An updater whose manifest address points at `url`, running as build 2.1.5+88.
struct Fixture {
    // Declared before the updater, so the fake services are built first and destroyed last. The
    // updater works on them for its whole life; swapping the two members would break that order.
    FakePlatform fake = velta::testing::makeFakePlatformServices();
    std::unique_ptr<VeltaDesktopUpdater> updater;

    explicit Fixture(const QString& manifestUrl = {})
        : updater(makeUpdater(fake, manifestUrl)) {}
    // Disposes while the fake services still exist, since members are destroyed after this body
    // has run. Tests that have already called dispose() reach it a second time here, so dispose()
    // has to tolerate repetition.
    ~Fixture() { updater->dispose(); }

    // Runs one check to its end, turning the event loop until the task is ready. An empty result
    // can mean that nothing is offered or that the wait ran out; the warning in the log tells the
    // two apart.
    std::optional<VeltaDesktopUpdateInfo> check() {
        auto task = updater->checkForUpdates();
        if (!waitReady(task)) {
            qWarning("check did not finish");
            return std::nullopt;
        }
        // The task is already finished here, so waitFor just hands over its value. QCoro tasks
        // cannot be copied, hence the move.
        return QCoro::waitFor(std::move(task));
    }
};

// Builds a manifest with a fixed package address and a placeholder digest. That is enough because
// the tests here read the offer and do not download the package.
bj::object offer(const QString& version, qint64 build, bool mandatory = false) {
    return velta::testing::manifestFor(version, build, QStringLiteral("https://updates.example/kds.tar.gz"),
                                       QStringLiteral("ab"), mandatory);
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with its table through the
// _data suffix. One server serves the whole class, so replies and hit counts carry over from test
// to test: tests either compare hits with a count taken beforehand or use a path of their own.
class TestVeltaDesktopUpdaterCheck : public QObject {
    Q_OBJECT

    ScriptedHttpServer _server;

private slots:
    // Runs once before the other slots, and a failure here stops them from running. The offers in
    // the tables below are written against 2.1.5+88, so a change of the built version or build
    // number means revisiting those rows as well.
    void initTestCase() {
        QVERIFY(_server.listen());
        QCOMPARE(VeltaDesktopUpdater::builtVersion(), QStringLiteral("2.1.5"));
        QCOMPARE(VeltaDesktopUpdater::builtBuildNumber(), 88);
    }

    void createdWithTheDocumentedState() {
        Fixture f;
        const VeltaDesktopUpdater& u = *f.updater;
        QCOMPARE(u.manifestUrl(), QStringLiteral("https://updates.veltapos.com/velta/pos/version.json"));
        QVERIFY(u.manifestUrl().endsWith(kManifestPath));
        QCOMPARE(u.currentVersion(), QStringLiteral("2.1.5"));
        QCOMPARE(u.currentBuildNumber(), 88);
        QCOMPARE(VeltaDesktopUpdater::testRunVariable, QStringLiteral("VELTA_KDS_TEST_RUN"));
        QVERIFY(!u.isChecking() && !u.isDownloading() && !u.hasUpdate() && !u.shouldShowBanner());
        QCOMPARE(u.downloadProgress(), 0.0);
        QVERIFY(!u.latest() && !u.downloadedFilePath() && !u.statusMessage());
        // Checked on a default-constructed Timings because the fixture's updater must run on
        // shorter ones: a four-hour interval (14400000 ms) could not yield the periodic checks
        // awaited further down.
        const VeltaDesktopUpdater::Timings defaults;
        QCOMPARE(defaults.initialCheckDelay, std::chrono::milliseconds(4000));
        QCOMPARE(defaults.checkInterval, std::chrono::milliseconds(14400000));
        QCOMPARE(defaults.checkTimeout, std::chrono::milliseconds(25000));
        QCOMPARE(defaults.exitDelay, std::chrono::milliseconds(350));
    }

    void manifestAddressSetting_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("failingStore");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QVariant() << false << VeltaDesktopUpdater::defaultManifestUrl;
        // Trimming leaves nothing of a blank value, and an empty address counts as none stored.
        QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << false
                               << VeltaDesktopUpdater::defaultManifestUrl;
        QTest::newRow("stored, trimmed") << QVariant(QStringLiteral(" https://maj.example/v.json ")) << false
                                         << "https://maj.example/v.json";
        QTest::newRow("store fails") << QVariant() << true << VeltaDesktopUpdater::defaultManifestUrl;
    }
    void manifestAddressSetting() {
        QFETCH(QVariant, stored);
        QFETCH(bool, failingStore);
        FakePlatform fake = velta::testing::makeFakePlatformServices();
        // An invalid QVariant stands for a key that is absent, so it is not inserted; storing it
        // would create the key with an empty value, which is a different case.
        if (stored.isValid()) {
            fake.preferences->values.insert(QString::fromLatin1(keys::kManifestUrl), stored);
        }
        // Set before the updater is built, so the failure is already in force whenever the address
        // is read.
        fake.preferences->failReads = failingStore;
        VeltaDesktopUpdater updater(fake.services);
        QTEST(updater.manifestUrl(), "expected");
        // Falling back to the default must not write that default into the user's preferences.
        QCOMPARE(fake.preferences->totalWrites(), 0);
    }

    void startSchedulesOnlyWhenAllowed_data() {
        QTest::addColumn<bool>("testRun");
        QTest::addColumn<QVariant>("preference");
        QTest::addColumn<bool>("failingStore");
        QTest::addColumn<bool>("scheduled");
        QTest::newRow("preference absent") << false << QVariant() << false << true;
        QTest::newRow("preference true") << false << QVariant(true) << false << true;
        // An INI-backed store gives booleans back as text, so "false" has to switch the checks off
        // just as the boolean does.
        QTest::newRow("preference as ini text")
            << false << QVariant(QStringLiteral("false")) << false << false;
        QTest::newRow("preference false") << false << QVariant(false) << false << false;
        // Text that is no boolean leaves the checks on, like an absent preference; they stop on a
        // clear "false".
        QTest::newRow("preference unreadable value")
            << false << QVariant(QStringLiteral("peut-être")) << false << true;
        QTest::newRow("store fails") << false << QVariant() << true << true;
        // The test-run variable wins even over a preference that explicitly asks for checks.
        QTest::newRow("test run") << true << QVariant(true) << false << false;
    }
    void startSchedulesOnlyWhenAllowed() {
        QFETCH(bool, testRun);
        QFETCH(QVariant, preference);
        QFETCH(bool, failingStore);
        QFETCH(bool, scheduled);
        Fixture f;
        // The fake environment starts out with the test-run variable set, which is why the "test
        // run" row needs no setup and the other rows have to remove it before start().
        if (!testRun) {
            f.fake.processes->environment.remove(VeltaDesktopUpdater::testRunVariable);
        }
        if (preference.isValid()) {
            f.fake.preferences->values.insert(QString::fromLatin1(keys::kAutoCheckUpdates), preference);
        }
        f.fake.preferences->failReads = failingStore;
        f.updater->start();
        // start() counts as done even when it schedules nothing, so hasStarted() says nothing
        // about whether checks will run.
        QVERIFY(f.updater->hasStarted());
        QCOMPARE(f.updater->isFirstCheckScheduled(), scheduled);
        QCOMPARE(f.updater->isPeriodicCheckScheduled(), scheduled);
        QCOMPARE(f.fake.preferences->totalWrites(), 0);
    }

    void scheduledChecksRunFirstAfterTheDelayThenPeriodically() {
        _server.setJson(kManifestPath, offer(QStringLiteral("2.1.6"), 89));
        const int before = _server.hits(kManifestPath);
        Fixture f(_server.url(kManifestPath));
        // Lifts the test-run block. It has to happen before start(), which decides there whether
        // to schedule.
        f.fake.processes->environment.clear();
        f.updater->start();
        f.updater->start(); // runs once: no second pair of timers
        // start() arms timers and sends nothing itself; the first request waits for the initial
        // delay.
        QCOMPARE(_server.hits(kManifestPath), before);
        QTRY_VERIFY_WITH_TIMEOUT(f.updater->hasUpdate(), 5000);
        QCOMPARE(f.updater->statusMessage().value_or(QString()),
                 QStringLiteral("Mise à jour v2.1.6 disponible."));
        // The first check is a one-shot and is no longer pending once it has run, while the
        // periodic timer stays armed.
        QVERIFY(!f.updater->isFirstCheckScheduled());
        QVERIFY(f.updater->isPeriodicCheckScheduled());
        // Three hits are the first check and at least two periodic ones, which shows that the
        // interval repeats rather than firing once.
        QTRY_VERIFY_WITH_TIMEOUT(_server.hits(kManifestPath) >= before + 3, 5000);
    }

    void disposeStopsTheSchedule() {
        _server.setJson(kManifestPath, offer(QStringLiteral("2.1.6"), 89));
        Fixture f(_server.url(kManifestPath));
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        f.fake.processes->environment.clear();
        f.updater->start();
        QVERIFY(f.updater->isFirstCheckScheduled());
        f.updater->dispose();
        const int hits = _server.hits(kManifestPath);
        // Turns the event loop for a while, so that a timer left running would get the chance to
        // fire and show up in the hit count.
        QTest::qWait(400);
        QCOMPARE(_server.hits(kManifestPath), hits);
        QVERIFY(!f.updater->isFirstCheckScheduled() && !f.updater->isPeriodicCheckScheduled());
        QCOMPARE(changes.count(), 0);
        auto task = f.updater->checkForUpdates();
        // After dispose() a check finishes within the call itself, without suspending, and yields
        // nothing.
        QVERIFY(task.isReady());
        QVERIFY(!QCoro::waitFor(std::move(task)).has_value());
        f.updater->dismissBanner();
        QCOMPARE(changes.count(), 0);
    }

    // Disposal is final: start() is ignored altogether, so hasStarted() stays false, unlike a
    // start that merely finds checks switched off.
    void startAfterDisposeSchedulesNothing() {
        Fixture f;
        f.updater->dispose();
        f.updater->start();
        QVERIFY(!f.updater->hasStarted());
        QVERIFY(!f.updater->isFirstCheckScheduled());
    }

    void checkFindsTheSimulatorsOffer() {
        auto simulator = velta::testing::startUpdateSimulator();
        QVERIFY(simulator);
        Fixture f(simulator->baseUrl() + kManifestPath);
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        const auto result = f.check();
        QVERIFY(result.has_value());
        QCOMPARE(result->version, QStringLiteral("2.1.6"));
        QCOMPARE(result->buildNumber, 89);
        // The changelog, digest and file name are compared with what the simulator itself holds,
        // so changing its package does not require new literals here.
        QCOMPARE(result->changelog, simulator->updateOffer().changelog);
        QCOMPARE(result->sha256.value_or(QString()), simulator->updatePackage().sha256());
        QVERIFY(result->downloadUrl.value_or(QString()).endsWith(simulator->updatePackage().fileName()));
        QVERIFY(f.updater->hasUpdate());
        QVERIFY(f.updater->shouldShowBanner());
        QVERIFY(!f.updater->isChecking());
        // Started, then finished.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(simulator->requestsTo(kManifestPath).size(), 1);
    }

    // The version decides first and the build number counts when versions are equal. So 2.1.6 with
    // build 1 is offered over 2.1.5+88, while 2.1.4 with build 999 is not.
    void offerAgainstThisBuild_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<bool>("offered");
        QTest::newRow("same version, next build") << "2.1.5" << qint64(89) << true;
        QTest::newRow("same version and build") << "2.1.5" << qint64(88) << false;
        QTest::newRow("same version, older build") << "2.1.5" << qint64(12) << false;
        QTest::newRow("newer patch, lower build") << "2.1.6" << qint64(1) << true;
        QTest::newRow("older version, higher build") << "2.1.4" << qint64(999) << false;
        // The suffix does not make a version older: 2.1.5-rc1 ranks equal to 2.1.5, so the build
        // decides, and 90 is above 88.
        QTest::newRow("pre-release of the same version, higher build") << "2.1.5-rc1" << qint64(90) << true;
        // Two parts are enough: 2 equals 2, then 2 is above 1, and the missing patch number does
        // not matter.
        QTest::newRow("newer minor written short") << "2.2" << qint64(1) << true;
    }
    void offerAgainstThisBuild() {
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(bool, offered);
        _server.setJson(kManifestPath, offer(version, build));
        Fixture f(_server.url(kManifestPath));
        const auto result = f.check();
        QCOMPARE(result.has_value(), offered);
        QCOMPARE(f.updater->hasUpdate(), offered);
        // Holds because the updater is new for each row. A message from an earlier offer would
        // outlive a check that finds nothing.
        QCOMPARE(f.updater->statusMessage().has_value(), offered);
        if (offered) {
            QCOMPARE(*f.updater->statusMessage(), QStringLiteral("Mise à jour v") + version + " disponible.");
        }
    }

    void newerBuildWithoutDownloadForThisPlatformIsNoOffer() {
        bj::object manifest = offer(QStringLiteral("2.1.6"), 89);
        // Replaces the whole suite entry, leaving a download for macos alone. The manifest still
        // announces 2.1.6+89, so it is the missing download that rules the offer out.
        manifest["suite"] = bj::object{{"kds", bj::object{{"macos", "https://updates.example/kds.dmg"}}}};
        _server.setJson(kManifestPath, manifest);
        Fixture f(_server.url(kManifestPath));
        QVERIFY(!f.check().has_value());
        QVERIFY(!f.updater->latest().has_value());
        QVERIFY(!f.updater->hasUpdate());
    }

    // The bodies carry a version other than the 2.1.6 on offer, so accepting one by mistake would
    // replace or clear that offer and fail the comparison.
    void failedChecksLeaveTheOfferAsItWas_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("server error") << 500 << QByteArray(R"({"version":"9.0.0"})") << 0;
        // A 2xx status is not enough; the body is used for 200 alone.
        QTest::newRow("created is not 200") << 201 << QByteArray(R"({"version":"9.0.0"})") << 0;
        QTest::newRow("not found") << 404 << QByteArray("introuvable") << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>") << 0;
        QTest::newRow("JSON list") << 200 << QByteArray(R"([{"version":"9.0.0"}])") << 0;
        // The byte 0xff cannot occur in valid UTF-8, so the body has to be refused even though its
        // JSON structure is complete.
        QTest::newRow("invalid UTF-8") << 200 << QByteArray("{\"version\":\"\xff\"}") << 0;
        QTest::newRow("suite of the wrong type")
            << 200 << QByteArray(R"({"version":"9.0.0","suite":[]})") << 0;
        QTest::newRow("entry of the wrong type")
            << 200 << QByteArray(R"({"version":"9.0.0","suite":{"kds":1}})") << 0;
        QTest::newRow("changelog of the wrong type")
            << 200 << QByteArray(R"({"version":"9.0.0","changelog":"x","suite":{"kds":{}}})") << 0;
        // The body is valid and older than this build, so reading it would clear the offer. The
        // delay must stay longer than the fixture's check time-out for the row to keep its
        // meaning.
        QTest::newRow("time-out") << 200 << QByteArray(R"({"version":"2.1.4"})") << 3000;
    }
    void failedChecksLeaveTheOfferAsItWas() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        const QString path = QStringLiteral("/failing/version.json");
        _server.setJson(path, offer(QStringLiteral("2.1.6"), 89));
        Fixture f(_server.url(path));
        // A successful check comes first, so that there is an offer to lose when the next one
        // fails.
        QVERIFY(f.check().has_value());
        const auto offered = f.updater->latest();
        const auto message = f.updater->statusMessage();

        _server.setReply(path, ScriptedReply{.status = status, .body = body, .delayMs = delayMs});
        const int hits = _server.hits(path);
        const auto result = f.check();
        // Exactly one more request: a failed check is not retried within the same call.
        QCOMPARE(_server.hits(path), hits + 1);
        // A failed check returns the offer already held, not an empty result, so callers cannot
        // detect a failure from the return value.
        QCOMPARE(result, offered);
        QCOMPARE(f.updater->latest(), offered);
        QCOMPARE(f.updater->statusMessage(), message);
        QVERIFY(!f.updater->isChecking());
    }

    // Uses a server of its own, because closing the shared one would break the tests after it.
    // Here no HTTP reply arrives at all, unlike the failures in the table above.
    void unreachableManifestLeavesTheOfferAsItWas() {
        ScriptedHttpServer vanishing;
        QVERIFY(vanishing.listen());
        vanishing.setJson(kManifestPath, offer(QStringLiteral("2.1.6"), 89, true));
        Fixture f(vanishing.url(kManifestPath));
        QVERIFY(f.check().has_value());
        vanishing.close();
        const auto result = f.check();
        QVERIFY(result.has_value());
        QCOMPARE(result->version, QStringLiteral("2.1.6"));
        QVERIFY(f.updater->hasUpdate());
    }

    void nothingNewerClearsTheOfferButNotTheMessage() {
        const QString path = QStringLiteral("/withdrawn/version.json");
        _server.setJson(path, offer(QStringLiteral("2.1.6"), 89));
        Fixture f(_server.url(path));
        QVERIFY(f.check().has_value());
        // The running version and build, so this is a valid answer saying that nothing is newer.
        // Unlike a failed check, it removes the offer.
        _server.setJson(path, offer(QStringLiteral("2.1.5"), 88));
        QVERIFY(!f.check().has_value());
        QVERIFY(!f.updater->hasUpdate());
        QVERIFY(!f.updater->shouldShowBanner());
        QCOMPARE(f.updater->statusMessage().value_or(QString()),
                 QStringLiteral("Mise à jour v2.1.6 disponible."));
    }

    void unusableManifestAddressEndsTheCheckAtOnce_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("relative") << "velta/pos/version.json";
        // Plain http is refused for a LAN host, whereas the loopback addresses of the scripted
        // server are accepted in the other tests.
        QTest::newRow("plain http on the LAN") << "http://192.168.1.20:8089/velta/pos/version.json";
        QTest::newRow("file") << "file:///tmp/version.json";
    }
    void unusableManifestAddressEndsTheCheckAtOnce() {
        QFETCH(QString, address);
        Fixture f(address);
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        velta::testing::LogCapture log;
        auto task = f.updater->checkForUpdates();
        // The address is judged before anything is awaited, so the task is ready as soon as the
        // call returns and no event loop is needed.
        QVERIFY(task.isReady());
        QVERIFY(!QCoro::waitFor(std::move(task)).has_value());
        QVERIFY(!f.updater->isChecking());
        // Even a check that sends no request announces its start and its end, so listeners see the
        // checking state return to idle.
        QCOMPARE(changes.count(), 2);
        QVERIFY(log.contains(QStringLiteral("[VeltaDesktopUpdater] Manifest address not usable")));
    }

    void aCheckDuringACheckAnswersWithoutARequest() {
        const QString path = QStringLiteral("/slow/version.json");
        _server.setJson(path, offer(QStringLiteral("2.1.6"), 89));
        Fixture f(_server.url(path));
        QVERIFY(f.check().has_value());
        // The delay keeps the first request open while the second call is made. The newer 2.1.7
        // lets the test tell the old answer from the new one.
        ScriptedReply slow{.body =
                               velta::json_readers::toJsonText(offer(QStringLiteral("2.1.7"), 90)).toUtf8(),
                           .delayMs = 300};
        _server.setReply(path, slow);
        const int hits = _server.hits(path);
        auto first = f.updater->checkForUpdates();
        // The coroutine runs up to its first suspension inside the call, so the flag is set before
        // control comes back.
        QVERIFY(f.updater->isChecking());
        auto second = f.updater->checkForUpdates();
        QVERIFY(second.isReady());
        // The second caller gets the offer held at that moment; it does not wait for the check in
        // progress or share its result.
        QCOMPARE(QCoro::waitFor(std::move(second))->version, QStringLiteral("2.1.6"));
        QVERIFY(waitReady(first));
        QCOMPARE(QCoro::waitFor(std::move(first))->version, QStringLiteral("2.1.7"));
        QCOMPARE(_server.hits(path), hits + 1);
    }

    void disposeDuringACheckEndsItQuietly() {
        const QString path = QStringLiteral("/hanging/version.json");
        _server.setReply(path, ScriptedReply{.body = "{}", .delayMs = 5000});
        Fixture f(_server.url(path));
        auto task = f.updater->checkForUpdates();
        // Attached after the check has started, so the start signal is not counted and the zero
        // below covers what dispose() and the ending check emit.
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        f.updater->dispose();
        // The wait is far shorter than the 5000 ms reply delay, so the server's answer cannot be
        // what ends the task.
        QVERIFY(waitReady(task, 2000));
        QVERIFY(!QCoro::waitFor(std::move(task)).has_value());
        QCOMPARE(changes.count(), 0);
    }

    void banner_data() {
        QTest::addColumn<bool>("mandatory");
        QTest::newRow("optional") << false;
        QTest::newRow("mandatory") << true;
    }
    void banner() {
        QFETCH(bool, mandatory);
        const QString path = QStringLiteral("/banner/version.json");
        _server.setJson(path, offer(QStringLiteral("2.1.6"), 89, mandatory));
        Fixture f(_server.url(path));
        QVERIFY(f.check().has_value());
        QVERIFY(f.updater->shouldShowBanner());
        // Attached after the check, so that only the signal from the dismissal is counted.
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        f.updater->dismissBanner();
        // A mandatory update cannot be put aside.
        QCOMPARE(f.updater->shouldShowBanner(), mandatory);
        QCOMPARE(changes.count(), mandatory ? 0 : 1);
        // Dismissing hides the banner and keeps the offer itself.
        QVERIFY(f.updater->hasUpdate());

        // The same version and build again: still as the user left it.
        QVERIFY(f.check().has_value());
        QCOMPARE(f.updater->shouldShowBanner(), mandatory);
        // A higher build is another offer.
        _server.setJson(path, offer(QStringLiteral("2.1.6"), 90, mandatory));
        // The dismissal is tied to the version together with the build: putting 2.1.6+89 aside
        // does not cover 2.1.6+90, although the version text is the same.
        QVERIFY(f.check().has_value());
        QVERIFY(f.updater->shouldShowBanner());
    }

    void dismissWithoutAnOfferChangesNothing() {
        Fixture f;
        QSignalSpy changes(f.updater.get(), &VeltaDesktopUpdater::changed);
        f.updater->dismissBanner();
        QCOMPARE(changes.count(), 0);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for timers and sockets
// without needing a display. The .moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestVeltaDesktopUpdaterCheck)
#include "tst_velta_desktop_updater_check.moc"
