#pragma once

#include "core/models/cart_item.h"
#include "core/models/catalogue_category.h"
#include "core/models/catalogue_product.h"
#include "core/models/discovered_master_pos.h"
#include "core/models/floor_settings.h"
#include "core/models/floor_table.h"
#include "core/models/kitchen_order.h"
#include "core/models/lan_lease_token.h"
#include "core/models/satellite_app_type.h"
#include "core/models/visual_identity.h"
#include "core/utils/kds_urgency_thresholds.h"
#include "mesh_client/client_timings.h"
#include "mesh_client/demo_mode_options.h"
#include "mesh_client/http_exchange.h"
#include "mesh_client/pairing_payload.h"
#include "mesh_client/satellite_connection_state.h"
#include "mesh_client/store/restaurant_store.h"
#include "mesh_client/writes/offline_outbox.h"
#include "platform/platform_services.h"

#include <boost/json.hpp>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velta {

class DeviceSession;
class KitchenWrites;
class MasterDiscovery;
class MasterLink;
class MediaManifestSync;
class StandbyFailover;
class TicketKeeper;
class VeltaMediaCacheService;
struct StandbyCandidate;
struct VeltaSatelliteClientTestPeer;
enum class StandbyStep;

// The display's one link to the master register: identity, remembered master and lease, the restaurant
// data it received, and the discovery / live channel / outbox machinery. A change-notifying object: every
// change ends in `changed()`. Only the client's own operations change its state; the operations live in
// several .cpp files, one per concern.
//
// Fields other parts read are held as `_name` behind a getter `name()`.
class VeltaSatelliteClient : public QObject {
    Q_OBJECT

public:
    using Timings = SatelliteClientTimings;
    using Clock = std::function<QDateTime()>;

    // The session's and the discovery's own defaults (checked against them where the parts are built).
    static constexpr int kDefaultMasterPort = 8089;
    static constexpr int kDefaultDiscoveryPort = 8090;
    static constexpr int kDefaultWarningMinutes = kKdsDefaultWarningMinutes;
    static constexpr int kDefaultUrgentMinutes = kKdsDefaultUrgentMinutes;

    explicit VeltaSatelliteClient(PlatformServices services, QObject* parent = nullptr);
    VeltaSatelliteClient(PlatformServices services, Timings timings, Clock clock, QObject* parent = nullptr);
    ~VeltaSatelliteClient() override;

    const Timings& timings() const { return _timings; }
    void setTimings(Timings timings);
    void setClock(Clock clock);
    // "Now" of every rule of the client (local time).
    QDateTime now() const { return _clock(); }

    // Loads identity, settings, lease and outbox, prepares the media cache, then notifies.
    QCoro::Task<void> init();
    // Releases every timer, socket, request and listener; a second call does nothing.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // --- state read by the rest of the application ---
    SatelliteAppType appType() const;
    QString appLabel() const;
    int discoveryPort() const;
    // Tests listen for announcements on a free port of their own.
    void setDiscoveryPort(int port);
    bool isDemoMode() const { return _isDemoMode; }
    bool isScanningSubnet() const;
    QString deviceId() const;
    QString deviceName() const;
    std::optional<QString> stationFilter() const;
    std::optional<QString> masterIp() const;
    int masterPort() const;
    const std::optional<LanLeaseToken>& lease() const;
    QString currencySymbol() const { return _store.currencySymbol(); }
    SatelliteConnectionState connectionState() const { return _connectionState; }
    std::optional<QString> lastErrorCode() const { return _lastErrorCode; }
    std::optional<QString> lastErrorMessage() const { return _lastErrorMessage; }
    int kdsWarningMinutes() const { return _store.kdsWarningMinutes(); }
    int kdsUrgentMinutes() const { return _store.kdsUrgentMinutes(); }
    bool showPaidBadgeOnKds() const { return _store.showPaidBadgeOnKds(); }
    std::optional<QDateTime> lastSnapshotAt() const { return _store.lastSnapshotAt(); }
    const QList<KitchenOrder>& kitchenOrders() const { return _store.kitchenOrders(); }
    const QSet<QString>& readyTableIds() const { return _store.readyTableIds(); }
    const QList<OfflineOutboxRecord>& offlineOutbox() const { return _outbox.records(); }
    // --- link resilience, read by the board ---
    // Writes waiting to be sent, and those the full outbox had to give up since the start.
    int pendingWriteCount() const { return int(_outbox.records().size()); }
    int lostWriteCount() const { return _outbox.lostCount(); }
    // Ids of the tickets with a write waiting in the outbox.
    QSet<QString> ticketsWithPendingWrites() const;
    // Time left before the next reconnection attempt; none while no attempt is scheduled.
    std::optional<std::chrono::milliseconds> nextReconnectIn() const;
    // Set while the tickets shown are the ones kept on disk by an earlier run (the register did not
    // answer at start): the time they were current. Cleared by the first connection.
    std::optional<QDateTime> restoredDataAt() const;
    VeltaMediaCacheService* mediaCache() const { return _mediaCache; }

