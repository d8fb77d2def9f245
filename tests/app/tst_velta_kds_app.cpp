/*
 * Runs the application's real root object and QML in a window and checks what the user would see
 * as state changes. A test builds its own Shell, fills the fake preferences before start() if it
 * needs stored choices, then drives the client, the preferences or the mouse and looks items up by
 * key. Screen swaps and colour blends finish in later turns of the event loop, so their results
 * are awaited with the QTRY macros, while effects due at once are checked directly. The warning
 * guard is shared by the tests and emptied before each one.
 */
#include "app/app_startup.h"
#include "app/velta_kds_app.h"
#include "app/velta_locale_notifier.h"
#include "mesh_client/velta_satellite_client.h"
#include "support/app_shell.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "support/warning_guard.h"
#include "ui/kds_live_palette.h"
#include "ui/velta_sound_cue.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using velta::KdsPreferencesController;
using velta::KdsSurfacePalette;
using velta::SatelliteConnectionState;
using velta::VeltaKdsApp;

namespace {

// The real root and its QML in an offscreen window, over in-memory platform layers.
using Shell = velta::testing::AppShell;

} // namespace

class TestVeltaKdsApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        velta::prepareVeltaApplication();
        _warnings.emplace();
    }

    void cleanupTestCase() { _warnings.reset(); }

    void init() { _warnings->clear(); }

    // Fails a test that printed a warning even if its own checks passed, so a broken QML binding
    // does not go unnoticed.
    void cleanup() {
        if (!_warnings->warnings().isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("warnings printed:\n") +
                             _warnings->warnings().join(QLatin1Char('\n'))));
        }
    }

    void freshStartIsDarkWithSoundInFrenchOnThePairingScreen() {
        Shell shell;
        QVERIFY(shell.start());
        VeltaKdsApp* app = shell.app;

        QVERIFY(!app->preferences()->lightMode());
        QVERIFY(!app->theme()->isLight());
        // The window's own colour has to follow the theme as well, since it shows wherever the QML
        // paints nothing.
        QCOMPARE(shell.view->color(), KdsSurfacePalette::dark().screenBackground());
        QVERIFY(app->soundCue()->enabled());
        QCOMPARE(app->localeName(), QStringLiteral("fr_FR"));
        QVERIFY(!app->rightToLeft());
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        // The application has its own title; the window keeps the one the host gave it.
        QCOMPARE(app->title(), QStringLiteral("Velta KDS · Écran Cuisine"));
        QCOMPARE(shell.view->title(), QStringLiteral("velta_kds"));

        QVERIFY(app->ownsClient());
        QVERIFY(!app->showBoard());
        QVERIFY(shell.shows("velta_pairing_screen"));
        // The board must be absent from the tree, not just hidden.
        QVERIFY(shell.item("kds_board_scaffold") == nullptr);
        QCOMPARE(shell.text("velta_pairing_title"), QStringLiteral("Velta KDS"));
        QCOMPARE(
            shell.text("velta_pairing_subtitle"),
            QStringLiteral(
                "Écran cuisine tactile multi-stations synchronisé en temps réel avec la caisse principale."));
        QVERIFY(shell.shows("velta_pairing_status_text"));
        QVERIFY(!shell.shows("velta_pairing_client_error"));
        // Reading the defaults wrote nothing.
        QCOMPARE(shell.fake.preferences->writeCount(KdsPreferencesController::lightModeKey), 0);
        QCOMPARE(shell.fake.preferences->writeCount(KdsPreferencesController::soundEnabledKey), 0);
    }

    void storedChoicesApplyFromTheFirstFrame() {
        Shell shell;
        // The choices must be in the store before start(), as the test is about the first frame.
        // The code " AR " is untidy on purpose of the check: spaces and capitals must not matter.
        shell.fake.preferences->values.insert(KdsPreferencesController::lightModeKey, QStringLiteral("true"));
        shell.fake.preferences->values.insert(KdsPreferencesController::soundEnabledKey,
                                              QStringLiteral("false"));
        shell.fake.preferences->values.insert(velta::VeltaLocaleNotifier::localeKey, QStringLiteral(" AR "));
        QVERIFY(shell.start());
        VeltaKdsApp* app = shell.app;

        QVERIFY(app->theme()->isLight());
        // A stored light mode is the starting state and not a change, so no blend from dark may be
        // running.
        QVERIFY(!app->theme()->isTransitioning());
        QCOMPARE(shell.view->color(), KdsSurfacePalette::light().screenBackground());
        QVERIFY(!app->soundCue()->enabled());
        QCOMPARE(app->localeName(), QStringLiteral("ar_MA"));
        QVERIFY(app->rightToLeft());
        // The layout direction belongs to the whole QGuiApplication, not to one window, so it is
        // state that the tests of this process share.
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QVERIFY(app->controlCatalogues().contains(QStringLiteral("qtbase_ar")));
        // The layout is mirrored: text that starts on the left in French starts on the right.
        QQuickItem* subtitle = shell.item("velta_pairing_subtitle");
        QVERIFY(subtitle != nullptr);
        // Mirroring leaves "horizontalAlignment" as written in the QML; the side really used is in
        // the effective property.
        QCOMPARE(subtitle->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        QVERIFY(shell.shows("velta_pairing_screen"));
    }

    // A change of the stored language reaches the live screen: the controller's texts and the QML's own
    // qsTr texts turn Arabic, and French comes back exactly as it was.
    void switchingTheStoredLocaleRetranslatesTheLiveScreen() {
        Shell shell;
        QVERIFY(shell.start());
        VeltaKdsApp* app = shell.app;
        // A control with a qsTr text of its own, created by the view's engine so that a
        // retranslation of that engine reaches it although it is not part of the screen.
        QQmlComponent maker(
            shell.view->engine(),
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Velta/Board/qml/KdsDialogCloseButton.qml")));
        // The theme is handed over at creation, so no binding is evaluated without it. The caller
        // owns the object; being declared after the shell, it is destroyed before the shell and
        // its engine.
        std::unique_ptr<QObject> closeButton(maker.createWithInitialProperties(
            {{QStringLiteral("theme"), QVariant::fromValue(app->theme())}}));
        QVERIFY2(closeButton != nullptr, qPrintable(maker.errorString()));

        const QString frenchCaption = QStringLiteral("CAISSES PRINCIPALES DÉTECTÉES");
        const QString frenchSubtitle = VeltaKdsApp::pairingSubtitle;
        QCOMPARE(shell.text("velta_pairing_detected_caption"), frenchCaption);
        QCOMPARE(shell.text("velta_pairing_subtitle"), frenchSubtitle);
        QCOMPARE(closeButton->property("label").toString(), QStringLiteral("Fermer"));

        shell.fake.preferences->values.insert(velta::VeltaLocaleNotifier::localeKey, QStringLiteral("ar_MA"));
        // The test changes the fake store directly, so the notifier has to be told to read it
        // again.
        app->localeNotifier()->loadFrom(shell.fake.preferences.get());
        QCOMPARE(app->localeName(), QStringLiteral("ar_MA"));
        // Only the first text is awaited. Once it has turned, the others must have turned with it,
        // so they are compared without waiting.
        QTRY_COMPARE(shell.text("velta_pairing_detected_caption"),
                     QStringLiteral("الصناديق الرئيسية المكتشفة"));
        QCOMPARE(shell.text("velta_pairing_subtitle"),
                 QStringLiteral("شاشة مطبخ لمسية متعددة المحطات، متزامنة لحظياً مع الصندوق الرئيسي."));
        QCOMPARE(closeButton->property("label").toString(), QStringLiteral("إغلاق"));
        // The brand is not translated.
        QCOMPARE(shell.text("velta_pairing_title"), QStringLiteral("Velta KDS"));

        // The way back matters as much: the texts must equal the ones seen before the switch,
        // without any Arabic left over.
        shell.fake.preferences->values.insert(velta::VeltaLocaleNotifier::localeKey, QStringLiteral("fr"));
        app->localeNotifier()->loadFrom(shell.fake.preferences.get());
        QCOMPARE(app->localeName(), QStringLiteral("fr_FR"));
        QTRY_COMPARE(shell.text("velta_pairing_detected_caption"), frenchCaption);
        QCOMPARE(shell.text("velta_pairing_subtitle"), frenchSubtitle);
        QCOMPARE(closeButton->property("label").toString(), QStringLiteral("Fermer"));
    }

    // Sets the states directly on the client, so no register or network is needed. Connected shows
    // the board; revoked and pairingRequired lead to the pairing screen, each with its own panel
    // or banner.
    void screenFollowsTheConnectionState() {
        Shell shell;
        QVERIFY(shell.start());
        velta::VeltaSatelliteClient* client = shell.app->client();

        client->setConnectionState(SatelliteConnectionState::connected);
        // Queued: the swap waits for the next loop turn, after what the client published before.
        QVERIFY(!shell.app->showBoard());
        QTRY_VERIFY(shell.shows("kds_board_scaffold"));
        QVERIFY(shell.item("velta_pairing_screen") == nullptr);

        client->setConnectionState(SatelliteConnectionState::revoked);
        // Waiting for one screen before testing that the other is gone keeps the second check from
        // running ahead of the swap.
        QTRY_VERIFY(shell.shows("velta_pairing_screen"));
        QVERIFY(shell.item("kds_board_scaffold") == nullptr);
        QVERIFY(shell.shows("velta_pairing_revoked_banner"));

        client->setConnectionState(SatelliteConnectionState::pairingRequired);
        QTRY_VERIFY(shell.shows("velta_pairing_pin_panel"));
        QVERIFY(!shell.app->showBoard());
    }

    // Once connected, the board stays through a lost link (with the offline band over it); only a session
    // that is gone brings the pairing screen back.
    void boardStaysWhileTheSessionHolds_data() {
        // Holds either the name of a connection state, the word "forgotten", or an error code that
        // the client is to report; the test function tells them apart.
        QTest::addColumn<QString>("loss");
        QTest::addColumn<bool>("boardStays");
        QTest::newRow("link lost") << "disconnected" << true;
        QTest::newRow("reconnecting") << "authenticating" << true;
        QTest::newRow("lease refused") << "INVALID_LEASE" << false;
        QTest::newRow("refused without a code") << "HTTP_401" << false;
        QTest::newRow("revoked") << "revoked" << false;
        QTest::newRow("disconnection chosen") << "forgotten" << false;
    }
    void boardStaysWhileTheSessionHolds() {
        QFETCH(QString, loss);
        QFETCH(bool, boardStays);
        Shell shell;
        QVERIFY(shell.start());
        velta::VeltaSatelliteClient* client = shell.app->client();
        velta::VeltaSatelliteClientTestPeer peer(*client);
        // The address and the lease stand for a session that could be resumed. They are set before
        // the client is connected, so that a later loss can be told from a session that is gone.
        peer.masterIp() = QStringLiteral("127.0.0.1");
        peer.lease() = velta::LanLeaseToken{};
        client->setConnectionState(SatelliteConnectionState::connected);
        QTRY_VERIFY(shell.shows("kds_board_scaffold"));

        if (loss == QLatin1String("authenticating")) {
            client->setConnectionState(SatelliteConnectionState::authenticating);
        } else if (loss == QLatin1String("revoked")) {
            client->setConnectionState(SatelliteConnectionState::revoked);
        } else {
            // The three ways to end up disconnected. "forgotten" clears address and lease, a code
            // such as "INVALID_LEASE" is recorded as the last error, and plain "disconnected"
            // leaves the session as it was. This happens before the state is set, so that it is in
            // place when the change is published.
            if (loss == QLatin1String("forgotten")) {
                peer.masterIp().reset();
                peer.lease().reset();
            } else if (loss != QLatin1String("disconnected")) {
                peer.lastErrorCodeField() = loss;
            }
            client->setConnectionState(SatelliteConnectionState::disconnected);
        }
        if (boardStays) {
            // The band is awaited first, which proves that the loss has reached the screen.
            // Without that, the two checks below could pass simply because nothing had happened
            // yet.
            QTRY_VERIFY(shell.shows("kds_offline_band"));
            QVERIFY(shell.app->showBoard());
            QVERIFY(shell.item("velta_pairing_screen") == nullptr);
        } else {
            QTRY_VERIFY(shell.shows("velta_pairing_screen"));
            QVERIFY(shell.item("kds_board_scaffold") == nullptr);
        }
    }

    // The header's STATS button opens the stats screen over the board, with the history read from the
    // display's data folder; its close button brings the board back.
    void statsScreenOpensFromTheHeaderAndCloses() {
        Shell shell(Shell::Lookup::visualTree);
        QVERIFY(shell.start());
        // The stats button is in the board's header, so the client must be connected before there
        // is anything to tap.
        shell.app->client()->setConnectionState(SatelliteConnectionState::connected);
        QTRY_VERIFY(shell.shows("kds_board_scaffold"));
        QVERIFY(shell.item("kds_stats_screen") == nullptr);

        // Finds a control by key, waits until it is visible and has a width, and clicks its centre
        // once it has stopped moving.
        auto tap = [&](const char* key) {
            QQuickItem* target = nullptr;
            QTRY_VERIFY2((target = shell.item(key)) != nullptr && target->isVisible() && target->width() > 0,
                         key);
            // The board may still be settling into place when it first shows (screen swap, header
            // layout): tap only once the control stands still for a frame, or the tap lands elsewhere.
            QSignalSpy frames(shell.view.get(), &QQuickWindow::frameSwapped);
            QPointF centre;
            // Lies outside the window, so the first reading is not mistaken for a repeat; at least
            // two equal readings are needed.
            QPointF previous(-1, -1);
            // Bounded to 50 rounds of at most 200 ms, about ten seconds. If the control still
            // moves after that, the click goes to the last position read.
            for (int i = 0; i < 50; ++i) {
                centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
                if (centre == previous) {
                    break;
                }
                previous = centre;
                // Asks for a new frame; an idle window might not draw one, and the wait would then
                // run to its limit.
                shell.view->update();
                frames.wait(200);
            }
            QTest::mouseClick(shell.view.get(), Qt::LeftButton, {}, centre.toPoint());
        };
        tap("kds_stats_button");
        QTRY_VERIFY(shell.shows("kds_stats_screen"));
        QVERIFY(shell.app->stats()->isOpen());
        // With no finished ticket in the history, the screen says so instead of showing figures.
        // The text is awaited, as it may come after the screen itself.
        QTRY_COMPARE(shell.text("kds_stats_status"), QStringLiteral("Aucun ticket terminé sur la période"));
        // Shows that the history went into the folder given by the fake platform and not to some
        // other place.
        QVERIFY(QFileInfo::exists(
            QDir(shell.fake.folders->applicationSupportDir()).filePath(velta::KdsStatsHost::fileName)));

        tap("kds_stats_close_btn");
        // Closing removes the screen from the tree, so its lookup returns null, while the board
        // underneath is still there.
        QTRY_VERIFY(shell.item("kds_stats_screen") == nullptr);
        QVERIFY(shell.shows("kds_board_scaffold"));
    }

    void themeToggleBlendsTheWholeWindow() {
        Shell shell;
        QVERIFY(shell.start());
        VeltaKdsApp* app = shell.app;

        // The choice is saved at once, with a single write, while the colours are still on their
        // way.
        app->preferences()->toggleLightMode();
        QVERIFY(app->theme()->isTransitioning());
        QCOMPARE(shell.fake.preferences->writeCount(KdsPreferencesController::lightModeKey), 1);
        // Holds only when the blend has ended, because a colour halfway between dark and light
        // equals neither.
        QTRY_COMPARE(shell.view->color(), KdsSurfacePalette::light().screenBackground());
        // The pairing screen keeps its own dark look whatever the board's theme.
        QVERIFY(shell.shows("velta_pairing_screen"));

        app->preferences()->toggleLightMode();
        QTRY_COMPARE(shell.view->color(), KdsSurfacePalette::dark().screenBackground());
        // Two toggles make two writes in total; the frames of the blend must not add any.
        QCOMPARE(shell.fake.preferences->writeCount(KdsPreferencesController::lightModeKey), 2);
    }

    // Views take their figures' font from the typography singleton.
    void typographyIsAvailableToQml() {
        // A bare engine without the application shell: importing Velta.Ui has to be enough to
        // reach the singleton.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Velta.Ui\n"
                          "Text { text: \"12:05\"; font: VeltaTypography.tabularFont(22, Font.Bold) }",
                          QUrl());
        std::unique_ptr<QObject> text(component.create());
        QVERIFY2(text != nullptr, qPrintable(component.errorString()));
        // The font is read back from the finished Text, so the check covers the value as QML
        // received it: 22 points, bold, with "Noto Sans" as first choice.
        const QFont font = text->property("font").value<QFont>();
        QCOMPARE(font.pointSizeF(), 22.0);
        QCOMPARE(font.weight(), QFont::Bold);
        // value(0) gives an empty string for an empty list, so a missing family fails the
        // comparison instead of crashing.
        QCOMPARE(font.families().value(0), QStringLiteral("Noto Sans"));
    }

    void disposeReleasesEverythingAndIgnoresLateNotifications() {
        Shell shell;
        QVERIFY(shell.start());
        VeltaKdsApp* app = shell.app;
        // Used again after dispose(), which marks the client as disposed but must leave the object
        // itself in place.
        velta::VeltaSatelliteClient* client = app->client();

        app->dispose();
        QVERIFY(app->localeNotifier()->isDisposed());
        QVERIFY(app->preferences()->isDisposed());
        QVERIFY(client->isDisposed());

        // Would bring up the board in a running application; the toggle below would likewise save
        // light mode and start a blend.
        client->setConnectionState(SatelliteConnectionState::connected);
        app->preferences()->toggleLightMode();
        // Gives a queued screen swap time to run if one had been posted. Checked at once, the old
        // screen would prove nothing.
        QTest::qWait(50);
        QVERIFY(!app->showBoard());
        QVERIFY(!app->theme()->isLight());
        QVERIFY(shell.shows("velta_pairing_screen"));
        // The late toggle must not reach the store either, so the count stays at zero.
        QCOMPARE(shell.fake.preferences->writeCount(KdsPreferencesController::lightModeKey), 0);
    }

private:
    // Every warning or error printed while a test runs (QML binding and type errors among them).
    std::optional<velta::testing::WarningGuard> _warnings;
};

QTEST_MAIN(TestVeltaKdsApp)
#include "tst_velta_kds_app.moc"
