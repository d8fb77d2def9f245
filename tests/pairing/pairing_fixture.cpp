/*
 * Gives the pairing tests their two kinds of support: a rig that runs a real client and screen on
 * fake services, and a harness that shows the pairing view in a real window. The rig either talks
 * to a master simulator over the network or has client state written straight into its fields,
 * followed by a notify so that the screen reacts. The harness loads a small host QML document
 * around the view; free functions then search the item tree, wait for a frame and send mouse and
 * key events. A warning guard collects QML messages through a process-wide handler, so its list
 * and counter are shared by all guards and protected by a mutex.
 */
#include "pairing_fixture.h"

#include "mesh_client/pairing/pairing_qml_types.h"
#include "ui/velta_typography.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <functional>

namespace velta::testing {

// Binding to port 0 lets the system pick an unused port on the loopback address. Nothing holds the
// port after the return, so the number is a hint to use at once; 0 means that the bind failed.
quint16 freeUdpPort() {
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    // The number has to be read before close(), which resets the socket's local port to 0.
    const quint16 port = socket.localPort();
    socket.close();
    return port;
}

// Returns a running simulator, or nullptr with a logged reason when start() fails, so callers
// check the pointer first. Announcing is switched on by the mere presence of announcePort; without
// it the announce port and interval keep their defaults.
std::unique_ptr<sim::VeltaMasterSimulator> startSimulator(std::optional<QString> pairingCode,
                                                          std::optional<quint16> announcePort,
                                                          QHostAddress host, quint16 port,
                                                          const QString& storeName) {
    sim::MasterSimConfig config;
    config.host = host;
    config.port = port;
    config.pairingCode = std::move(pairingCode);
    config.identity.storeName = storeName;
    config.announce = announcePort.has_value();
    if (announcePort.has_value()) {
        config.announcePort = *announcePort;
        config.announceInterval = std::chrono::milliseconds(200);
    }
    auto simulator = std::make_unique<sim::VeltaMasterSimulator>(config);
    QString error;
    if (!simulator->start(&error)) {
        qWarning().noquote() << "simulator did not start:" << error;
        return nullptr;
    }
    return simulator;
}

DiscoveredMasterPos discovered(const QString& ip, qint64 port, const QString& storeName, bool codeRequired) {
    DiscoveredMasterPos master;
    master.ip = ip;
    master.port = port;
    master.storeName = storeName;
    master.pairingCodeRequired = codeRequired;
    master.discoveredAt = QDateTime::currentDateTime();
    return master;
}

// The client must exist before the screen, because the screen is handed a raw pointer to it. The
// subnet probe gets 300 ms against 4000 ms for the other two timeouts.
PairingRig::PairingRig() {
    VeltaSatelliteClient::Timings timings;
    timings.requestTimeout = std::chrono::milliseconds(4000);
    timings.webSocketOpenTimeout = std::chrono::milliseconds(4000);
    timings.subnetProbeTimeout = std::chrono::milliseconds(300);
    client = std::make_unique<VeltaSatelliteClient>(fake.services, timings,
                                                    [] { return QDateTime::currentDateTime(); });
    screen = std::make_unique<VeltaPairingScreen>(client.get(), clipboard, fake.services.motion);
}

// Teardown runs against the order of construction: the screen goes first because it still points
// at the client. The event loop turns inside the body, while both objects are alive; the members
// are destroyed only afterwards.
PairingRig::~PairingRig() {
    screen->dispose();
    client->dispose();
    // The client's sockets and replies are released on the next loop turns.
    QCoreApplication::processEvents();
}

// Puts the client into a state without any network traffic. Both fields are written before the
// single notify(), so a listener sees the new state together with its message; an empty optional
// clears an earlier message.
void PairingRig::setState(SatelliteConnectionState state, std::optional<QString> message) {
    peer().connectionStateField() = state;
    peer().lastErrorMessageField() = std::move(message);
    peer().notify();
}

void PairingRig::addMaster(const DiscoveredMasterPos& master) {
    peer().discoveredMastersField().insert(master.key(), master);
    peer().notify();
}

int PairingRig::authCount(const sim::VeltaMasterSimulator& simulator) {
    return static_cast<int>(simulator.requestsTo(QStringLiteral("/api/mesh/auth")).size());
}

// Gives the body of the newest auth request, or a null string when there was none; the emptiness
// check is needed because constLast() requires a non-empty list.
QString PairingRig::lastAuthBody(const sim::VeltaMasterSimulator& simulator) {
    const QList<sim::SimRequestRecord> requests = simulator.requestsTo(QStringLiteral("/api/mesh/auth"));
    return requests.isEmpty() ? QString() : QString::fromUtf8(requests.constLast().body);
}

// ---- QML ----

namespace {

// Guards the warning list and the guard counter, since Qt may call a message handler from any
// thread.
QMutex g_mutex;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;
int g_guards = 0;

// Warnings of the QML engine and of Qt Quick: binding errors, failed loads, layout loops, missing
// properties. (They carry a QML category or name the .qml file.)
bool isQmlWarning(const QMessageLogContext& context, const QString& message) {
    // The category pointer may be null, so it is replaced by an empty text before the prefix
    // tests. A message in category "default" still counts if it mentions something like
    // "Main.qml:12".
    const QByteArray category(context.category != nullptr ? context.category : "");
    return category.startsWith("qml") || category.startsWith("js") || category.startsWith("qt.qml") ||
           category.startsWith("qt.quick") || message.contains(QLatin1String(".qml")) ||
           message.contains(QLatin1String("QML"));
}

// Records matching warnings, criticals and fatals, then passes every message on to the earlier
// handler, so normal test output stays complete. The lock ends before the forwarding, so the
// earlier handler does not run under the mutex.
void guardHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
        isQmlWarning(context, message)) {
        QMutexLocker lock(&g_mutex);
        g_warnings.append(message);
    }
    if (g_previous != nullptr) {
        g_previous(type, context, message);
    }
}