    // "http://" + trimmed address + ":" + port; none without an address.
    std::optional<QString> masterBaseUrl() const;
    // The announced store name, else the brand name of the identity, else the lease's client name
    // (even empty), else "Velta POS".
    QString storeName() const;

    // Station this display serves; blank means all (the stored key is removed).
    QCoro::Task<void> setStationFilter(std::optional<QString> code);

    // --- restaurant data, kept current by snapshots and events ---
    const QList<RestaurantTable>& tables() const { return _store.tables(); }
    // A copy: the caller may keep it while the client replaces its own list.
    QList<Product> products() const { return _store.products(); }
    const QStringList& categoryNames() const { return _store.categoryNames(); }
    const QList<PosCategory>& categories() const { return _store.categories(); }
    const QMap<QString, QList<CartItem>>& openTabItems() const { return _store.openTabItems(); }
    const QMap<QString, boost::json::object>& openTabs() const { return _store.openTabs(); }
    const QMap<QString, qint64>& openTableVersions() const { return _store.openTableVersions(); }
    const QList<BilliardSession>& billiardSessions() const { return _store.billiardSessions(); }
    const RestaurantVisualIdentity& visualIdentity() const { return _store.visualIdentity(); }
    const TableAccessConfig& tableAccessConfig() const { return _store.tableAccessConfig(); }
    const WaiterPayConfig& waiterPayConfig() const { return _store.waiterPayConfig(); }

    // --- discovery and subnet scan (discovery/) ---
    QCoro::Task<void> startDiscovery();
    QCoro::Task<void> stopDiscovery();
    // Sorted by store name (case-insensitive), then by address text.
    QList<DiscoveredMasterPos> discoveredMasters() const;
    QCoro::Task<QList<DiscoveredMasterPos>> scanLocalSubnet();
    // Port of the health probes (8089); tests point the scan at their own servers.
    int probePort() const;
    void setProbePort(int port);

    // --- authentication and pairing (auth_lease.cpp; identity and lease: session/) ---
    QCoro::Task<bool> connectToMaster(QString ip, int port,
                                      std::optional<QString> pairingCode = std::nullopt);
    QCoro::Task<bool> connectFromPairingPayload(QString text);
    static std::optional<PairingPayload> parsePairingPayload(const QString& text);

    // --- live channel (live_channel.cpp) ---
    QCoro::Task<bool> tryFailoverToStandby();
    // The user's disconnection: closes everything and forgets the master register and the lease.
    // (Hides QObject::disconnect in this class: use QObject::disconnect explicitly for signals.)
    QCoro::Task<void> disconnect();

    // --- snapshots (snapshot.cpp) ---
    QCoro::Task<void> refreshSnapshot();

    // --- kitchen tickets ---
    // Not served or cancelled, oldest first.
    QList<KitchenOrder> activeKitchenOrders() const { return _store.activeKitchenOrders(); }
    // Served or cancelled, newest first.
    QList<KitchenOrder> completedKitchenOrders() const { return _store.completedKitchenOrders(); }
    // The restaurant data and the application of its events.
    const RestaurantStore& store() const { return _store; }

    // --- writes and outbox (writes/kitchen_writes) ---
    // Replays the queued writes in order; returns how many were delivered.
    QCoro::Task<int> flushOfflineOutbox();
    // Kitchen and menu writes: true only when the master register accepted the write (or, in demo mode,
    // once it is applied locally). Bumps, recalls and line toggles that cannot reach the master register
    // are queued in the offline outbox and return false. A blank or "all" station is not sent with a bump.
    QCoro::Task<bool> bumpKitchenOrder(QString orderId, KitchenStatus status,
                                       std::optional<QString> stationCode = std::nullopt);
    QCoro::Task<bool> recallKitchenOrder(QString orderId);
    QCoro::Task<bool> toggleKitchenItem(QString orderId, QString itemId, KitchenStatus status);
    QCoro::Task<bool> reprintKitchenOrder(QString orderId, std::optional<QString> stationCode = std::nullopt);
    QCoro::Task<bool> toggleProduct86(qint64 productId, bool is86, QString operatorName);
    // French message of the last write that failed or was queued; none after an accepted write.
    std::optional<QString> lastRpcError() const;

