#pragma once

#include "core/models/discovered_master_pos.h"
#include "mesh_client/satellite_connection_state.h"
#include "screens/pairing/velta_pairing_texts.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velta {

class Clipboard;
class MotionSettings;
class VeltaDiscoveredMastersModel;
class VeltaSatelliteClient;
struct VeltaPairingScreenTestPeer;

struct VeltaPairingScreenTimings {
    std::chrono::milliseconds statusPulsePeriod{1600};
    std::chrono::milliseconds cardTransition{120};
    // The platform tells no one when its reduced-motion switch changes: the screen looks again this often.
    std::chrono::milliseconds motionCheckInterval{1000};
};

// Palette role of the status dot.
enum class PairingStatusDotRole { muted, accent, connected, warning, error };

struct PairingStatusLine {
    QString text;
    PairingStatusDotRole dot = PairingStatusDotRole::muted;
    bool pulsing = false;
};

// The pairing screen's controller: what the screen shows while the display has no master register,
// computed from the client on every notification, and the user's actions turned into the client's
// operations. It does no network work of its own.
//
// One controller per shown screen. It is "shown" from its creation until `dispose`; operations that wait
// (paste, scan, change of master) change nothing when they resume after that. The client is owned by the
// application and never disposed here.
class VeltaPairingScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_MOC_INCLUDE("screens/pairing/velta_discovered_masters_model.h")

    // The screen's state.
    Q_PROPERTY(QString _ipController READ ipText WRITE setIpText NOTIFY changed)
    Q_PROPERTY(QString _portController READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString _pinController READ pinText WRITE setPinText NOTIFY changed)
    Q_PROPERTY(QString _pairingPayloadController READ payloadText WRITE setPayloadText NOTIFY changed)
    Q_PROPERTY(bool _pinRequested READ pinRequested NOTIFY changed)
    Q_PROPERTY(QString _selectedMasterName READ selectedMasterNameText NOTIFY changed)
    Q_PROPERTY(QString _localError READ localErrorText NOTIFY changed)
    Q_PROPERTY(QString _scanMessage READ scanMessageText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool _showPinPanel READ showPinPanel NOTIFY changed)

    // Header and identity rail.
    Q_PROPERTY(QString _appBadgeTitle READ appBadgeTitle NOTIFY changed)
    Q_PROPERTY(QString _appSubtitle READ appSubtitle NOTIFY changed)
    Q_PROPERTY(QColor _accent READ accent CONSTANT)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString deviceIdentifier READ deviceIdentifier NOTIFY changed)
    Q_PROPERTY(QString discoveryPortText READ discoveryPortText NOTIFY changed)

    // Live status row.
    Q_PROPERTY(QString connectionStateName READ connectionStateName NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QColor statusDotColor READ statusDotColor NOTIFY changed)
    Q_PROPERTY(bool statusDotActive READ statusDotActive NOTIFY changed)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY changed)
    Q_PROPERTY(int statusPulsePeriodMs READ statusPulsePeriodMs CONSTANT)
    Q_PROPERTY(int cardTransitionMs READ cardTransitionMs CONSTANT)

    // Stage column, top to bottom.
    Q_PROPERTY(bool showRevokedBanner READ showRevokedBanner NOTIFY changed)
    Q_PROPERTY(QString revokedDetail READ revokedDetail NOTIFY changed)
    Q_PROPERTY(bool showClientError READ showClientError NOTIFY changed)
    Q_PROPERTY(QString clientErrorText READ clientErrorText NOTIFY changed)
    Q_PROPERTY(bool showLocalError READ showLocalError NOTIFY changed)
    Q_PROPERTY(QString pinPanelTitle READ pinPanelTitle NOTIFY changed)
    Q_PROPERTY(QString pinPanelExplanation READ pinPanelExplanation NOTIFY changed)
    Q_PROPERTY(bool isScanningSubnet READ isScanningSubnet NOTIFY changed)
    Q_PROPERTY(QString scanButtonText READ scanButtonText NOTIFY changed)
    Q_PROPERTY(bool scanEnabled READ scanEnabled NOTIFY changed)
    Q_PROPERTY(bool showScanMessage READ showScanMessage NOTIFY changed)
    Q_PROPERTY(velta::VeltaDiscoveredMastersModel* masters READ masters CONSTANT)
    Q_PROPERTY(bool showEmptyDiscovery READ showEmptyDiscovery NOTIFY changed)
    Q_PROPERTY(QString connectButtonText READ connectButtonText NOTIFY changed)

    // The fixed texts.
    Q_PROPERTY(QString railCaption READ railCaption NOTIFY changed)
    Q_PROPERTY(QString specTerminalLabel READ specTerminalLabel NOTIFY changed)
    Q_PROPERTY(QString specIdentifierLabel READ specIdentifierLabel NOTIFY changed)
    Q_PROPERTY(QString specDiscoveryLabel READ specDiscoveryLabel NOTIFY changed)
    Q_PROPERTY(QString detectedCaption READ detectedCaption NOTIFY changed)
    Q_PROPERTY(QString refreshText READ refreshText NOTIFY changed)
    Q_PROPERTY(QString emptyDiscoveryTitle READ emptyDiscoveryTitle NOTIFY changed)
    Q_PROPERTY(QString emptyDiscoveryText READ emptyDiscoveryText NOTIFY changed)
    Q_PROPERTY(QString manualCaption READ manualCaption NOTIFY changed)
    Q_PROPERTY(QString demoButtonText READ demoButtonText NOTIFY changed)
    Q_PROPERTY(QString cardConnectText READ cardConnectText NOTIFY changed)
    Q_PROPERTY(QString payloadLabel READ payloadLabel NOTIFY changed)
    Q_PROPERTY(QString payloadHint READ payloadHint NOTIFY changed)
    Q_PROPERTY(QString pasteText READ pasteText NOTIFY changed)
    Q_PROPERTY(QString addressLabel READ addressLabel NOTIFY changed)
    Q_PROPERTY(QString addressHint READ addressHint NOTIFY changed)
    Q_PROPERTY(QString portLabel READ portLabel NOTIFY changed)
    Q_PROPERTY(QString portHint READ portHint NOTIFY changed)
    Q_PROPERTY(QString pinHint READ pinHint NOTIFY changed)
    Q_PROPERTY(QString pinValidateText READ pinValidateText NOTIFY changed)
    Q_PROPERTY(QString pinCancelText READ pinCancelText NOTIFY changed)
    Q_PROPERTY(QString revokedTitle READ revokedTitle NOTIFY changed)
    Q_PROPERTY(QString retryText READ retryText NOTIFY changed)
    Q_PROPERTY(QString changeMasterText READ changeMasterText NOTIFY changed)