// Mirroring is set on the host and inherited by its children, so the view itself needs no switch
// for right-to-left. The controller is a required property: creation fails unless it is supplied
// as an initial property.
const char kHostQml[] = R"(
import QtQuick
import Velta 1.0
import "qrc:/velta/mesh_client/pairing/qml"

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

// Walks the visual tree depth first, parent before children. A false from visit skips that item's
// children but not its siblings; the seen set keeps an item from being visited twice.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& visit, QSet<QQuickItem*>& seen) {
    if (item == nullptr || seen.contains(item)) {
        return;
    }
    seen.insert(item);
    if (!visit(item)) {
        return;
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, visit, seen);
    }
}

} // namespace

// Guards may nest: the first one (counter 0 to 1) installs the handler, a second (1 to 2) reuses
// it. Installing again would make guardHandler its own predecessor and recurse without end. Each
// new guard empties the shared list, including what an outer guard has gathered.
QmlWarningGuard::QmlWarningGuard() {
    QMutexLocker lock(&g_mutex);
    if (g_guards++ == 0) {
        g_previous = qInstallMessageHandler(&guardHandler);
    }
    g_warnings.clear();
}

QmlWarningGuard::~QmlWarningGuard() {
    QMutexLocker lock(&g_mutex);
    // Only the last guard to go puts the earlier handler back.
    if (--g_guards == 0) {
        qInstallMessageHandler(g_previous);
        g_previous = nullptr;
    }
}

QStringList QmlWarningGuard::warnings() const {
    QMutexLocker lock(&g_mutex);
    return g_warnings;
}

// Runs once per process, as the style, fonts and type registrations are global. A QGuiApplication
// must already exist for the font calls.
void preparePairingQmlEnvironment() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    // Qt requires the style to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/velta/fonts/MaterialIcons-Regular.ttf"));
    QGuiApplication::setFont(VeltaTypography::baseFont());
    qmlRegisterSingletonType<VeltaTypography>(
        "Velta", 1, 0, "VeltaTypography",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new VeltaTypography(); });
    registerPairingQmlTypes("Velta");
}

PairingViewHarness::PairingViewHarness() {
    preparePairingQmlEnvironment();
    _engine = std::make_unique<QQmlEngine>();
    _window = std::make_unique<QQuickWindow>();
}

// The item goes before the window that shows it and the engine that created it; the engine goes
// last.
PairingViewHarness::~PairingViewHarness() {
    delete _root;
    _root = nullptr;
    _window.reset();
    _engine.reset();
}

