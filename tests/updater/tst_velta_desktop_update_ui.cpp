// The update banner and dialog, loaded from their QML offscreen over a real updater talking to a loopback
// server: what shows when, the mandatory rules, the install action with its progress and failures. Any
// QML warning fails the test.

#include "support/warning_guard.h"
#include "updater_test_support.h"

#include "core/models/json_readers.h"
#include "screens/update/update_qml_module.h"
#include "screens/update/velta_desktop_update_dialog_model.h"
#include "screens/update/velta_desktop_update_host_model.h"
#include "ui/kds_live_palette.h"
#include "ui/velta_language.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using velta::VeltaDesktopUpdateDialogModel;
using velta::VeltaDesktopUpdateHostModel;
using velta::VeltaDesktopUpdater;
using velta::testing::FakePlatform;
using velta::testing::kManifestPath;
using velta::testing::makeUpdater;
using velta::testing::ScriptedHttpServer;
using velta::testing::ScriptedReply;
using velta::testing::waitReady;
namespace bj = boost::json;

namespace {

// Shared by the link in the manifest, the reply that serves the archive and the hit counts; all
// three must name the same path.
const QString kFilePath = QStringLiteral("/files/velta_kds-2.1.6.tar.gz");

// The bytes follow from their index: 3 for the first, 20 for the second, and 5 for index 15, where
// 258 wraps at 253. Neighbours differ, so lost or moved data changes the digest, and every run
// gets the same archive.
QByteArray payload(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 17 + 3) % 253);
    }
    return bytes;
}

// The host over a real updater, its dialog model and the view.
struct Screen {
    // The order of the members matters. They are destroyed in reverse, so the fake platform given
    // to the updater outlives it, and the updater and theme outlive the host that holds plain
    // pointers to them.
    FakePlatform fake = velta::testing::makeFakePlatformServices();
    std::unique_ptr<VeltaDesktopUpdater> updater;
    std::unique_ptr<velta::KdsLivePalette> theme;
    std::unique_ptr<VeltaDesktopUpdateHostModel> host;
    std::unique_ptr<QQuickView> view;

    // Builds the models without a window, which is enough to read their properties. Tests can
    // still change the fake platform before they show the view or check for updates.
    explicit Screen(const QString& manifestUrl, bool light = false) {
        updater = makeUpdater(fake, manifestUrl);
        theme = std::make_unique<velta::KdsLivePalette>(light);
        host = std::make_unique<VeltaDesktopUpdateHostModel>(updater.get(), theme.get());
    }
    // The view goes first because its bindings read the host, then the host lets go before the
    // updater it was given is disposed of. This also ends downloads that a test left running.
    ~Screen() {
        view.reset();
        host->dispose();
        updater->dispose();
    }

    // Returns false when the QML does not load or the window is not exposed, so callers must
    // verify the result before they look for items.
    bool show() {
        view = std::make_unique<QQuickView>();
        // Owned here, not by the QML engine (objects without a parent would otherwise be collected).
        QQmlEngine::setObjectOwnership(host.get(), QQmlEngine::CppOwnership);
        // Has to come before setSource: initial properties are applied while the root is created,
        // so the bindings find the model from the start.
        view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(host.get())}});
        view->setSource(
            QUrl::fromLocalFile(QStringLiteral(VELTA_UPDATER_TEST_QML_DIR "/UpdateHostHarness.qml")));
        // A local file is loaded at once, so the status can be read right after setSource.
        if (view->status() != QQuickView::Ready) {
            return false;
        }
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }
    // Runs one complete check and tells whether it brought a result. waitFor has no time limit of
    // its own, so it is reached only after waitReady has seen the task finish.
    bool check() {
        auto task = updater->checkForUpdates();
        return waitReady(task) && QCoro::waitFor(std::move(task)).has_value();
    }
    VeltaDesktopUpdateDialogModel* dialog() const { return host->dialog(); }

    // Searches by object name and gives null for an item that the QML has not created, hence the
    // null checks in the helpers below.
    QQuickItem* item(const QString& name) const {
        // Popups live in the window's overlay, outside the root item.
        return view->contentItem()->findChild<QQuickItem*>(name);
    }
    // A popup is a QObject but not an item, so item() cannot find it.
    QObject* object(const QString& name) const { return view->contentItem()->findChild<QObject*>(name); }
    // Visibility includes that of the parents. An item that does not exist counts as not shown, so
    // a negated check also passes on a misspelt name.
    bool shows(const QString& name) const {
        QQuickItem* found = item(name);
        return found != nullptr && found->isVisible();
    }
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found != nullptr ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    // "opened" turns true only when the enter transition has ended, so callers wait for it after a
    // click.
    bool dialogOpen() const {
        QObject* popup = object(QStringLiteral("velta_desktop_update_dialog"));
        return popup != nullptr && popup->property("opened").toBool();
    }
    // Sends a real mouse click to the item's centre in window coordinates, so something lying over
    // the item would catch it. A failed check returns from this helper only, and the calling test
    // goes on.
    void click(const QString& name) const {
        QQuickItem* found = item(name);
        QVERIFY2(found != nullptr && found->isVisible(), qPrintable(name));
        const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    void clickOutsideTheDialog() const {
        // The point must lie inside the window and clear of the dialog; a harness of another size
        // needs another point.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(1270, 710));
    }
    // Goes through the banner like a user, so an offer must have been checked first and not
    // dismissed.
    void openDialog() const {
        click(QStringLiteral("velta_desktop_update_pill_text"));
        QTRY_VERIFY(dialogOpen());
    }
};

} // namespace