public:
    using Timings = VeltaPairingScreenTimings;
    // How the screen runs the subnet scan; the client's `scanLocalSubnet` unless a test points it
    // elsewhere.
    using SubnetScan = std::function<QCoro::Task<QList<DiscoveredMasterPos>>(VeltaSatelliteClient&)>;

    VeltaPairingScreen(VeltaSatelliteClient* client, std::shared_ptr<Clipboard> clipboard,
                       std::shared_ptr<MotionSettings> motion = {}, QObject* parent = nullptr,
                       Timings timings = {}, QString title = pairing_texts::kTitle,
                       QString subtitle = pairing_texts::kSubtitle);
    ~VeltaPairingScreen() override;

    // --- binding ---
    VeltaSatelliteClient* client() const;
    // Moves the listener to another client and redraws.
    void setClient(VeltaSatelliteClient* client);
    // Ends the screen: the listener goes, waiting operations change nothing when they resume.
    void dispose();
    bool isShown() const { return !_disposed; }
    const Timings& timings() const { return _timings; }
    void setSubnetScan(SubnetScan scan) { _subnetScan = std::move(scan); }

    // --- screen state ---
    QString ipText() const { return _ipText; }
    QString portText() const { return _portText; }
    QString pinText() const { return _pinText; }
    QString payloadText() const { return _payloadText; }
    void setIpText(const QString& text);
    void setPortText(const QString& text);
    void setPinText(const QString& text);
    void setPayloadText(const QString& text);
    bool pinRequested() const { return _pinRequested; }
    std::optional<QString> selectedMasterName() const { return _selectedMasterName; }
    std::optional<QString> localError() const { return _localError; }
    std::optional<QString> scanMessage() const { return _scanMessage; }
    QString selectedMasterNameText() const { return _selectedMasterName.value_or(QString()); }
    QString localErrorText() const { return _localError.value_or(QString()); }
    QString scanMessageText() const { return _scanMessage.value_or(QString()); }
    // A connection attempt is under way.
    bool busy() const;
    bool showPinPanel() const;

    // --- what the screen shows ---
    QString appBadgeTitle() const { return _title.trimmed(); }
    // The subtitle in the current language when the catalogue knows it (the root's default does).
    QString appSubtitle() const { return pairing_texts::text(_subtitle.trimmed().toUtf8().constData()); }
    static QColor accent();
    QString deviceName() const;
    // The first 8 characters of the device id (all of a shorter one), in upper case.
    QString deviceIdentifier() const;
    // "Port " + the UDP port the display listens on for announcements.
    QString discoveryPortText() const;

    SatelliteConnectionState connectionState() const;
    QString connectionStateName() const { return name(connectionState()); }
    static PairingStatusLine statusLineFor(SatelliteConnectionState state, const QString& storeName);
    static QColor statusDotColorFor(PairingStatusDotRole role);
    QString statusText() const;
    QColor statusDotColor() const;
    bool statusDotActive() const;
    // The platform asks for reduced motion: the status dot stays still.
    bool reducedMotion() const { return _reducedMotion; }
    int statusPulsePeriodMs() const { return static_cast<int>(_timings.statusPulsePeriod.count()); }
    int cardTransitionMs() const { return static_cast<int>(_timings.cardTransition.count()); }

    bool showRevokedBanner() const;
    QString revokedDetail() const;
    // The client's trimmed last message, shown in a notice unless the banner or the pairing-code panel
    // shows it.
    bool showClientError() const;
    QString clientErrorText() const;
    bool showLocalError() const { return _localError.has_value() && !_localError->isEmpty(); }
    QString pinPanelTitle() const;
    QString pinPanelExplanation() const;
    bool isScanningSubnet() const;
    QString scanButtonText() const;
    bool scanEnabled() const { return !busy() && !isScanningSubnet(); }
    bool showScanMessage() const { return _scanMessage.has_value() && !_scanMessage->isEmpty(); }
    VeltaDiscoveredMastersModel* masters() const { return _masters; }
    bool showEmptyDiscovery() const;
    QString connectButtonText() const;

    // The result line of a scan that found `count` master registers.
    static QString scanResultMessage(qsizetype count);

    static QString railCaption() { return pairing_texts::text(pairing_texts::kRailCaption); }
    static QString specTerminalLabel() { return pairing_texts::text(pairing_texts::kSpecTerminal); }
    static QString specIdentifierLabel() { return pairing_texts::text(pairing_texts::kSpecIdentifier); }
    static QString specDiscoveryLabel() { return pairing_texts::text(pairing_texts::kSpecDiscovery); }
    static QString detectedCaption() { return pairing_texts::text(pairing_texts::kDetectedCaption); }
    static QString refreshText() { return pairing_texts::text(pairing_texts::kRefresh); }
    static QString emptyDiscoveryTitle() { return pairing_texts::text(pairing_texts::kEmptyDiscoveryTitle); }
    static QString emptyDiscoveryText() { return pairing_texts::text(pairing_texts::kEmptyDiscoveryText); }
    static QString manualCaption() { return pairing_texts::text(pairing_texts::kManualCaption); }
    static QString demoButtonText() { return pairing_texts::text(pairing_texts::kDemoButton); }
    static QString cardConnectText() { return pairing_texts::text(pairing_texts::kCardConnect); }
    static QString payloadLabel() { return pairing_texts::text(pairing_texts::kPayloadLabel); }
    static QString payloadHint() { return pairing_texts::text(pairing_texts::kPayloadHint); }
    static QString pasteText() { return pairing_texts::text(pairing_texts::kPaste); }
    static QString addressLabel() { return pairing_texts::text(pairing_texts::kAddressLabel); }
    static QString addressHint() { return pairing_texts::kAddressHint; }
    static QString portLabel() { return pairing_texts::text(pairing_texts::kPortLabel); }
    static QString portHint() { return pairing_texts::kPortHint; }
    static QString pinHint() { return pairing_texts::kPinHint; }
    static QString pinValidateText() { return pairing_texts::text(pairing_texts::kPinValidate); }
    static QString pinCancelText() { return pairing_texts::text(pairing_texts::kPinCancel); }
    static QString revokedTitle() { return pairing_texts::text(pairing_texts::kRevokedTitle); }
    static QString retryText() { return pairing_texts::text(pairing_texts::kRetry); }
    static QString changeMasterText() { return pairing_texts::text(pairing_texts::kChangeMaster); }

    // --- actions (each completes when the client operation it started has completed) ---
    void _onClientChanged();
    QCoro::Task<void> _connectToDiscovered(DiscoveredMasterPos master);
    QCoro::Task<void> _submitManualConnection(bool requirePin = false);
    QCoro::Task<void> _pastePairingPayload();
    QCoro::Task<void> _runSubnetScan();
    QCoro::Task<void> _retryCurrentMaster();
    QCoro::Task<void> _resetAndSearchAgain();
    QCoro::Task<void> _refreshDiscovery();
    void _enterDemoMode();
    void _cancelPinEntry();

    // QML forms.
    Q_INVOKABLE void connectToDiscovered(const QString& masterKey);
    Q_INVOKABLE void submitManualConnection(bool requirePin = false);
    Q_INVOKABLE void pastePairingPayload();
    Q_INVOKABLE void runSubnetScan();
    Q_INVOKABLE void retryCurrentMaster();
    Q_INVOKABLE void resetAndSearchAgain();
    Q_INVOKABLE void refreshDiscovery();
    Q_INVOKABLE void enterDemoMode();
    Q_INVOKABLE void cancelPinEntry();

