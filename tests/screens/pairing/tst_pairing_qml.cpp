// The pairing screen's QML, loaded offscreen on a real client, against the master register simulator:
// fields, buttons and keys drive the client as the kitchen worker would, and what the screen shows is
// read back from the controls by their keys. Any QML warning fails the test.

#include "pairing_fixture.h"
#include "pairing_screen_peer.h"

#include "screens/pairing/velta_pairing_palette.h"
#include "support/fake_motion_settings.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using velta::SatelliteConnectionState;
using velta::VeltaPairingPalette;
using velta::VeltaPairingScreen;
using velta::VeltaSatelliteClient;
using velta::testing::discovered;
using velta::testing::PairingRig;
using velta::testing::PairingViewHarness;
using velta::testing::startSimulator;
namespace keys = velta::testing::pairing_keys;

namespace {

// A null item reads as "<missing>", so a comparison fails with a readable value instead of
// crashing. It also keeps an absent control apart from an empty one: comparing with QString()
// passes for an empty field but not for a missing one.
QString textOf(QQuickItem* item) {
    return item != nullptr ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The notice's message sits in a child item with its own key, so the text is looked up inside the
// notice rather than read from the notice itself.
QString noticeText(QQuickItem* notice) {
    return textOf(PairingViewHarness::findIn(notice, QStringLiteral("velta_pairing_notice_text")));
}

bool hasActiveFocus(QQuickItem* item) {
    return item != nullptr && item->hasActiveFocus();
}

} // namespace

// QtTest runs init() and cleanup() around each test function and each of its data rows, so no
// client, screen or view is carried from one row to the next. A test prepares the rig, calls
// load() to build the view on the rig's screen, then acts through the controls. State set before
// load() exercises the view's initial bindings; state set after it exercises their updates.
class TestPairingQml : public QObject {
    Q_OBJECT

    std::unique_ptr<velta::testing::QmlWarningGuard> _guard;
    // Owns the client, the screen, the clipboard and the fakes. The view is given a raw pointer to
    // the screen, so the rig has to outlive `_ui`, and a test that replaces the screen must do so
    // before load().
    std::unique_ptr<PairingRig> _rig;
    // Declared after the rig, so that even without cleanup() the view would be destroyed first,
    // because members are destroyed in reverse order.
    std::unique_ptr<PairingViewHarness> _ui;

    // Builds a new harness on whatever screen the rig holds at that moment. The default of 1280 by
    // 720 gives the wide layout; a test that wants the compact one passes a width below 860.
    // Callers check the returned root, since nothing can be looked up if the QML failed to load.
    QQuickItem* load(QSize size = {1280, 720}, bool rightToLeft = false) {
        _ui = std::make_unique<PairingViewHarness>();
        return _ui->load(_rig->screen.get(), size, rightToLeft);
    }
    // Searches the view afresh on each call. Layouts are created and destroyed as the width
    // changes, so an item found before a resize across 860 must be looked up again afterwards.
    QQuickItem* item(const QString& key) const { return _ui->find(key); }
    // A false result does not tell a hidden item from an absent one; where the difference matters,
    // the test compares item(key) with nullptr as well.
    bool shown(const QString& key) const { return PairingViewHarness::isShown(item(key)); }
    QQuickItem* card(const velta::DiscoveredMasterPos& master) const {
        return item(keys::kCardPrefix + master.key());
    }

private slots:
    // The guard is created first so that it is already listening while the rig is built.
    void init() {
        _guard = std::make_unique<velta::testing::QmlWarningGuard>();
        _rig = std::make_unique<PairingRig>();
    }

    // The order matters: the view goes before the screen its bindings read, and the warnings are
    // collected after both are gone, so that one raised during teardown also counts. The guard is
    // released before the check because QVERIFY2 returns from the function when it fails.
    void cleanup() {
        _ui.reset();
        _rig.reset();
        const QStringList warnings = _guard->warnings();
        _guard.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // The rows sit on both sides of the two thresholds: 859/860 switches between the compact and
    // wide layouts, 1439/1440 starts capping the content. The content figures of the compact row
    // are placeholders, as the test reads them in the wide layout only.
    void layoutByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<qreal>("contentX");
        QTest::addColumn<qreal>("contentWidth");
        QTest::newRow("859: compact") << 859 << false << 0.0 << 0.0;
        QTest::newRow("860: wide") << 860 << true << 0.0 << 860.0;
        QTest::newRow("1439: whole width") << 1439 << true << 0.0 << 1439.0;
        // From 1440 on, the content is 1320 wide and centred: (1440 - 1320) / 2 = 60 here, and
        // (1920 - 1320) / 2 = 300 in the next row. Crossing the threshold therefore makes the
        // content narrower, from 1439 to 1320.
        QTest::newRow("1440: capped") << 1440 << true << 60.0 << 1320.0;
        QTest::newRow("1920: capped, centred") << 1920 << true << 300.0 << 1320.0;
    }