// Each test publishes what it needs on the shared server, builds its own Screen, then shows it and
// checks for updates. init() puts back the optional build 89 and a good archive, so a test states
// only what differs. The server lives through all tests and its hit counts add up, so tests
// compare them with a count taken at their start.
class TestVeltaDesktopUpdateUi : public QObject {
    Q_OBJECT

    ScriptedHttpServer _server;
    // 196608 bytes. offer() hashes this same array and serveArchive() sends it, so the digest
    // matches unless a test changes the reply.
    QByteArray _archive = payload(192 * 1024);

    // Replaces the manifest on the server; a running Screen learns of it only at its next check().
    // The default build 89 is one above the build 88 that the updater reports as current.
    void offer(qint64 build, bool mandatory,
               const QStringList& changelog = {QStringLiteral("Tickets plus lisibles"),
                                               QStringLiteral("Corrections")},
               const QString& title = QStringLiteral("Service du soir plus fluide")) {
        bj::object manifest =
            velta::testing::manifestFor(QStringLiteral("2.1.6"), build, _server.url(kFilePath),
                                        velta::testing::sha256Hex(_archive), mandatory);
        bj::array lines;
        for (const QString& line : changelog) {
            lines.push_back(velta::json_readers::toJsonValue(line));
        }
        manifest["changelog"] = std::move(lines);
        manifest["title"] = velta::json_readers::toJsonValue(title);
        _server.setJson(kManifestPath, manifest);
    }
    // A JSON content type is taken as "not chosen" and becomes gzip, while another type such as
    // text/html is kept for the failure test. The body is always the archive, whatever the caller
    // set.
    void serveArchive(ScriptedReply reply = {}) {
        if (reply.contentType == "application/json") {
            reply.contentType = "application/gzip";
        }
        reply.body = _archive;
        _server.setReply(kFilePath, reply);
    }

private slots:
    void initTestCase() {
        // The style must be chosen before the first QML with controls is loaded; later calls have
        // no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf"));
        velta::useUpdateQmlModule();
        // Has to exist before the first init(), which uses it without a check.
        _warnings.emplace();
        QVERIFY(_server.listen());
    }
    void init() {
        _warnings->clear();
        offer(89, false);
        serveArchive();
    }
    // Runs after the test function has returned, so its Screen is already gone and warnings from
    // the teardown count too.
    void cleanup() {
        QVERIFY2(_warnings->warnings().isEmpty(), qPrintable(_warnings->warnings().join(QLatin1Char('\n'))));
    }
    void cleanupTestCase() { _warnings.reset(); }