signals:
    void changed();
    // The pairing-code field should take the keyboard focus (the screen's focus handle for it).
    void pinFocusRequested();

private:
    friend struct VeltaPairingScreenTestPeer;

    void _attachClient(VeltaSatelliteClient* client);
    void _detachClient();
    void _checkMotionSetting();
    // Writes a parsed payload's parts into the fields (the store name only when asked).
    void _applyParsedPayload(const QString& ip, int port, const std::optional<QString>& pairingCode,
                             const std::optional<QString>& storeName, bool takeStoreName);
    void _redraw();
    void _safeNotifyListeners();

    Timings _timings;
    QString _title;
    QString _subtitle;
    std::shared_ptr<Clipboard> _clipboard;
    std::shared_ptr<MotionSettings> _motion;
    SubnetScan _subnetScan;

    QPointer<VeltaSatelliteClient> _client;
    QMetaObject::Connection _clientSubscription;
    QTimer* _motionTimer = nullptr;                  // child
    VeltaDiscoveredMastersModel* _masters = nullptr; // child
    bool _disposed = false;
    bool _reducedMotion = false;

    QString _ipText;
    QString _portText;
    QString _pinText;
    QString _payloadText;
    bool _pinRequested = false;
    std::optional<QString> _selectedMasterName;
    std::optional<QString> _localError;
    std::optional<QString> _scanMessage;
};

} // namespace velta
