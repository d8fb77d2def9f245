#pragma once

// Shared pieces of the pairing screen's tests: the master register simulator on loopback, a client over
// in-memory platform layers, free ports, and (for the QML tests) the screen loaded offscreen with a
// guard that turns every QML warning into a failure.

#include "mesh_client/velta_satellite_client.h"
#include "screens/pairing/velta_pairing_screen.h"
#include "support/fake_clipboard.h"
#include "support/fake_platform.h"
#include "support/qml/qml_test_host.h"
#include "support/satellite_client_peer.h"
#include "velta_master_simulator.h"

#include <QHostAddress>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velta::testing {

// Pairing-screen control keys the tests look for (the documented ones and the screen's own).
namespace pairing_keys {
inline const QString kScreen = QStringLiteral("velta_pairing_screen");
inline const QString kWideLayout = QStringLiteral("velta_pairing_wide_layout");
inline const QString kCompactLayout = QStringLiteral("velta_pairing_compact_layout");
inline const QString kWideContent = QStringLiteral("velta_pairing_wide_content");
inline const QString kIdentityRail = QStringLiteral("velta_pairing_identity_rail");
inline const QString kCompactHeader = QStringLiteral("velta_pairing_compact_header");
inline const QString kStatusText = QStringLiteral("velta_pairing_status_text");
inline const QString kStatusDot = QStringLiteral("velta_pairing_status_dot");
inline const QString kSpecIdentifier = QStringLiteral("velta_pairing_spec_identifier");
inline const QString kScanButton = QStringLiteral("velta_subnet_scan_btn");
inline const QString kRefreshButton = QStringLiteral("velta_refresh_discovery_btn");
inline const QString kScanMessage = QStringLiteral("velta_pairing_scan_message");
inline const QString kDemoButton = QStringLiteral("velta_demo_mode_btn");
inline const QString kPayloadField = QStringLiteral("velta_pairing_payload_field");
inline const QString kPasteButton = QStringLiteral("velta_paste_pairing_code_btn");
inline const QString kIpField = QStringLiteral("velta_manual_ip_field");
inline const QString kPortField = QStringLiteral("velta_manual_port_field");
inline const QString kConnectButton = QStringLiteral("velta_manual_connect_btn");
inline const QString kPinPanel = QStringLiteral("velta_pairing_pin_panel");
inline const QString kPinTitle = QStringLiteral("velta_pairing_pin_title");
inline const QString kPinField = QStringLiteral("velta_pairing_pin_field");
inline const QString kPinValidate = QStringLiteral("velta_pairing_pin_validate_btn");
inline const QString kPinCancel = QStringLiteral("velta_pairing_pin_cancel_btn");
inline const QString kLocalError = QStringLiteral("velta_pairing_local_error");
inline const QString kClientError = QStringLiteral("velta_pairing_client_error");
inline const QString kRevokedBanner = QStringLiteral("velta_pairing_revoked_banner");
inline const QString kRetryButton = QStringLiteral("velta_revoked_retry_btn");
inline const QString kChangeMasterButton = QStringLiteral("velta_revoked_change_master_btn");
inline const QString kEmptyDiscovery = QStringLiteral("velta_pairing_empty_discovery");
inline const QString kCardPrefix = QStringLiteral("velta_master_card_");
} // namespace pairing_keys

// A UDP port nobody uses right now (bound once on port 0, then released).
quint16 freeUdpPort();

// The simulator on `host` (127.0.0.1 unless said), on a free port or the one given, announcing only when
// `announcePort` is set.
std::unique_ptr<sim::VeltaMasterSimulator>
startSimulator(std::optional<QString> pairingCode = std::nullopt,
               std::optional<quint16> announcePort = std::nullopt,
               QHostAddress host = QHostAddress::LocalHost, quint16 port = 0,
               const QString& storeName = QStringLiteral("Bistro Velta (simulateur)"));

// A found master register as the client would hold it.
DiscoveredMasterPos discovered(const QString& ip, qint64 port, const QString& storeName, bool codeRequired);

// A client over in-memory layers (not initialised: nothing listens and nothing connects until the test
// says so) and the pairing screen on it.
struct PairingRig {
    PairingRig();
    ~PairingRig();

    FakePlatform fake = makeFakePlatformServices();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::unique_ptr<VeltaSatelliteClient> client;
    std::unique_ptr<VeltaPairingScreen> screen;

    VeltaSatelliteClientTestPeer peer() const { return VeltaSatelliteClientTestPeer(*client); }
    // Puts the client into a state with a message (as its operations would), and notifies.
    void setState(SatelliteConnectionState state, std::optional<QString> message = std::nullopt);
    void addMaster(const DiscoveredMasterPos& master);
    // Requests the simulator received on the authentication route.
    static int authCount(const sim::VeltaMasterSimulator& simulator);
    // The body of the last authentication request, as JSON text.
    static QString lastAuthBody(const sim::VeltaMasterSimulator& simulator);
};

// ---- QML ----

// Collects the warnings of the QML engine and of Qt Quick while it lives (the client's own diagnostics
// may warn on purpose).
class QmlWarningGuard : public WarningGuard {
public:
    QmlWarningGuard()
        : WarningGuard(WarningScope::qmlOnly) {}
};

// Once per process: the Basic style, the icon font, the application font and the QML types the screen
// uses (the application's own start-up does the same).
void preparePairingQmlEnvironment();

// The pairing screen's QML in an offscreen window, optionally mirrored as in the Arabic locale.
class PairingViewHarness : public QmlTestHost {
public:
    PairingViewHarness();
    ~PairingViewHarness();

    QQuickItem* load(VeltaPairingScreen* controller, QSize size, bool rightToLeft = false);
    QQuickItem* find(const QString& objectName) const { return findIn(_root, objectName); }

    // The screen's items are searched through the visual tree.
    static QQuickItem* findIn(QQuickItem* root, const QString& objectName) {
        return findItem(root, objectName, ItemTrees::visualOnly);
    }
    static QList<QQuickItem*> findAll(QQuickItem* root, const QString& prefix) {
        return findItems(root, prefix, ItemTrees::visualOnly);
    }
};

// Waits for the next frame, then clicks the centre of `item`.
void clickItem(QQuickItem* item);

} // namespace velta::testing