    // The percentage is rounded to the nearest whole: 0.426 gives 42.6 and so 43, 0.994 gives 99.4
    // and so 99. 0.125 is exact in binary, which makes 12.5 a true half, and it goes up to 13.
    void progressMessage_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.426") << 0.426 << "Téléchargement : 43%";
        QTest::newRow("half rounds up") << 0.125 << "Téléchargement : 13%";
        QTest::newRow("start") << 0.0 << "Téléchargement : 0%";
        QTest::newRow("almost done") << 0.994 << "Téléchargement : 99%";
        QTest::newRow("done") << 1.0 << "Téléchargement : 100%";
    }
    void progressMessage() {
        QFETCH(double, fraction);
        QTEST(VeltaDesktopUpdateDialogModel::progressMessage(fraction), "text");
    }

    // No check is run, so the updater has nothing to offer although the server has a manifest
    // ready.
    void screenAloneWithoutAnOffer() {
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.shows(QStringLiteral("harness_screen")));
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_pill")));
    }

    void bannerFloatsOverTheScreenTopLeft() {
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        QTRY_VERIFY(s.shows(QStringLiteral("velta_desktop_update_pill")));
        QVERIFY(s.shows(QStringLiteral("harness_screen")));
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_pill_text")),
                 QStringLiteral("Mise à jour v2.1.6 · Mettre à jour & Redémarrer"));
        QVERIFY(s.shows(QStringLiteral("velta_desktop_update_dismiss")));
        QQuickItem* pill = s.item(QStringLiteral("velta_desktop_update_pill"));
        QCOMPARE(pill->x(), 12.0);
        QCOMPARE(pill->y(), 8.0);
        // A wet finger's target for the cross, and room kept for the board's header above the pill.
        QQuickItem* dismiss = s.item(QStringLiteral("velta_desktop_update_dismiss"));
        QVERIFY(dismiss->width() >= 44 && dismiss->height() >= 44);
        QQuickItem* host = s.item(QStringLiteral("velta_desktop_update_host"));
        // The inset is added to the pill's own margin: 120 + 8 = 128. The binding follows at once,
        // so no wait is needed.
        host->setProperty("topInset", 120);
        QCOMPARE(pill->y(), 128.0);
    }

    void dismissedUntilAnotherBuildIsOffered() {
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        QTRY_VERIFY(s.shows(QStringLiteral("velta_desktop_update_pill")));
        s.click(QStringLiteral("velta_desktop_update_dismiss"));
        QTRY_VERIFY(!s.shows(QStringLiteral("velta_desktop_update_pill")));
        // The cross lies on the pill, whose text opens the dialog; its click must not do both.
        QVERIFY(!s.dialogOpen());
        // The next periodic check brings the same version and build.
        QVERIFY(s.check());
        // An absent pill would satisfy a retrying check at once, so the test first gives it time
        // to come back.
        QTest::qWait(50);
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_pill")));
        // The version stays 2.1.6 and only the build differs, which is enough to end the
        // dismissal.
        offer(90, false);
        QVERIFY(s.check());
        QTRY_VERIFY(s.shows(QStringLiteral("velta_desktop_update_pill")));
    }

    void dialogShowsTheOffer() {
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_headline")), QStringLiteral("Velta KDS v2.1.6"));
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_current_version")),
                 QStringLiteral("Version actuelle : v2.1.5 (Build 88)"));
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_title")),
                 QStringLiteral("Service du soir plus fluide"));
        QVERIFY(s.shows(QStringLiteral("velta_desktop_update_changelog")));
        // One row for each of the two default changelog lines.
        QCOMPARE(s.item(QStringLiteral("velta_desktop_update_changelog"))->property("count").toInt(), 2);
        QVERIFY(s.shows(QStringLiteral("velta_desktop_update_later_btn")));
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_install_btn")),
                 QStringLiteral("Installer & Redémarrer"));
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_progress")));
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_message")));
        QVERIFY(s.object(QStringLiteral("velta_desktop_update_dialog"))->property("width").toDouble() <= 460);
        // Finger-sized, like every control of the board and its dialogs.
        for (const char* key : {"velta_desktop_update_later_btn", "velta_desktop_update_install_btn"}) {
            QVERIFY2(s.item(QLatin1String(key))->height() >= 56, key);
        }
    }

    // The manifest's texts are shown as written: markup in them is never read as rich text.
    void manifestTextsShowAsTyped() {
        // A Text item left on its automatic format would take this for rich text and try to fetch
        // the picture.
        const QString markup = QStringLiteral("<b>Nouveau</b> <img src=\"http://127.0.0.1:9/x.png\">");
        offer(89, false, {markup}, markup);
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        // Through the visual tree: a list's delegates are not QObject children of the window's content.
        const auto textsWithMarkup = [&] {
            QList<QQuickItem*> found;
            // A list of pending items replaces recursion: each item taken from the end adds its
            // visual children, until none is left.
            QList<QQuickItem*> pending{s.view->contentItem()};
            while (!pending.isEmpty()) {
                QQuickItem* item = pending.takeLast();
                pending.append(item->childItems());
                // The class is tested by name because its C++ type is not part of Qt's public
                // headers.
                if (item->inherits("QQuickText") && item->property("text").toString().contains(markup)) {
                    found.append(item);
                }
            }
            return found;
        };
        // The lambda is run again on every retry, since list delegates may be created after the
        // dialog opens.
        QTRY_VERIFY(textsWithMarkup().size() >= 2); // the title and the changelog line
        for (QQuickItem* text : textsWithMarkup()) {
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
    }

    // Thirty lines need more than the 180 pixels allowed. The list must stop at that height and
    // keep the rest in its content, so the buttons are not pushed down.
    void longChangelogScrollsWithin180() {
        QStringList many;
        for (int i = 1; i <= 30; ++i) {
            many.append(QStringLiteral("Amélioration numéro %1").arg(i));
        }
        offer(89, false, many);
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        QQuickItem* list = s.item(QStringLiteral("velta_desktop_update_changelog"));
        QTRY_COMPARE(list->height(), 180.0);
        QVERIFY(list->property("contentHeight").toDouble() > 180);
    }

    void noChangelogNoListArea() {
        // Sends an empty array, not an absent key; the area must be hidden and not merely empty.
        offer(89, false, {});
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_changelog")));
    }

    void optionalDialogClosesByOutsideTapOrLater_data() {
        QTest::addColumn<bool>("outsideTap");
        QTest::newRow("outside tap") << true;
        QTest::newRow("Plus tard") << false;
    }
    void optionalDialogClosesByOutsideTapOrLater() {
        QFETCH(bool, outsideTap);
        const int hits = _server.hits(kFilePath);
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        if (outsideTap) {
            s.clickOutsideTheDialog();
        } else {
            s.click(QStringLiteral("velta_desktop_update_later_btn"));
        }
        QTRY_VERIFY(!s.dialogOpen());
        // Postponing changes nothing else: the banner stays, nothing was downloaded.
        QVERIFY(s.shows(QStringLiteral("velta_desktop_update_pill")));
        QCOMPARE(_server.hits(kFilePath), hits);
        // An outside tap closes the popup in QML, so the model must be told about it; otherwise it
        // would still believe that the dialog is shown.
        QVERIFY(!s.dialog()->shown());
    }

    void mandatoryUpdateCannotBePutAside() {
        offer(89, true);
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        QTRY_VERIFY(s.shows(QStringLiteral("velta_desktop_update_pill")));
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_dismiss")));
        s.openDialog();
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_later_btn")));
        s.clickOutsideTheDialog();
        QTest::keyClick(s.view.get(), Qt::Key_Escape);
        // Time for a wrongly accepted tap or Escape to close the dialog, which the next line would
        // otherwise miss.
        QTest::qWait(100);
        QVERIFY(s.dialogOpen());
    }

    void installDownloadsThenHandsOverAndEnds() {
        // Twelve pieces of 16384 bytes make up the archive, so progress is reported several times
        // on the way.
        serveArchive(ScriptedReply{.chunkSize = 16384});
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        QStringList messages;
        connect(s.dialog(), &VeltaDesktopUpdateDialogModel::changed, s.dialog(), [&] {
            // changed() also fires for other properties, so only a message that differs from the
            // last one is kept.
            if (messages.isEmpty() || messages.last() != s.dialog()->message()) {
                messages.append(s.dialog()->message());
            }
        });
        s.click(QStringLiteral("velta_desktop_update_install_btn"));
        // No wait here: the flag must be set within the click itself, so that a second tap finds
        // the button disabled and cannot start another installation.
        QVERIFY(s.dialog()->installing());
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_install_btn")), QStringLiteral("Installation…"));
        QVERIFY(!s.item(QStringLiteral("velta_desktop_update_install_btn"))->isEnabled());
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_later_btn")));
        QTRY_VERIFY(s.shows(QStringLiteral("velta_desktop_update_progress")));
        // The fake platform records the exit code instead of ending the test. The list must hold a
        // single 0, so the end is requested once.
        QTRY_COMPARE_WITH_TIMEOUT(s.fake.processes->exitCodes, QList<int>({0}), 10000);
        QCOMPARE(s.fake.processes->started.size(), 1);
        QCOMPARE(messages.first(), QStringLiteral("Téléchargement de la mise à jour…"));
        // At least two percentages between the first and last message show that progress reached
        // the dialog during the download.
        QVERIFY(messages.filter(QRegularExpression(QStringLiteral("^Téléchargement : \\d+%$"))).size() >= 2);
        QCOMPARE(messages.last(), QStringLiteral("Installation & redémarrage automatique…"));
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_message")),
                 QStringLiteral("Installation & redémarrage automatique…"));
        QCOMPARE(s.item(QStringLiteral("velta_desktop_update_progress"))->property("value").toDouble(), 1.0);
        // The program is ending: the dialog stays as it is.
        QVERIFY(s.dialog()->installing());
    }

    void withoutContentLengthTheBarRunsIndeterminate() {
        // The reply stalls after its head, so the download stays open and its state can be looked
        // at without a race.
        serveArchive(ScriptedReply{.withLength = false, .chunkSize = 4096, .stallAfterHead = true});
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        s.click(QStringLiteral("velta_desktop_update_install_btn"));
        // Without a length there is no ratio to compute; 0.5 is a fixed stand-by value, not a
        // measured half. The bar must run indeterminate and the message must show no percentage.
        QTRY_VERIFY(s.updater->downloadProgress() == 0.5);
        QVERIFY(s.shows(QStringLiteral("velta_desktop_update_progress")));
        QVERIFY(s.item(QStringLiteral("velta_desktop_update_progress"))->property("indeterminate").toBool());
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_message")),
                 QStringLiteral("Téléchargement de la mise à jour…"));
    }

    void failedDownloadShowsTheUpdatersMessageAndCanRetry() {
        // The body is still the right archive. The content type alone makes the updater refuse it,
        // as it would an error page sent in place of the file.
        serveArchive(ScriptedReply{.contentType = "text/html"});
        const int hits = _server.hits(kFilePath);
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        s.click(QStringLiteral("velta_desktop_update_install_btn"));
        QTRY_VERIFY(!s.dialog()->installing());
        QVERIFY(s.dialog()->isError());
        // The dialog's own prefix is followed by the reason that the updater gave.
        QCOMPARE(
            s.text(QStringLiteral("velta_desktop_update_message")),
            QStringLiteral("Échec du téléchargement : Fichier de mise à jour introuvable sur le serveur."));
        // The lighter red of the dark dialog: the darker one reads at 3.6:1 there.
        QCOMPARE(s.item(QStringLiteral("velta_desktop_update_message"))->property("color").value<QColor>(),
                 QColor::fromRgba(s.dialog()->isLight() ? 0xFFDC2626 : 0xFFF87171));
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_progress")));
        QVERIFY(s.item(QStringLiteral("velta_desktop_update_install_btn"))->isEnabled());
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_install_btn")),
                 QStringLiteral("Installer & Redémarrer"));
        QVERIFY(s.shows(QStringLiteral("velta_desktop_update_later_btn")));

        // The same dialog is used again, so the second attempt must start from a cleared error.
        serveArchive();
        s.click(QStringLiteral("velta_desktop_update_install_btn"));
        QTRY_COMPARE_WITH_TIMEOUT(s.fake.processes->exitCodes, QList<int>({0}), 10000);
        // One request for the refused attempt and one for the good one; more would mean a retry
        // that nobody asked for.
        QCOMPARE(_server.hits(kFilePath), hits + 2);
    }

    void restartThatCannotStartGivesTheButtonBack() {
        Screen s(_server.url(kManifestPath));
        // The download succeeds and only the start of the process fails. The program must then
        // stay alive: ending without a running script would leave the till with nothing to bring
        // it back.
        s.fake.processes->failStarts = true;
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        s.click(QStringLiteral("velta_desktop_update_install_btn"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.dialog()->installing(), 10000);
        QVERIFY(s.dialog()->isError());
        QCOMPARE(s.dialog()->message(), VeltaDesktopUpdateDialogModel::restartFailedMessage);
        QVERIFY(s.item(QStringLiteral("velta_desktop_update_install_btn"))->isEnabled());
        QVERIFY(s.fake.processes->exitCodes.isEmpty());
    }

    // Beside CMake's marker the program is a development build: the dialog says it is updated by
    // building, and nothing is downloaded, started or ended.
    void aDevelopmentBuildIsNotUpdatedAndSaysWhy() {
        QTemporaryDir buildFolder;
        QFile marker(buildFolder.filePath(VeltaDesktopUpdater::developmentBuildMarker));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // An empty file will do, since only its presence counts.
        marker.close();
        serveArchive();
        const int hits = _server.hits(kFilePath);
        Screen s(_server.url(kManifestPath));
        // The executable itself is not created; its folder is what gets compared with the marker.
        s.fake.processes->executable = buildFolder.filePath(QStringLiteral("velta_kds"));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        s.click(QStringLiteral("velta_desktop_update_install_btn"));
        QTRY_COMPARE(s.text(QStringLiteral("velta_desktop_update_message")),
                     QStringLiteral("Version de développement : elle se met à jour en la recompilant, "
                                    "pas depuis cette fenêtre. Rien n'a été modifié."));
        QVERIFY(!s.dialog()->installing());
        QVERIFY(s.item(QStringLiteral("velta_desktop_update_install_btn"))->isEnabled());
        QVERIFY(s.shows(QStringLiteral("velta_desktop_update_later_btn")));
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_progress")));
        // The refusal comes before the first request, so the archive is not even asked for.
        QCOMPARE(_server.hits(kFilePath), hits);
        QVERIFY(s.fake.processes->started.isEmpty());
        QVERIFY(s.fake.processes->exitCodes.isEmpty());
        QVERIFY(!s.updater->downloadedFilePath().has_value());
    }

    void closingDuringTheDownloadRestartsNothing() {
        // Twenty-four pieces of 8192 bytes leave time to close the dialog before the download
        // ends.
        serveArchive(ScriptedReply{.chunkSize = 8192});
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        QVERIFY(s.check());
        s.openDialog();
        s.click(QStringLiteral("velta_desktop_update_install_btn"));
        QTRY_VERIFY(s.updater->isDownloading());
        // An optional update can be closed even while it installs, which detaches the dialog but
        // does not cancel the updater.
        s.clickOutsideTheDialog();
        QTRY_VERIFY(!s.dialogOpen());
        // The download goes on in the updater and ends with a verified file, but nobody restarts.
        QTRY_VERIFY_WITH_TIMEOUT(s.updater->downloadedFilePath().has_value(), 10000);
        // Time for an installation that wrongly went on to start its process, before the lists are
        // checked for being empty.
        QTest::qWait(600);
        QVERIFY(s.fake.processes->started.isEmpty());
        QVERIFY(s.fake.processes->exitCodes.isEmpty());
        // Opened again: a fresh dialog.
        s.openDialog();
        QVERIFY(!s.dialog()->installing());
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_message")));
    }

    void dialogWithoutAnUpdateIsEmptyAndClosable() {
        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        // Called on the host directly, because without an offer there is no banner to click.
        s.host->openDialog();
        QTRY_VERIFY(s.dialogOpen());
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_headline")));
        QVERIFY(!s.shows(QStringLiteral("velta_desktop_update_install_btn")));
        s.clickOutsideTheDialog();
        QTRY_VERIFY(!s.dialogOpen());
    }

    // With the Arabic catalogue the banner and the dialog speak Arabic: the models' texts and the QML's
    // own; the manifest's texts stay as the register wrote them. The picture is kept for review.
    void arabicCatalogueTranslatesTheBannerAndDialog() {
        QTranslator arabic;
        QVERIFY(arabic.load(QStringLiteral(":/velta/i18n/velta_kds_ar.qm")));
        QCoreApplication::installTranslator(&arabic);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // Announced last, when the translator and the direction are in place, since the texts are
        // read again at this moment.
        velta::VeltaLanguage::instance()->announceChange();
        // Also runs when a check fails and returns early, so the later tests get French back. It
        // is declared after the translator and before the Screen, so the Screen is gone first and
        // the translator is removed while it still exists.
        const auto restore = qScopeGuard([&arabic] {
            QCoreApplication::removeTranslator(&arabic);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
            velta::VeltaLanguage::instance()->announceChange();
        });

        Screen s(_server.url(kManifestPath));
        QVERIFY(s.show());
        // Possible only after show(), which creates the root object.
        s.view->rootObject()->setProperty("rightToLeft", true);
        QVERIFY(s.check());
        QTRY_VERIFY(s.shows(QStringLiteral("velta_desktop_update_pill")));
        // The two isolate characters around the version keep it reading left to right within the
        // Arabic sentence.
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_pill_text")),
                 QStringLiteral("تحديث \u2066v2.1.6\u2069 · حدِّث وأعد التشغيل"));
        s.openDialog();
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_later_btn")), QStringLiteral("لاحقاً"));
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_install_btn")),
                 QStringLiteral("تثبيت وإعادة التشغيل"));
        QCOMPARE(s.text(QStringLiteral("velta_desktop_update_title")),
                 QStringLiteral("Service du soir plus fluide"));
        QVERIFY(s.text(QStringLiteral("velta_desktop_update_current_version"))
                    .startsWith(QStringLiteral("الإصدار الحالي")));

        const QImage picture = s.view->grabWindow();
        // Succeeds when the folder is already there; without the folder the save below would fail.
        QDir().mkpath(QStringLiteral(VELTA_UPDATER_SCREENSHOT_DIR));
        QVERIFY(picture.save(QStringLiteral(VELTA_UPDATER_SCREENSHOT_DIR "/update_dialog_arabic_rtl.png")));
    }

    void coloursFollowTheTheme() {
        // Starts light and needs no window, as the colours are read from the models.
        Screen s(_server.url(kManifestPath), true);
        QCOMPARE(s.host->bannerColor(), QColor::fromRgba(0xFF0F172A));
        QCOMPARE(s.dialog()->surfaceColor(), QColor::fromRgba(0xFFFFFFFF));
        QCOMPARE(s.dialog()->inkColor(), QColor::fromRgba(0xFF0F172A));
        QCOMPARE(s.dialog()->secondaryInkColor(), QColor::fromRgba(0xFF475569));
        // Created after the models, so it counts only the switch below: one signal for the whole
        // change of theme, not one for each colour.
        QSignalSpy changes(s.host.get(), &VeltaDesktopUpdateHostModel::changed);
        s.theme->setLight(false, false);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(s.host->bannerColor(), QColor::fromRgba(0xFF102238));
        QCOMPARE(s.dialog()->surfaceColor(), QColor::fromRgba(0xFF131B27));
        QCOMPARE(s.dialog()->inkColor(), QColor::fromRgba(0xFFF8FAFC));
        QCOMPARE(s.dialog()->secondaryInkColor(), QColor::fromRgba(0xFF94A3B8));
        // This colour and the next two are asked of the class, not of an object, so they cannot
        // depend on the theme.
        QCOMPARE(VeltaDesktopUpdateHostModel::bannerDotColor(), QColor::fromRgba(0xFF22C55E));
        QCOMPARE(VeltaDesktopUpdateHostModel::bannerEdgeColor().rgb(), QColor::fromRgba(0xFF38BDF8).rgb());
        // The alpha is compared apart from the RGB value, as a float with tolerance, because a
        // colour stores it in whole steps.
        QCOMPARE(VeltaDesktopUpdateHostModel::bannerEdgeColor().alphaF(), 0.45f);
        QCOMPARE(VeltaDesktopUpdateDialogModel::actionColor(), QColor::fromRgba(0xFF047857));
    }

private:
    // Every warning or error printed while a test runs (QML binding and type errors among them).
    std::optional<velta::testing::WarningGuard> _warnings;
};

// The quick view needs a GUI application, unlike the two tests of pure functions and script texts.
QTEST_MAIN(TestVeltaDesktopUpdateUi)
#include "tst_velta_desktop_update_ui.moc"