    void layoutByWidth() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(qreal, contentX);
        QFETCH(qreal, contentWidth);
        QVERIFY(load({width, 800}));
        QCOMPARE(shown(keys::kWideLayout), wide);
        QCOMPARE(shown(keys::kCompactLayout), !wide);
        QCOMPARE(shown(keys::kIdentityRail), wide);
        QCOMPARE(shown(keys::kCompactHeader), !wide);
        if (wide) {
            QQuickItem* content = item(keys::kWideContent);
            QCOMPARE(content->x(), contentX);
            QCOMPARE(content->width(), contentWidth);
            // The rail takes its share of the capped content, not of the window: at 1920 it is
            // 1320 * 0.38 = 501.6 wide, not 729.6.
            QCOMPARE(item(keys::kIdentityRail)->width(), contentWidth * 0.38);
        }
    }

    // Crosses the threshold by a single pixel in both directions on a live view, which catches a
    // layout chosen once at load time.
    void layoutFollowsResizes() {
        QVERIFY(load({1280, 720}));
        QVERIFY(shown(keys::kWideLayout));
        _ui->resize({859, 720});
        QTRY_VERIFY(shown(keys::kCompactLayout));
        // The wide layout must be gone, not merely hidden; otherwise both forms would exist at
        // once and a lookup by key could return a field of the wrong one.
        QVERIFY(item(keys::kWideLayout) == nullptr);
        _ui->resize({860, 720});
        QTRY_VERIFY(shown(keys::kWideLayout));
    }

    void rightToLeftMirrorsTheColumns() {
        QVERIFY(load({1280, 720}, true));
        QQuickItem* rail = item(keys::kIdentityRail);
        QVERIFY(rail != nullptr);
        // At 1280 the content is not capped, so there is no side margin and the rail's right edge
        // touches the window's: with a width of 486.4 its x is 793.6.
        QCOMPARE(rail->x(), 1280 - rail->width());
    }

    // The rail shows the first eight characters in upper case. An identifier shorter than that is
    // shown whole, without padding.
    void identifierInTheRail_data() {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("7 characters") << QStringLiteral("ab12cd3") << QStringLiteral("AB12CD3");
        QTest::newRow("36 characters")
            << QStringLiteral("7f3c9a12-4b6e-4d21-9a0f-2c5e8b71d4aa") << QStringLiteral("7F3C9A12");
    }

    void identifierInTheRail() {
        QFETCH(QString, deviceId);
        QFETCH(QString, shown);
        // Writes the identifier straight into the client's field through the test peer. That
        // bypasses the client's own change signal, hence the explicit notify().
        _rig->peer().deviceIdField() = deviceId;
        _rig->peer().notify();
        QVERIFY(load());
        QQuickItem* row = item(keys::kSpecIdentifier);
        QVERIFY(row != nullptr);
        // The row exposes the item that displays its value through `valueItem`; the text is read
        // there because the row itself also carries a label.
        QCOMPARE(textOf(row->property("valueItem").value<QQuickItem*>()), shown);
    }

