// Renders the pairing screen offscreen into PNG files, for reviewing its look without a kitchen PC:
// velta_pairing_screenshots [output folder] (default: ./screenshots/pairing).
//
// Each scene puts the client into one state directly (no master register, no network): the found
// master registers, the connection state and its message, and what the user typed.

#include "mesh_client/velta_satellite_client.h"
#include "screens/pairing/pairing_qml_module.h"
#include "screens/pairing/velta_pairing_screen.h"
#include "support/fake_clipboard.h"
#include "support/fake_platform.h"
#include "support/satellite_client_peer.h"
#include "ui/ui_qml_module.h"
#include "ui/velta_typography.h"

#include <QDir>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <memory>
#include <optional>

namespace {

using velta::DiscoveredMasterPos;
using velta::SatelliteConnectionState;

// Plain data that render() turns into one picture. The scenes in main() name these fields with
// designated initializers, which C++ accepts only in declaration order: moving a field here breaks
// the lists that use it.
struct Scene {
    QString file;
    QSize size{1280, 720};
    SatelliteConnectionState state = SatelliteConnectionState::discovering;
    // The client's own last error. It is separate from localError, which makes the screen produce
    // a message by itself.
    std::optional<QString> errorMessage;
    QList<DiscoveredMasterPos> masters;
    bool rightToLeft = false;
    // What the user did on the screen before the picture.
    QString pin;
    QString payload;
    // When empty, render() does not touch the address field, so it keeps whatever the screen put
    // there.
    QString address;
    // Makes render() connect to the first master that requires a code, so the scene's masters must
    // hold such an entry or nothing happens.
    bool pinRequested = false;
    // Works as a switch: render() looks only at whether a value is present, so an empty QString()
    // is enough, and the words shown come from the screen.
    std::optional<QString> localError;
    QString focus; // objectName of the control that has the keyboard focus
};

// kTwoMasters calls this during static initialization, before main() has built the
// QGuiApplication, so nothing here may depend on the application object.
DiscoveredMasterPos master(const QString& ip, int port, const QString& name, bool codeRequired) {
    DiscoveredMasterPos m;
    m.ip = ip;
    m.port = port;
    m.storeName = name;
    m.pairingCodeRequired = codeRequired;
    m.discoveredAt = QDateTime::currentDateTime();
    return m;
}

const QList<DiscoveredMasterPos> kTwoMasters = {
    master(QStringLiteral("192.168.1.42"), 8089, QStringLiteral("Bistro du Port · Caisse 1"), true),
    master(QStringLiteral("192.168.1.57"), 8089, QStringLiteral("Le Zinc – Terrasse"), false),
};

// Runs a nested event loop for the given time, so that queued events, QML timers and repaints are
// handled. The timer has the loop as its context and cannot fire after it is gone.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Depth first through the visual tree, testing an item before its children, so the first match
// wins. Gives nullptr for a null start or an unknown name.
QQuickItem* findItem(QQuickItem* from, const QString& objectName) {
    if (from == nullptr) {
        return nullptr;
    }
    if (from->objectName() == objectName) {
        return from;
    }
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// The controller is a required property, so it must be handed over at creation. Mirroring is
// inherited by the children, so one flag on the host flips the whole view.
const char kHostQml[] = R"(
import QtQuick
import Velta.Ui
import Velta.Pairing

Item {
    id: host
    required property VeltaPairingScreen controller
    property bool rightToLeft: false
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    VeltaPairingView {
        anchors.fill: parent
        controller: host.controller
    }
}
)";

// Builds a new client, screen and window for each scene, so nothing carries over from the picture
// before. The order matters: state first, then the view, then the user's actions, then the grab.
// False means that no picture was written.
bool render(const Scene& scene, QQmlEngine& engine, const QDir& folder, QTextStream& out) {
    velta::testing::FakePlatform fake = velta::testing::makeFakePlatformServices();
    auto client = std::make_unique<velta::VeltaSatelliteClient>(fake.services);
    // The peer writes straight into the client's fields, which is why peer.notify() has to follow
    // once they are filled.
    velta::VeltaSatelliteClientTestPeer peer(*client);
    peer.deviceIdField() = QStringLiteral("7f3c9a12-4b6e-4d21-9a0f-2c5e8b71d4aa");
    peer.deviceName() = QStringLiteral("KDS-Cuisine-Chaude");
    for (const DiscoveredMasterPos& m : scene.masters) {
        peer.discoveredMastersField().insert(m.key(), m);
    }
    peer.connectionStateField() = scene.state;
    peer.lastErrorMessageField() = scene.errorMessage;

    auto clipboard = std::make_shared<velta::testing::FakeClipboard>();
    // The screen gets a bare pointer to the client, so the client must live longer. It is declared
    // earlier, and locals are destroyed in reverse order.
    auto screen = std::make_unique<velta::VeltaPairingScreen>(client.get(), clipboard);
    screen->setPinText(scene.pin);
    screen->setPayloadText(scene.payload);
    if (!scene.address.isEmpty()) {
        screen->setIpText(scene.address);
    }
    // Told once, after the last field and text, so that listeners read the complete scene and not
    // a half-filled one.
    peer.notify();

    QQmlComponent component(&engine);
    // Nothing is loaded from this URL. It is the base for relative paths and the name that appears
    // in QML error messages.
    component.setData(kHostQml, QUrl(QStringLiteral("qrc:/pairing_screenshots/host.qml")));
    if (component.isError()) {
        out << component.errorString() << Qt::endl;
        return false;
    }
    QQuickWindow window;
    // The digits are alpha, red, green, blue: FF is fully opaque, then 09, 0D and 14 give a
    // near-black blue behind the view.
    window.setColor(QColor::fromRgba(0xFF090D14));
    window.resize(scene.size);
    // The caller owns what create returns, hence the unique_ptr. It is declared after the window,
    // so on an early return the QML tree goes before the window.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(screen.get())},
         {QStringLiteral("rightToLeft"), scene.rightToLeft}},
        engine.rootContext()));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    // Covers both a failed creation, where the object is null, and a root that is not an Item.
    if (item == nullptr) {
        out << "failed to create the pairing screen for " << scene.file << ": " << component.errorString()
            << Qt::endl;
        return false;
    }
    // Sets only the visual parent, ownership stays with the unique_ptr. The size has to be given
    // as well, because a plain QQuickWindow does not resize the items put into it.
    item->setParentItem(window.contentItem());
    item->setSize(scene.size);
    window.show();
    // Lets the window appear and the view settle before the steps below act on it.
    pump(50);
    if (scene.pinRequested) {
        // As after a tap on a card that requires a code, with the code field still empty.
        for (const DiscoveredMasterPos& m : scene.masters) {
            if (m.pairingCodeRequired) {
                screen->_connectToDiscovered(m);
                break;
            }
        }
    }
    if (scene.localError.has_value()) {
        // Pressing "Connecter à la caisse" with nothing filled in gives the screen's own message.
        screen->_submitManualConnection(false);
    }
    if (!scene.focus.isEmpty()) {
        // A name that is not found is passed over: the picture is still taken, without the focus.
        // Tab as the reason makes Qt Quick Controls treat it as keyboard focus, which is what
        // shows a focus mark.
        if (QQuickItem* target = findItem(item, scene.focus)) {
            target->forceActiveFocus(Qt::TabFocusReason);
        }
    }
    // Gives the changes made by the steps above time to reach the scene before it is grabbed.
    pump(250);
    const QImage image = window.grabWindow();
    const QString path = folder.filePath(scene.file);
    if (image.isNull() || !image.save(path)) {
        out << "failed to write " << path << Qt::endl;
        return false;
    }
    out << path << Qt::endl;
    // Taken down from the outside in: the QML tree reads the screen, and the screen points to the
    // client, so each goes before what it uses.
    object.reset();
    screen->dispose();
    client->dispose();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Both must be set before the QGuiApplication exists, since it picks its platform plugin on
    // construction. They replace values from the caller's environment, and the software backend
    // needs no graphics card.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    // Qt Quick Controls takes its style before the first QML that imports it is loaded, so this
    // cannot move below the rendering.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf"));
    QGuiApplication::setFont(velta::VeltaTypography::baseFont());
    velta::useUiQmlModule();
    velta::usePairingQmlModule();

    QTextStream out(stdout);
    const QString target = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots/pairing");
    QDir folder;
    // Creates the missing parent folders too and also succeeds when the folder already exists. A
    // relative path counts from the working directory.
    if (!folder.mkpath(target)) {
        out << "cannot create " << target << Qt::endl;
        return 1;
    }
    folder.setPath(target);

    const QSize wide(1280, 720);
    const QSize compact(390, 844);
    const QString networkError = QStringLiteral(
        "Impossible de joindre la caisse principale (192.168.1.42:8089). Vérifiez le réseau local Wi-Fi / "
        "Ethernet.");
    const QString pairingMessage = QStringLiteral(
        "Code d'appairage requis par la caisse principale. Saisissez le code à 6 chiffres affiché dans Velta "
        "POS.");
    const QString revokedMessage = QStringLiteral(
        "Cet appareil a été révoqué par la caisse principale. Demandez une réautorisation dans Velta POS.");

    // Fields a scene does not name keep the defaults of Scene, so one without a state is
    // discovering.
    QList<Scene> scenes;
    scenes.append({.file = QStringLiteral("wide_discovering.png"), .size = wide, .masters = kTwoMasters});
    scenes.append({.file = QStringLiteral("compact_discovering.png"), .size = compact});
    scenes.append({.file = QStringLiteral("compact_discovering_cards.png"),
                   .size = compact,
                   .masters = kTwoMasters,
                   .focus = QStringLiteral("velta_master_card_192.168.1.57:8089")});
    // Four digits of the six the message asks for, so the code field is pictured half filled.
    scenes.append({.file = QStringLiteral("wide_pairing_code.png"),
                   .size = wide,
                   .state = SatelliteConnectionState::pairingRequired,
                   .errorMessage = pairingMessage,
                   .masters = kTwoMasters,
                   .pin = QStringLiteral("4829"),
                   .address = QStringLiteral("192.168.1.42")});
    scenes.append({.file = QStringLiteral("compact_pairing_code.png"),
                   .size = compact,
                   .masters = kTwoMasters,
                   .pinRequested = true});
    scenes.append({.file = QStringLiteral("wide_revoked.png"),
                   .size = wide,
                   .state = SatelliteConnectionState::revoked,
                   .errorMessage = revokedMessage,
                   .address = QStringLiteral("192.168.1.42")});
    scenes.append({.file = QStringLiteral("compact_revoked.png"),
                   .size = compact,
                   .state = SatelliteConnectionState::revoked,
                   .errorMessage = revokedMessage});
    scenes.append({.file = QStringLiteral("wide_error.png"),
                   .size = wide,
                   .state = SatelliteConnectionState::disconnected,
                   .errorMessage = networkError,
                   .localError = QString()});
    scenes.append({.file = QStringLiteral("compact_error.png"),
                   .size = QSize(360, 780),
                   .state = SatelliteConnectionState::disconnected,
                   .errorMessage = networkError,
                   .masters = kTwoMasters});
    scenes.append(
        {.file = QStringLiteral("wide_capped_1600.png"), .size = QSize(1600, 900), .masters = kTwoMasters});
    scenes.append({.file = QStringLiteral("compact_authenticating.png"),
                   .size = QSize(700, 900),
                   .state = SatelliteConnectionState::authenticating,
                   .masters = kTwoMasters,
                   .address = QStringLiteral("192.168.1.57")});
    scenes.append({.file = QStringLiteral("ar_wide_discovering.png"),
                   .size = wide,
                   .masters = kTwoMasters,
                   .rightToLeft = true});
    // The Arabic stages show the screen's own texts; the client's messages are left out, they are not
    // the screen's to translate.
    scenes.append({.file = QStringLiteral("ar_wide_listening.png"), .size = wide, .rightToLeft = true});
    scenes.append({.file = QStringLiteral("ar_compact_discovering_cards.png"),
                   .size = compact,
                   .masters = kTwoMasters,
                   .rightToLeft = true});
    scenes.append({.file = QStringLiteral("ar_wide_pairing_code.png"),
                   .size = wide,
                   .state = SatelliteConnectionState::pairingRequired,
                   .masters = kTwoMasters,
                   .rightToLeft = true,
                   .pin = QStringLiteral("4829"),
                   .address = QStringLiteral("192.168.1.42")});
    scenes.append({.file = QStringLiteral("ar_compact_pairing_code.png"),
                   .size = compact,
                   .masters = kTwoMasters,
                   .rightToLeft = true,
                   .pinRequested = true});
    scenes.append({.file = QStringLiteral("ar_wide_revoked.png"),
                   .size = wide,
                   .state = SatelliteConnectionState::revoked,
                   .rightToLeft = true,
                   .address = QStringLiteral("192.168.1.42")});
    scenes.append({.file = QStringLiteral("ar_wide_manual_error.png"),
                   .size = wide,
                   .state = SatelliteConnectionState::disconnected,
                   .rightToLeft = true,
                   .localError = QString()});
    scenes.append({.file = QStringLiteral("ar_compact_authenticating.png"),
                   .size = QSize(700, 900),
                   .state = SatelliteConnectionState::authenticating,
                   .masters = kTwoMasters,
                   .rightToLeft = true,
                   .address = QStringLiteral("192.168.1.57")});

    // The display's Arabic texts, as the locale holder installs them for an Arabic locale.
    QTranslator arabic;
    // Loaded ahead of the loop, so a missing catalogue ends the run before any picture is written.
    if (!arabic.load(QStringLiteral(":/velta/i18n/velta_kds_ar.qm"))) {
        out << "the Arabic catalogue is missing" << Qt::endl;
        return 1;
    }
    bool ok = true;
    for (const Scene& scene : std::as_const(scenes)) {
        // Translators are application-wide and outlast a scene, so each scene sets its own case.
        // Removing one that is not installed does no harm.
        if (scene.rightToLeft) {
            QCoreApplication::installTranslator(&arabic);
        } else {
            QCoreApplication::removeTranslator(&arabic);
        }
        // A new engine after the language switch: texts already evaluated by an older engine would
        // stay in the previous language until it was told to retranslate.
        QQmlEngine engine;
        QGuiApplication::setLayoutDirection(scene.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // render() stands first, so one failed scene does not keep the remaining ones from being
        // drawn. The failure still reaches the exit code.
        ok = render(scene, engine, folder, out) && ok;
    }
    return ok ? 0 : 1;
}
