// From the pairing screen to the board, in one process: the application root's client hears the
// simulator's UDP announcement on loopback, the card appears, the kitchen worker taps it, types the code
// the simulator shows, and the board replaces the pairing screen. Any QML warning fails the test.
//
// The screens are swapped by a small host on the root's own screen choice (`showBoard`), the way the
// root's QML does it.

#include "pairing_fixture.h"

#include "app/app_startup.h"
#include "app/velta_kds_app.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

using velta::SatelliteConnectionState;
using velta::VeltaKdsApp;
using velta::VeltaPairingScreen;
using velta::testing::PairingViewHarness;
namespace keys = velta::testing::pairing_keys;

namespace {

const char kScreenHostQml[] = R"(
import QtQuick
import Velta.Ui
import Velta.Board
import Velta.Pairing
import Velta.App

Item {
    id: host
    required property VeltaKdsApp app
    required property VeltaPairingScreen pairing

    Loader {
        objectName: "velta_screen_host"
        anchors.fill: parent
        sourceComponent: host.app.showBoard ? boardScreen : pairingScreen
    }

    Component {
        id: pairingScreen
        VeltaPairingView {
            controller: host.pairing
        }
    }

    Component {
        id: boardScreen
        BoardScreen {
            controller: host.app.board
            theme: host.app.theme
        }
    }
}
)";

} // namespace

class TestPairingEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { velta::prepareVeltaApplication(); }

    void fromDiscoveryToTheBoard() {
        velta::testing::QmlWarningGuard guard;
        const quint16 udpPort = velta::testing::freeUdpPort();
        QVERIFY(udpPort != 0);
        auto simulator = velta::testing::startSimulator(QStringLiteral("482913"), udpPort);
        QVERIFY(simulator);

        velta::testing::FakePlatform fake = velta::testing::makeFakePlatformServices();
        auto clipboard = std::make_shared<velta::testing::FakeClipboard>();
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(1280, 720);
        auto* app = new VeltaKdsApp(fake.services, &window);
        velta::VeltaSatelliteClient* client = app->client();
        // The root starts listening on the standard port at once; this test listens on a port of its own.
        QTRY_COMPARE(client->connectionState(), SatelliteConnectionState::discovering);
        client->setDiscoveryPort(udpPort);
        QCoro::waitFor(client->startDiscovery());
        velta::VeltaSatelliteClientTestPeer peer(*client);
        QVERIFY(peer.udpSocket() != nullptr);
        QCOMPARE(peer.udpSocket()->localPort(), udpPort);

        auto pairing = std::make_unique<VeltaPairingScreen>(client, clipboard, fake.services.motion);
        QQmlComponent component(&engine);
        component.setData(kScreenHostQml, QUrl(QStringLiteral("qrc:/pairing_tests/screen_host.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("app"), QVariant::fromValue(app)},
             {QStringLiteral("pairing"), QVariant::fromValue(pairing.get())}},
            engine.rootContext()));
        auto* root = qobject_cast<QQuickItem*>(object.get());
        QVERIFY2(root != nullptr, qPrintable(component.errorString()));
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1280, 720));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(PairingViewHarness::findIn(root, keys::kScreen) != nullptr);

        // The announcement brings the card.
        const QString cardKey =
            keys::kCardPrefix + QStringLiteral("127.0.0.1:") + QString::number(simulator->port());
        QTRY_VERIFY_WITH_TIMEOUT(PairingViewHarness::isShown(PairingViewHarness::findIn(root, cardKey)),
                                 5000);
        QQuickItem* card = PairingViewHarness::findIn(root, cardKey);
        QCOMPARE(card->property("storeName").toString(), QStringLiteral("Bistro Velta (simulateur)"));
        QVERIFY(card->property("pairingCodeRequired").toBool());

        // It asks for the code: the panel opens with the focus in the code field.
        velta::testing::clickItem(card);
        QQuickItem* pinField = PairingViewHarness::findIn(root, keys::kPinField);
        QTRY_VERIFY(pinField != nullptr && pinField->hasActiveFocus());
        QCOMPARE(PairingViewHarness::findIn(root, keys::kPinTitle)->property("text").toString(),
                 QStringLiteral("Appairage sécurisé · Bistro Velta (simulateur)"));
        const QString printedCode = simulator->pairingCode().value_or(QString());
        for (const QChar digit : printedCode) {
            QTest::keyClick(&window, digit.toLatin1());
        }
        QTest::keyClick(&window, Qt::Key_Return);

        // Connected: the board replaces the pairing screen.
        QTRY_VERIFY_WITH_TIMEOUT(PairingViewHarness::isShown(
                                     PairingViewHarness::findIn(root, QStringLiteral("kds_board_scaffold"))),
                                 8000);
        QCOMPARE(client->connectionState(), SatelliteConnectionState::connected);
        QVERIFY(PairingViewHarness::findIn(root, keys::kScreen) == nullptr);
        QCOMPARE(simulator->connectedDeviceIds(), QStringList{client->deviceId()});

        object.reset();
        pairing->dispose();
        app->dispose();
        delete app;
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(guard.warnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestPairingEndToEnd)
#include "tst_pairing_end_to_end.moc"