    // Payload first: the address fields are overwritten with what it says.
    void payloadWinsOverTheAddress() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        QVERIFY(load());
        velta::testing::typeInto(item(keys::kIpField), QStringLiteral("10.9.9.9"));
        velta::testing::typeInto(item(keys::kPayloadField),
                                 QStringLiteral("127.0.0.1:%1").arg(simulator->port()));
        velta::testing::clickItem(item(keys::kConnectButton));
        QTRY_COMPARE(_rig->client->connectionState(), SatelliteConnectionState::connected);
        // The form must show where the client really connected, so the decoy has been replaced and
        // the port taken from the payload.
        QCOMPARE(textOf(item(keys::kIpField)), QStringLiteral("127.0.0.1"));
        QCOMPARE(textOf(item(keys::kPortField)), QString::number(simulator->port()));
        QVERIFY(!shown(keys::kLocalError));
    }

    // An address typed as "host:port" is split on submit: the address field keeps the host and the
    // port field receives the number. The 700-pixel width runs this through the compact layout,
    // while the payload test uses the wide one.
    void addressAndPortTypedTogether() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        QVERIFY(load({700, 900}));
        velta::testing::typeInto(item(keys::kIpField), QStringLiteral("127.0.0.1:%1").arg(simulator->port()));
        velta::testing::clickItem(item(keys::kConnectButton));
        QTRY_COMPARE(_rig->client->connectionState(), SatelliteConnectionState::connected);
        QCOMPARE(textOf(item(keys::kIpField)), QStringLiteral("127.0.0.1"));
        QCOMPARE(textOf(item(keys::kPortField)), QString::number(simulator->port()));
        QCOMPARE(_rig->client->masterPort(), static_cast<int>(simulator->port()));
    }

    // The port field takes digits only; empty means 8089, out of range gives the message.
    void portFieldRules() {
        QVERIFY(load());
        QQuickItem* port = item(keys::kPortField);
        // Empties the field first, so that the result depends on the typed characters alone.
        port->setProperty("text", QString());
        // The letters are dropped as they are typed, leaving 7, 0, 0, 0, 0. The result, 70000, is
        // made of digits yet lies above 65535, so the same input also serves the range check
        // below.
        velta::testing::typeInto(port, QStringLiteral("7a0b0c00"));
        QCOMPARE(textOf(port), QStringLiteral("70000"));
        velta::testing::typeInto(item(keys::kIpField), QStringLiteral("127.0.0.1"));
        velta::testing::clickItem(item(keys::kConnectButton));
        QTRY_VERIFY(shown(keys::kLocalError));
        QCOMPARE(noticeText(item(keys::kLocalError)),
                 QStringLiteral("Le port réseau doit être compris entre 1 et 65535."));
        // The refusal happens before the client is involved: it has still been given no address.
        QVERIFY(!_rig->client->masterIp().has_value());

        // Both the field and the screen's own copy are emptied, so that the submit below cannot
        // pick up the earlier 70000.
        port->setProperty("text", QString());
        _rig->screen->setPortText(QString());
        velta::testing::clickItem(item(keys::kConnectButton));
        QTRY_COMPARE(_rig->client->masterPort(), 8089);
        QVERIFY(!shown(keys::kLocalError));
        // No simulator runs in this test, so the outcome of the attempt does not matter; the test
        // just waits for it to leave the authenticating state before the rig is torn down.
        QTRY_VERIFY(_rig->client->connectionState() != SatelliteConnectionState::authenticating);
    }

    // Enter in the address field moves on to the port; Enter in the port field submits.
    void enterKeysOfTheManualForm() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        QVERIFY(load());
        QQuickItem* port = item(keys::kPortField);
        velta::testing::typeInto(item(keys::kIpField), QStringLiteral("127.0.0.1"));
        // The key goes to the window, which delivers it to the item with the focus, so this also
        // relies on the address field having kept the focus after the typing.
        velta::testing::pressKey(_ui->window(), Qt::Key_Return);
        QVERIFY(hasActiveFocus(port));
        // No request reached the simulator, so Enter moved the focus without submitting the
        // half-filled form.
        QCOMPARE(PairingRig::authCount(*simulator), 0);
        port->setProperty("text", QString());
        velta::testing::typeInto(port, QString::number(simulator->port()));
        velta::testing::pressKey(_ui->window(), Qt::Key_Return);
        QTRY_COMPARE(_rig->client->connectionState(), SatelliteConnectionState::connected);
    }

    void enterInThePayloadFieldSubmits() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        QVERIFY(load());
        velta::testing::typeInto(item(keys::kPayloadField),
                                 QStringLiteral("127.0.0.1:%1").arg(simulator->port()));
        // Qt::Key_Enter is the keypad key, where the other tests press Qt::Key_Return; the form
        // has to accept both.
        velta::testing::pressKey(_ui->window(), Qt::Key_Enter);
        QTRY_COMPARE(_rig->client->connectionState(), SatelliteConnectionState::connected);
    }

    // A card that requires a code opens the panel titled with its store name, and the code field takes the
    // focus; the 6-digit rule brings the focus back to it; six digits connect.
    void pairingCodeThroughTheCard() {
        auto simulator = startSimulator(QStringLiteral("482913"));
        QVERIFY(simulator);
        // The master is put in the client's list directly, without a UDP announcement. Its last
        // argument marks it as requiring a code, which is what makes a tap open the panel instead
        // of connecting.
        const velta::DiscoveredMasterPos master =
            discovered(QStringLiteral("127.0.0.1"), simulator->port(), QStringLiteral("Chez Paul"), true);
        _rig->addMaster(master);
        QVERIFY(load());
        QVERIFY(!shown(keys::kPinPanel));
        QVERIFY(card(master) != nullptr);
        velta::testing::clickItem(card(master));
        QTRY_VERIFY(shown(keys::kPinPanel));
        QCOMPARE(textOf(item(keys::kPinTitle)), QStringLiteral("Appairage sécurisé · Chez Paul"));
        QQuickItem* pin = item(keys::kPinField);
        QTRY_VERIFY(hasActiveFocus(pin));
        // Tapping the card must not try to connect without a code: the simulator has seen no
        // authentication request yet.
        QCOMPARE(PairingRig::authCount(*simulator), 0);

        // Digits only, at most six.
        velta::testing::typeInto(pin, QStringLiteral("4a8-2 9"));
        QCOMPARE(textOf(pin), QStringLiteral("4829"));
        // Takes the focus away on purpose; otherwise the check after the refused validation would
        // pass even if nothing brought it back.
        item(keys::kIpField)->forceActiveFocus();
        velta::testing::clickItem(item(keys::kPinValidate));
        QTRY_VERIFY(shown(keys::kLocalError));
        QCOMPARE(noticeText(item(keys::kLocalError)),
                 QStringLiteral("Saisissez les 6 chiffres du code d'appairage affiché sur Velta POS."));
        QVERIFY(hasActiveFocus(pin));

        // Continues after "4829": 1 and 3 complete the code and the three 9s are discarded. If the
        // refusal had cleared the field, the result would be "13999" instead.
        velta::testing::typeInto(pin, QStringLiteral("13999"));
        QCOMPARE(textOf(pin), QStringLiteral("482913"));
        velta::testing::pressKey(_ui->window(), Qt::Key_Return);
        QTRY_COMPARE(_rig->client->connectionState(), SatelliteConnectionState::connected);
        // Checks what was actually sent: the code travels as a JSON string, which keeps leading
        // zeros that a number would lose.
        QVERIFY(PairingRig::lastAuthBody(*simulator).contains(QStringLiteral("\"pairing_code\":\"482913\"")));
    }

    // However the code stage comes (the register asks while the worker was typing an address, or the
    // stored lease was refused before the screen showed), the code field has the focus: typed digits land.
    void codeStageTakesTheFocus_data() {
        QTest::addColumn<bool>("askedBeforeShown");
        QTest::newRow("asked while the screen shows") << false;
        QTest::newRow("asked before the screen shows") << true;
    }
    void codeStageTakesTheFocus() {
        QFETCH(bool, askedBeforeShown);
        const QString asked = QStringLiteral("Code d'appairage requis.");
        if (askedBeforeShown) {
            // Before load(), so the view is created with the code stage already active and sees no
            // state change to react to; the focus has to be taken on creation.
            _rig->setState(SatelliteConnectionState::pairingRequired, asked);
        }
        QVERIFY(load());
        if (!askedBeforeShown) {
            QVERIFY(!shown(keys::kPinPanel));
            // Puts the focus in another field first, as if the worker were typing an address, so
            // the panel has to take it over.
            item(keys::kIpField)->forceActiveFocus();
            QTRY_VERIFY(hasActiveFocus(item(keys::kIpField)));
            _rig->setState(SatelliteConnectionState::pairingRequired, asked);
        }
        QTRY_VERIFY(shown(keys::kPinPanel));
        QQuickItem* pin = item(keys::kPinField);
        QTRY_VERIFY(hasActiveFocus(pin));
        // The digits go to the window, not to the code field, so they land wherever the focus
        // really is.
        for (const char digit : {'1', '3', '5', '7'}) {
            QTest::keyClick(&_ui->window(), digit);
        }
        QCOMPARE(textOf(pin), QStringLiteral("1357"));
        // The screen object must have received the digits too, since it is what submits the code.
        QCOMPARE(_rig->screen->pinText(), QStringLiteral("1357"));
    }

    void panelStaysOpenUntilCancelled() {
        QVERIFY(load());
        _rig->setState(SatelliteConnectionState::pairingRequired, QStringLiteral("Code d'appairage requis."));
        QTRY_VERIFY(shown(keys::kPinPanel));
        // A request for a code is not shown as an error: the panel stands in for the client's
        // message.
        QVERIFY(!shown(keys::kClientError));
        // The client leaves the pairing-required state by itself, for example when discovery
        // resumes. The panel must survive that, or the worker would lose the code halfway through
        // typing it.
        _rig->setState(SatelliteConnectionState::discovering);
        QVERIFY(shown(keys::kPinPanel));
        velta::testing::typeInto(item(keys::kPinField), QStringLiteral("12"));
        velta::testing::clickItem(item(keys::kPinCancel));
        QTRY_VERIFY(!shown(keys::kPinPanel));
        // Cancelling also empties the code, so the "12" typed here does not reappear when the
        // panel is next opened.
        QCOMPARE(_rig->screen->pinText(), QString());
    }

    void scanShowsItsResultLine() {
        auto simulator =
            startSimulator(std::nullopt, std::nullopt, QHostAddress(QStringLiteral("127.0.80.7")), 0,
                           QStringLiteral("Le Zinc"));
        QVERIFY(simulator);
        _rig->client->setProbePort(simulator->port());
        _rig->screen->setSubnetScan([](VeltaSatelliteClient& client) {
            return velta::VeltaSatelliteClientTestPeer(client).scanSubnetPrefixes(
                {QStringLiteral("127.0.80")});
        });
        QVERIFY(load());
        QQuickItem* scan = item(keys::kScanButton);
        QVERIFY(!shown(keys::kScanMessage));
        QVERIFY(shown(keys::kEmptyDiscovery));
        velta::testing::clickItem(scan);
        // Checked straight after the click, without waiting: the running message, the button's
        // label and its disabled state must be in place before control returns to the event loop,
        // or a second tap could start another scan.
        QVERIFY(shown(keys::kScanMessage));
        QCOMPARE(textOf(item(keys::kScanMessage)),
                 QStringLiteral("Analyse du sous-réseau LAN (/24) en cours…"));
        QCOMPARE(textOf(scan), QStringLiteral("Scan LAN (/24)…"));
        QVERIFY(!scan->isEnabled());
        // Waits for the result line, whose singular wording goes with one register found. The
        // timeout is longer than the default because a whole /24 range is probed.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(item(keys::kScanMessage)),
                                  QStringLiteral("1 caisse détectée sur le réseau LAN."), 10000);
        QCOMPARE(textOf(scan), QStringLiteral("Scan réseau LAN (/24)"));
        QVERIFY(scan->isEnabled());
        QVERIFY(!shown(keys::kEmptyDiscovery));
        QVERIFY(
            shown(keys::kCardPrefix + QStringLiteral("127.0.80.7:") + QString::number(simulator->port())));
    }

    // While a connection attempt runs the connect button says so and nothing else can start one.
    void connectingInProgress() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        // The answer waits until every refused action has been tried, however long they take.
        simulator->holdResponses(QStringLiteral("/api/mesh/auth"));
        const velta::DiscoveredMasterPos master =
            discovered(QStringLiteral("127.0.0.1"), simulator->port(), QStringLiteral("Le Zinc"), false);
        _rig->addMaster(master);
        QVERIFY(load());
        QQuickItem* connect = item(keys::kConnectButton);
        QCOMPARE(textOf(connect), QStringLiteral("Connecter à la caisse"));
        velta::testing::typeInto(item(keys::kIpField), QStringLiteral("127.0.0.1"));
        _rig->screen->setPortText(QString::number(simulator->port()));
        velta::testing::clickItem(connect);
        // From here on the attempt stays pending, so the checks below are not racing the
        // simulator's answer.
        QTRY_VERIFY(_rig->screen->busy());
        QCOMPARE(textOf(connect), QStringLiteral("Connexion en cours…"));
        QVERIFY(!connect->isEnabled());
        QVERIFY(PairingViewHarness::isShown(
            PairingViewHarness::findIn(connect, QStringLiteral("velta_pairing_button_spinner"))));
        for (const QString& key :
             {keys::kScanButton, keys::kRefreshButton, keys::kPasteButton, keys::kDemoButton}) {
            QVERIFY2(!item(key)->isEnabled(), qPrintable(key));
        }
        QVERIFY(!card(master)->isEnabled());
        // Both clicks target disabled controls and must have no effect; the request count after
        // the connection is what proves it.
        velta::testing::clickItem(card(master));
        velta::testing::clickItem(connect);
        QTRY_COMPARE(simulator->heldResponseCount(), 1);
        simulator->releaseHeldResponses();
        QTRY_COMPARE_WITH_TIMEOUT(_rig->client->connectionState(), SatelliteConnectionState::connected, 8000);
        // A single request in all: neither the card nor the second press of the connect button
        // sent another.
        QCOMPARE(PairingRig::authCount(*simulator), 1);
        QCOMPARE(textOf(connect), QStringLiteral("Connecter à la caisse"));
        QVERIFY(card(master)->isEnabled());
    }

    // The revoked banner's "Changer de caisse" empties the code and the payload only.
    void changeOfMasterFromTheBanner() {
        // Changing master restarts discovery, which opens a UDP socket; a free port keeps it clear
        // of whatever else listens on this machine.
        _rig->client->setDiscoveryPort(velta::testing::freeUdpPort());
        QVERIFY(load());
        // Fills all four texts, so that the end of the test can tell the two that are kept from
        // the two that are emptied.
        _rig->screen->setIpText(QStringLiteral("192.168.1.42"));
        _rig->screen->setPortText(QStringLiteral("9000"));
        _rig->screen->setPinText(QStringLiteral("123456"));
        _rig->screen->setPayloadText(QStringLiteral("192.168.1.42:9000"));
        _rig->setState(SatelliteConnectionState::revoked,
                       QStringLiteral("Cet appareil a été révoqué par la caisse principale."));
        QTRY_VERIFY(shown(keys::kRevokedBanner));
        // The revocation message appears in the banner's detail line, so the ordinary error notice
        // must not repeat it.
        QVERIFY(!shown(keys::kClientError));
        QCOMPARE(textOf(item(QStringLiteral("velta_pairing_revoked_title"))),
                 QStringLiteral("Appareil révoqué par la caisse principale"));
        QCOMPARE(textOf(item(QStringLiteral("velta_pairing_revoked_detail"))),
                 QStringLiteral("Cet appareil a été révoqué par la caisse principale."));
        QCOMPARE(textOf(item(keys::kStatusText)), QStringLiteral("Terminal révoqué par la caisse"));
        velta::testing::clickItem(item(keys::kChangeMasterButton));
        QTRY_COMPARE(_rig->client->connectionState(), SatelliteConnectionState::discovering);
        QCOMPARE(textOf(item(keys::kIpField)), QStringLiteral("192.168.1.42"));
        QCOMPARE(textOf(item(keys::kPortField)), QStringLiteral("9000"));
        QCOMPARE(textOf(item(keys::kPinField)), QString());
        QCOMPARE(textOf(item(keys::kPayloadField)), QString());
        QVERIFY(!shown(keys::kRevokedBanner));
    }

    // Two conditions are needed for the pulse: a state that calls for it and motion being allowed.
    // Each of the two still rows breaks just one of them.
    void statusDotPulsesOnlyWhenItMay_data() {
        QTest::addColumn<SatelliteConnectionState>("state");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("animating");
        QTest::newRow("discovering") << SatelliteConnectionState::discovering << false << true;
        QTest::newRow("discovering, reduced motion")
            << SatelliteConnectionState::discovering << true << false;
        QTest::newRow("pairing required") << SatelliteConnectionState::pairingRequired << false << false;
    }

    void statusDotPulsesOnlyWhenItMay() {
        QFETCH(SatelliteConnectionState, state);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, animating);
        _rig->fake.motion->allowed = !reducedMotion;
        // The screen is rebuilt after the motion setting changes, so that it starts out with the
        // new value, and before load(), because the view keeps a pointer to it.
        _rig->screen =
            std::make_unique<VeltaPairingScreen>(_rig->client.get(), _rig->clipboard, _rig->fake.motion);
        _rig->setState(state);
        QVERIFY(load());
        QQuickItem* dot = item(keys::kStatusDot);
        QVERIFY(dot != nullptr);
        QCOMPARE(dot->width(), 18.0);
        QCOMPARE(dot->property("animating").toBool(), animating);
        QCOMPARE(dot->property("periodMs").toInt(), 1600);
        QQuickItem* ring = PairingViewHarness::findIn(dot, QStringLiteral("velta_pairing_status_ring"));
        QCOMPARE(ring->isVisible(), animating);
        if (!animating) {
            // A dot at rest must sit at the start of its cycle, not frozen partway through a
            // pulse.
            QCOMPARE(dot->property("t").toReal(), 0.0);
        }
    }

    // Tab reaches the card; with the focus it shows the 2.4-pixel accent border wherever the pointer is,
    // and Enter or Space connects unless the client is busy.
    void cardKeyboardFocus() {
        auto simulator = startSimulator();
        QVERIFY(simulator);
        const velta::DiscoveredMasterPos master =
            discovered(QStringLiteral("127.0.0.1"), simulator->port(), QStringLiteral("Le Zinc"), false);
        _rig->addMaster(master);
        QVERIFY(load());
        QQuickItem* target = card(master);
        QVERIFY(target != nullptr);
        item(keys::kScanButton)->forceActiveFocus(Qt::TabFocusReason);
        // The number of Tab stops between the scan button and the card is not fixed here; the
        // bound ends the loop if the card cannot be reached, and the check after it then fails.
        for (int i = 0; i < 6 && !target->hasActiveFocus(); ++i) {
            velta::testing::pressKey(_ui->window(), Qt::Key_Tab);
        }
        QVERIFY(target->hasActiveFocus());
        QTRY_COMPARE(target->property("borderWidth").toReal(), 2.4);
        QVERIFY(target->property("highlighted").toBool());
        // The pointer is elsewhere, so the highlight comes from the keyboard focus alone.
        QVERIFY(!target->property("hovered").toBool());

        // Puts the client in its busy state without sending anything, so any request the simulator
        // counts would come from the key press.
        _rig->setState(SatelliteConnectionState::authenticating);
        velta::testing::pressKey(_ui->window(), Qt::Key_Return);
        // An absence cannot be waited for, so a wrongly sent request is given 50 ms to arrive
        // before the count is read.
        QTest::qWait(50);
        QCOMPARE(PairingRig::authCount(*simulator), 0);
        _rig->setState(SatelliteConnectionState::discovering);
        QTRY_VERIFY(target->isEnabled());
        // The card was disabled while the client was busy, and Qt Quick takes the active focus
        // from a disabled item, so it has to be given back before Space is pressed.
        target->forceActiveFocus(Qt::TabFocusReason);
        velta::testing::pressKey(_ui->window(), Qt::Key_Space);
        QTRY_COMPARE(_rig->client->connectionState(), SatelliteConnectionState::connected);
        QCOMPARE(PairingRig::authCount(*simulator), 1);
    }

    void cardHover() {
        const velta::DiscoveredMasterPos master =
            discovered(QStringLiteral("10.0.0.5"), 8089, QStringLiteral("Le Zinc"), false);
        _rig->addMaster(master);
        QVERIFY(load());
        QQuickItem* target = card(master);
        QVERIFY(!target->property("highlighted").toBool());
        QCOMPARE(target->property("borderWidth").toReal(), 1.0);
        // The point is a third of the way across and halfway down the card, in scene coordinates,
        // which are also the window's.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 3, target->height() / 2));
        QTest::mouseMove(&_ui->window(), centre.toPoint());
        QTRY_VERIFY(target->property("hovered").toBool());
        QVERIFY(target->property("highlighted").toBool());
        // Hovering highlights the card but leaves the border at 1 pixel; the 2.4-pixel border
        // belongs to keyboard focus, so the two can be told apart.
        QCOMPARE(target->property("borderWidth").toReal(), 1.0);
        QQuickItem* action = PairingViewHarness::findIn(target, QStringLiteral("velta_master_card_action"));
        QCOMPARE(action->property("color").value<QColor>(), VeltaPairingPalette::accent());
        // The window's corner lies outside the card, so the hover ends and the action returns to
        // its soft colour.
        QTest::mouseMove(&_ui->window(), QPoint(1, 1));
        QTRY_VERIFY(!target->property("hovered").toBool());
        QCOMPARE(action->property("color").value<QColor>(), VeltaPairingPalette::accentSoftFill());
    }

    // Two separate thresholds: the paste button gains its label somewhere between 360 and 430, the
    // card leaves its compact form between 430 and 600. The rows do not pin the exact widths.
    void narrowScreenForms_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compactCard");
        QTest::addColumn<bool>("iconOnlyPaste");
        QTest::newRow("360") << 360 << true << true;
        QTest::newRow("430") << 430 << true << false;
        QTest::newRow("600") << 600 << false << false;
    }

    void narrowScreenForms() {
        QFETCH(int, width);
        QFETCH(bool, compactCard);
        QFETCH(bool, iconOnlyPaste);
        const velta::DiscoveredMasterPos master =
            discovered(QStringLiteral("10.0.0.5"), 8089, QStringLiteral("Le Zinc"), true);
        _rig->addMaster(master);
        QVERIFY(load({width, 800}));
        QQuickItem* target = card(master);
        QCOMPARE(target->property("compact").toBool(), compactCard);
        QQuickItem* action = PairingViewHarness::findIn(target, QStringLiteral("velta_master_card_action"));
        if (compactCard) {
            QTRY_COMPARE(action->width(), 56.0);
            QCOMPARE(action->height(), 56.0);
        } else {
            QVERIFY(action->width() <= 140);
            QVERIFY(action->height() >= 56);
        }
        QCOMPARE(textOf(PairingViewHarness::findIn(target, QStringLiteral("velta_master_card_icon"))),
                 QStringLiteral("lock"));
        QQuickItem* paste = item(keys::kPasteButton);
        QCOMPARE(paste->property("iconOnly").toBool(), iconOnlyPaste);
        // The label stays in the property even when just the icon is drawn, so the button keeps
        // its name at any width.
        QCOMPARE(textOf(paste), QStringLiteral("Coller"));
        if (iconOnlyPaste) {
            QCOMPARE(paste->width(), paste->height());
        }
    }

    // Combines states that rarely occur together so that all the controls exist in one view:
    // revoked brings the banner's two buttons, the code request opens the panel, and the added
    // master supplies the card.
    void touchTargets() {
        _rig->addMaster(discovered(QStringLiteral("10.0.0.5"), 8089, QStringLiteral("Le Zinc"), false));
        _rig->setState(SatelliteConnectionState::revoked, QStringLiteral("Révoqué."));
        // The revoked state does not ask for a code, so the request flag is set directly through
        // the test peer and notify() makes the view read it again.
        velta::VeltaPairingScreenTestPeer(*_rig->screen).pinRequested() = true;
        _rig->peer().notify();
        QVERIFY(load({390, 844}));
        // Every control finger-sized for wet hands: 56 pixels, the master cards taller.
        const QList<QPair<QString, qreal>> minimums = {
            {keys::kConnectButton, 56},      {keys::kPinValidate, 56},
            {keys::kPinCancel, 56},          {keys::kRetryButton, 56},
            {keys::kChangeMasterButton, 56}, {keys::kPasteButton, 56},
            {keys::kDemoButton, 56},         {keys::kScanButton, 56},
            {keys::kRefreshButton, 56},      {keys::kCardPrefix + QStringLiteral("10.0.0.5:8089"), 72},
        };
        for (const auto& [key, minimum] : minimums) {
            QQuickItem* control = item(key);
            QVERIFY2(control != nullptr, qPrintable(key));
            QVERIFY2(control->height() >= minimum,
                     qPrintable(key + QStringLiteral(" ") + QString::number(control->height())));
        }
        // The banner's buttons are never disabled.
        _rig->setState(SatelliteConnectionState::revoked, QStringLiteral("Révoqué."));
        QVERIFY(item(keys::kRetryButton)->isEnabled());
        QVERIFY(item(keys::kChangeMasterButton)->isEnabled());
    }

    void clientMessageAndLocalMessage() {
        QVERIFY(load());
        _rig->setState(SatelliteConnectionState::disconnected,
                       QStringLiteral("Impossible de joindre la caisse principale (10.0.0.5:8089)."));
        QTRY_VERIFY(shown(keys::kClientError));
        // The address is empty, so the form refuses it locally. The client's earlier message must
        // stay on screen, above the new one, since the two describe different problems.
        velta::testing::clickItem(item(keys::kConnectButton));
        QTRY_VERIFY(shown(keys::kLocalError));
        QCOMPARE(noticeText(item(keys::kClientError)),
                 QStringLiteral("Impossible de joindre la caisse principale (10.0.0.5:8089)."));
        QCOMPARE(noticeText(item(keys::kLocalError)),
                 QStringLiteral("Saisissez l'adresse IP locale de la caisse principale (ex. 192.168.1.42)."));
        QTRY_VERIFY(item(keys::kClientError)->y() < item(keys::kLocalError)->y());
    }

    // Names and messages come from whatever answers on the LAN: markup in them is shown as typed, never
    // read as rich text (which could make Qt fetch an image from an address of the sender's choosing).
    void registerTextsShowAsTyped() {
        const QString markup = QStringLiteral("<b>Chez</b> <img src=\"http://127.0.0.1:9/x.png\">");
        _rig->addMaster(discovered(QStringLiteral("127.0.0.1"), 8089, markup, false));
        QVERIFY(load());
        _rig->setState(SatelliteConnectionState::disconnected, QStringLiteral("Refus : ") + markup);
        QTRY_VERIFY(shown(keys::kClientError));
        QStringList shownWithMarkup;
        for (QQuickItem* text : PairingViewHarness::findAll(_ui->window().contentItem(), QString())) {
            // Covers any text item that contains the markup, wherever it sits; `contains` is
            // needed because the notice puts "Refus : " in front of it.
            if (text->inherits("QQuickText") && text->property("text").toString().contains(markup)) {
                QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
                shownWithMarkup.append(text->property("text").toString());
            }
        }
        // Without a minimum count the loop would pass when it found no matching text at all.
        QVERIFY2(shownWithMarkup.size() >= 2,
                 qPrintable(shownWithMarkup.join(u'|'))); // the card and the notice
    }

    // Pasting a JSON payload fills the address and the port and keeps the raw text in the payload
    // field. It does not connect: the client stays disconnected until the worker submits.
    void pasteButtonFillsTheFields() {
        _rig->clipboard->text = QStringLiteral("{\"ip\":\"10.0.0.5\",\"port\":9000,\"store\":\"Le Zinc\"}");
        QVERIFY(load());
        velta::testing::clickItem(item(keys::kPasteButton));
        QTRY_COMPARE(textOf(item(keys::kIpField)), QStringLiteral("10.0.0.5"));
        QCOMPARE(textOf(item(keys::kPortField)), QStringLiteral("9000"));
        QCOMPARE(textOf(item(keys::kPayloadField)), _rig->clipboard->text.value());
        QCOMPARE(_rig->client->connectionState(), SatelliteConnectionState::disconnected);
    }
};

QTEST_MAIN(TestPairingQml)
#include "tst_pairing_qml.moc"