// Creates the host item, puts it in the window and waits until the window is exposed and active. A
// failed creation returns nullptr and leaves the previous root in place, because that one is
// deleted only after the new item exists. The harness keeps ownership of the returned item.
QQuickItem* PairingViewHarness::load(VeltaPairingScreen* controller, QSize size, bool rightToLeft) {
    QQmlComponent component(_engine.get());
    // The URL is the base for relative imports and names the document in messages; its ".qml"
    // ending also makes those messages match the warning guard's filter.
    component.setData(kHostQml, QUrl(QStringLiteral("qrc:/pairing_tests/host.qml")));
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(controller)},
         {QStringLiteral("rightToLeft"), rightToLeft}},
        _engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        qWarning().noquote() << "pairing screen not created:" << component.errorString();
        delete object;
        return nullptr;
    }
    delete _root;
    _root = item;
    _window->resize(size);
    item->setParentItem(_window->contentItem());
    item->setSize(size);
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        qWarning() << "window not exposed";
    }
    // Key events and focus need an active window. Both waits merely log a timeout, and loading
    // continues.
    _window->requestActivate();
    if (!QTest::qWaitForWindowActive(_window.get())) {
        qWarning() << "window not active";
    }
    return item;
}

void PairingViewHarness::resize(QSize size) {
    _window->resize(size);
    // The root item does not follow the window's size by itself, so it is resized along with it.
    if (_root != nullptr) {
        _root->setSize(size);
    }
    QCoreApplication::processEvents();
}

QImage PairingViewHarness::render() {
    QCoreApplication::processEvents();
    return _window->grabWindow();
}

// Returns the first match in tree order, with root itself included, or nullptr. Once something is
// found, the condition keeps later siblings from replacing it.
QQuickItem* PairingViewHarness::findIn(QQuickItem* root, const QString& objectName) {
    QQuickItem* found = nullptr;
    QSet<QQuickItem*> seen;
    collect(
        root,
        [&](QQuickItem* item) {
            if (found == nullptr && item->objectName() == objectName) {
                found = item;
            }
            return found == nullptr;
        },
        seen);
    return found;
}

// Unlike findIn, this leaves root out and goes on below a match, so nested items with the prefix
// are listed too.
QList<QQuickItem*> PairingViewHarness::findAll(QQuickItem* root, const QString& prefix) {
    QList<QQuickItem*> found;
    QSet<QQuickItem*> seen;
    collect(
        root,
        [&](QQuickItem* item) {
            if (item != root && item->objectName().startsWith(prefix)) {
                found.append(item);
            }
            return true;
        },
        seen);
    return found;
}

// The walk up to the top is needed for opacity, which is not passed down to the child's own value:
// an item with opacity 1 inside a parent with opacity 0 counts as hidden. A null item is not
// shown.
bool PairingViewHarness::isShown(const QQuickItem* item) {
    for (const QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
        if (!at->isVisible() || at->opacity() <= 0) {
            return false;
        }
    }
    return item != nullptr;
}

void waitForFrame(QQuickWindow* window) {
    // A fresh frame means the layouts have placed every item that was just created or moved.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    // The spy is connected before the update is requested, so the frame cannot slip by unnoticed.
    window->requestUpdate();
    if (!frames.wait(2000)) {
        qWarning("no frame rendered");
    }
}

void clickItem(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        qWarning("no item to click");
        return;
    }
    // An item just created may not have its final place yet, so the centre is computed after a
    // frame. A 100 by 40 item at scene position (20, 10) is clicked at (70, 30).
    waitForFrame(item->window());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void typeInto(QQuickItem* field, const QString& text) {
    if (field == nullptr || field->window() == nullptr) {
        qWarning("no field to type into");
        return;
    }
    // Key events go to the window's focus item, so the field must hold focus before the first
    // character.
    field->forceActiveFocus(Qt::MouseFocusReason);
    for (const QChar c : text) {
        // toLatin1() yields 0 for a character outside Latin-1, so the text must stay within that
        // range.
        QTest::keyClick(field->window(), c.toLatin1());
    }
}

void pressKey(QQuickWindow& window, Qt::Key key) {
    QTest::keyClick(&window, key);
}

} // namespace velta::testing