    // --- demo_mode.cpp ---
    using DemoModeOptions = SatelliteDemoModeOptions;
    // Fills the store with the sample restaurant and declares the client connected, without any master
    // register: kitchen writes then apply locally and nothing is sent. Ends with connectToMaster or
    // disconnect.
    void enterDemoMode();
    void enterDemoMode(DemoModeOptions options);

    // Moves the connection state and notifies. Client-internal: the client's operations use it; tests of
    // the shell drive the screen choice with it. Does nothing once disposed.
    void setConnectionState(SatelliteConnectionState state);

signals:
    void changed();
    // The outbox replay took a record or ended: writes waiting for their turn look again.
    void outboxProgress();
    // Event streams, published by the client and delivered on the next loop turn; an event published
    // while nobody listens is lost, and nothing is delivered after dispose.
    void newKitchenOrder(velta::KitchenOrder order);
    void orderReady(velta::KitchenOrder order);
    void sessionRevoked(QString message);

private:
    friend struct VeltaSatelliteClientTestPeer;

    void _safeNotifyListeners();
    void _publishNewKitchenOrder(KitchenOrder&& order);
    void _publishOrderReady(KitchenOrder&& order);
    void _publishSessionRevoked(QString message);

    QCoro::Task<void> _loadPreferences();

    // --- client_writes.cpp (private; the writes themselves: writes/kitchen_writes) ---
    void _createWrites();
    void _retimeWrites();
    QCoro::Task<void> loadOfflineOutbox();
    QCoro::Task<void> _persistOfflineOutbox();

    // --- offline_start.cpp (private; the tickets kept on disk: offline/ticket_keeper) ---
    void _createTicketKeeper();
    void _retimeTicketKeeper();

    void _retimeDiscovery();

    // --- auth_lease.cpp (private) ---
    QCoro::Task<void> _handleAuthRejection(boost::json::object body, int status);
    // False once a later `connectToMaster` or `disconnect` took over from the attempt `attempt`.
    bool _isCurrentConnectAttempt(quint64 attempt) const { return attempt == _connectGeneration; }

    // --- live_channel.cpp (private) ---
    struct FailoverWalk;
    void _wireLink();
    // Opens the live channel to that register with this display's identity and lease.
    QCoro::Task<bool> _openLink(QString host, int port);
    void _retimeLink();
    // The channel ended: the socket goes, and unless the display was let go a reconnection is scheduled.
    void _handleWsClosed();
    void _scheduleReconnect();
    // The reconnection timer's work: a new attempt, then failover and a new schedule when it failed.
    QCoro::Task<void> _reconnectFromTimer(QString address);
    QCoro::Task<StandbyStep> _switchToStandby(StandbyCandidate candidate, FailoverWalk& walk);

    // --- dispatch.cpp (private) ---
    void _handleWsMessage(const QByteArray& message);
    QCoro::Task<void> _applySessionRevoked(boost::json::object payload);
    QCoro::Task<void> _applyLeaseRefreshed(boost::json::object payload);

    // Asks for a snapshot on the live channel when it is open; a failure to send is ignored.
    void _requestSnapshotOnLiveChannel();
    RestaurantStore::Hooks _storeHooks();

    void _releaseTimersAndSockets();

    PlatformServices _services;
    Timings _timings;
    Clock _clock;
    // Identity, remembered master register and lease.
    DeviceSession* _session = nullptr;

    QNetworkAccessManager* _http = nullptr;
    VeltaMediaCacheService* _mediaCache = nullptr;
    MediaManifestSync* _mediaSync = nullptr;
    bool _disposed = false;
    bool _manualDisconnect = false;
    bool _isDemoMode = false;
    SatelliteConnectionState _connectionState = SatelliteConnectionState::disconnected;
    std::optional<QString> _lastErrorCode;
    std::optional<QString> _lastErrorMessage;

    MasterDiscovery* _discovery = nullptr;

    MasterLink* _link = nullptr;
    StandbyFailover* _failover = nullptr;
    TicketKeeper* _keeper = nullptr;
    // Generation of the current connection attempt: a superseded attempt never installs its socket.
    quint64 _connectGeneration = 0;

    RestaurantStore _store;

    OfflineOutbox _outbox;
    // After the store and the outbox it works on, so that it goes first.
    std::unique_ptr<KitchenWrites> _writes;

    // Every request of `_http`, so that dispose can abort it.
    OutstandingReplies _replies;
};

} // namespace velta
