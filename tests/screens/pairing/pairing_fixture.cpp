/*
 * Builds what a pairing test needs: a simulated master register, a client with the screen on top
 * of it, and a window for the screen's QML. A test usually starts the simulator first, then points
 * the rig's client or screen at its port. setState() and addMaster() skip the network by writing
 * the client's fields and notifying, while authCount() and lastAuthBody() read back what the
 * simulator received.
 */
#include "pairing_fixture.h"

#include "screens/pairing/pairing_qml_module.h"

#include <QCoreApplication>
#include <QUdpSocket>

namespace velta::testing {

quint16 freeUdpPort() {
    QUdpSocket socket;
    // A failed bind is reported as port 0.
    if (!socket.bind(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    // Read while the socket is still bound, since a closed one has no local port.
    const quint16 port = socket.localPort();
    socket.close();
    return port;
}

std::unique_ptr<sim::VeltaMasterSimulator> startSimulator(std::optional<QString> pairingCode,
                                                          std::optional<quint16> announcePort,
                                                          QHostAddress host, quint16 port,
                                                          const QString& storeName) {
    sim::MasterSimConfig config;
    config.host = host;
    config.port = port;
    config.pairingCode = std::move(pairingCode);
    config.identity.storeName = storeName;
    // The port's presence is the switch: without one, announcing is off and the port and interval
    // keep their defaults.
    config.announce = announcePort.has_value();
    if (announcePort.has_value()) {
        config.announcePort = *announcePort;
        // About five announcements a second.
        config.announceInterval = std::chrono::milliseconds(200);
    }
    auto simulator = std::make_unique<sim::VeltaMasterSimulator>(config);
    QString error;
    // On failure the caller gets null after a warning, so a test has to check the pointer before
    // using it.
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

PairingRig::PairingRig() {
    VeltaSatelliteClient::Timings timings;
    timings.requestTimeout = std::chrono::milliseconds(4000);
    timings.webSocketOpenTimeout = std::chrono::milliseconds(4000);
    // Much shorter than the request timeouts, because a subnet scan meets many addresses that
    // never answer.
    timings.subnetProbeTimeout = std::chrono::milliseconds(300);
    client = std::make_unique<VeltaSatelliteClient>(fake.services, timings,
                                                    [] { return QDateTime::currentDateTime(); });
    // The screen gets a plain pointer to the client, which the rig owns and must keep alive for as
    // long as the screen uses it.
    screen = std::make_unique<VeltaPairingScreen>(client.get(), clipboard, fake.services.motion);
}

PairingRig::~PairingRig() {
    // The screen goes first because it works on the client.
    screen->dispose();
    client->dispose();
    // The client's sockets and replies are released on the next loop turns.
    QCoreApplication::processEvents();
}

void PairingRig::setState(SatelliteConnectionState state, std::optional<QString> message) {
    peer().connectionStateField() = state;
    // Calling without a message clears the one left by an earlier state.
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

QString PairingRig::lastAuthBody(const sim::VeltaMasterSimulator& simulator) {
    const QList<sim::SimRequestRecord> requests = simulator.requestsTo(QStringLiteral("/api/mesh/auth"));
    // Empty when no request came, so check authCount() first if that matters.
    return requests.isEmpty() ? QString() : QString::fromUtf8(requests.constLast().body);
}

// ---- QML ----

namespace {

// Mirroring is set on the outer item and inherited by the view. Inside the view, `host.controller`
// needs its qualifier: a bare `controller` would name the view's own property and bind it to
// itself.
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

} // namespace

void preparePairingQmlEnvironment() {
    prepareQmlTestEnvironment([] { usePairingQmlModule(); });
}

PairingViewHarness::PairingViewHarness() {
    preparePairingQmlEnvironment();
}

PairingViewHarness::~PairingViewHarness() = default;

QQuickItem* PairingViewHarness::load(VeltaPairingScreen* controller, QSize size, bool rightToLeft) {
    QString error;
    QQuickItem* item = createInline(kHostQml, QUrl(QStringLiteral("qrc:/pairing_tests/host.qml")),
                                    {{QStringLiteral("controller"), QVariant::fromValue(controller)},
                                     {QStringLiteral("rightToLeft"), rightToLeft}},
                                    &error);
    if (item == nullptr) {
        qWarning().noquote() << "pairing screen not created:" << error;
        return nullptr;
    }
    // Done only after the new item was created, so a failed load keeps the old screen.
    delete _root;
    _root = item;
    _window->resize(size);
    item->setParentItem(_window->contentItem());
    item->setSize(size);
    show(true);
    return item;
}

void clickItem(QQuickItem* item) {
    if (item == nullptr || item->window() == nullptr) {
        qWarning("no item to click");
        return;
    }
    // Pending layout is settled before a frame is drawn; clicking earlier could aim at a centre
    // that is about to move.
    waitForFrame(item->window());
    clickCentre(item);
}

} // namespace velta::testing
