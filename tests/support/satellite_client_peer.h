/*
 * Gives tests one handle on a live client's session, store, outbox, writes, discovery, media sync,
 * link and failover. Accessors that return references expose the fields the client itself works
 * with, so assigning through them changes its state without running any of its routines. The other
 * methods call the client's own code, often entering below the public interface. The peer holds
 * nothing but a reference, so it is cheap to create on the spot, but the client must outlive it.
 */
#pragma once

// Test access to the client's internal state and routines (header only: include it from tests that link
// velta_mesh). Lets a test set up a state without a master register and check what a step left behind.

#include "mesh_client/discovery/master_discovery.h"
#include "mesh_client/media_manifest_sync.h"
#include "mesh_client/session/device_session.h"
#include "mesh_client/velta_satellite_client.h"
#include "mesh_client/writes/kitchen_writes.h"
#include "support/link_peers.h"

namespace velta {

struct VeltaSatelliteClientTestPeer {
    explicit VeltaSatelliteClientTestPeer(VeltaSatelliteClient& client)
        : c(client) {}

    // The token and `_lease` are separate fields, so a test that needs them to agree has to set
    // both.
    std::optional<QString>& leaseToken() { return c._session->_leaseToken; }
    std::optional<LanLeaseToken>& lease() { return c._session->_lease; }
    void setStoreName(QString name) { c._store.setStoreName(std::move(name)); }
    std::optional<QString>& masterIp() { return c._session->_masterIp; }
    int& masterPort() { return c._session->_masterPort; }
    std::optional<QString>& stationFilter() { return c._session->_stationFilter; }
    QString& deviceName() { return c._session->_deviceName; }
    QList<OfflineOutboxRecord>& offlineOutbox() { return c._outbox._records; }
    bool manualDisconnect() const { return c._manualDisconnect; }

    HttpHeaders authHeaders(bool includeJsonContentType = true) const {
        return c._session->authHeaders(includeJsonContentType);
    }
    // This wrapper is not a coroutine; it passes on the task made by the session. A temporary peer
    // may therefore go away while the task is pending, but the client must stay.
    QCoro::Task<void> persistConnectionState() { return c._session->persist(); }
    QCoro::Task<void> clearPersistedLease() { return c._session->clearStoredLease(); }
    QCoro::Task<void> loadOfflineOutbox() { return c.loadOfflineOutbox(); }
    QCoro::Task<void> persistOfflineOutbox() { return c._persistOfflineOutbox(); }
    // A record leaving the queue as a delivery removes it (the store follows).
    void removeOutboxRecord(const QString& key) { c._outbox.remove(key); }
    int& outboxCapacity() { return c._outbox._capacity; }
    void publishNewKitchenOrder(KitchenOrder order) { c._publishNewKitchenOrder(std::move(order)); }
    void publishOrderReady(KitchenOrder order) { c._publishOrderReady(std::move(order)); }
    void publishSessionRevoked(QString message) { c._publishSessionRevoked(std::move(message)); }
    void notify() { c._safeNotifyListeners(); }
    QNetworkAccessManager* http() const { return c._http; }
    void trackReply(QNetworkReply* reply) { c._replies.track(reply); }

    // dispatch, snapshot, kitchen events
    void handleWsMessage(const QString& message) { c._handleWsMessage(message.toUtf8()); }
    void applySnapshot(const boost::json::object& snapshot) { c._store.applySnapshot(snapshot); }
    void applyKitchenOrderNew(const boost::json::object& payload) {
        c._store.tickets().applyKitchenOrderNew(payload);
    }
    void applyKitchenOrderBumped(const boost::json::object& payload) {
        c._store.tickets().applyKitchenOrderBumped(payload);
    }
    void applyKitchenOrderRecalled(const boost::json::object& payload) {
        c._store.tickets().applyKitchenOrderRecalled(payload);
    }
    void applyKitchenItemToggled(const boost::json::object& payload) {
        c._store.tickets().applyKitchenItemToggled(payload);
    }
    void replaceOrderAndNotifyReady(KitchenOrder order, bool forceEmitReady = false) {
        c._store.tickets().replaceOrderAndNotifyReady(std::move(order), forceEmitReady);
    }
    // Static, so the derivation can be tested on a plain item list without building a client.
    static KitchenStatus deriveOrderStatusFromItems(const QList<KitchenOrderItem>& items,
                                                    KitchenStatus fallback) {
        return KitchenTickets::deriveOrderStatusFromItems(items, fallback);
    }
    // Editing the list directly runs no ticket routine, so `readyTableIds()` keeps its old content
    // unless the test changes it as well.
    QList<KitchenOrder>& kitchenOrders() { return c._store.tickets()._kitchenOrders; }
    QSet<QString>& readyTableIds() { return c._store.tickets()._readyTableIds; }
    // The menu's products as a whole, set like the list they replace: `peer.products() = {...}`. The
    // categories stay; their names follow them.
    struct Products {
        MenuCatalogue& catalogue;
        // Const because the proxy itself does not change, only the catalogue it refers to.
        // `peer.products() = {a, b}` becomes `load(categories(), {a, b})`, so the update goes
        // through the catalogue's own loading code rather than a raw field.
        void operator=(QList<Product> products) const {
            catalogue.load(catalogue.categories(), std::move(products));
        }
    };
    Products products() { return Products{c._store.catalogue()}; }
    // The last snapshot's time, set or cleared like the optional it is: `= at` or `.reset()`.
    struct SnapshotTime {
        RestaurantStore& store;
        // Both this and `reset()` go through `markSnapshotTime`; clearing is the same call with
        // `std::nullopt`.
        void operator=(QDateTime at) const { store.markSnapshotTime(std::move(at)); }
        void reset() const { store.markSnapshotTime(std::nullopt); }
    };
    SnapshotTime lastSnapshotAt() { return SnapshotTime{c._store}; }
    bool& isDemoMode() { return c._isDemoMode; }
    // Returns a fresh peer by value that wraps the client's link. The references taken from it
    // point into the link, not into the peer, so `lastPongAt()`, `ws()` and similar shortcuts stay
    // valid after the temporary is gone.
    MasterLinkTestPeer link() { return MasterLinkTestPeer(*c._link); }
    StandbyFailoverTestPeer failover() { return StandbyFailoverTestPeer(*c._failover); }
    std::optional<QDateTime>& lastPongAt() { return link().lastPongAt(); }
    QStringList& failoverUrls() { return failover().urls(); }
    std::optional<QString>& standbyUrl() { return failover().standbyUrl(); }
    SatelliteConnectionState& connectionStateField() { return c._connectionState; }
    std::optional<QString>& lastErrorCodeField() { return c._lastErrorCode; }
    std::optional<QString>& lastErrorMessageField() { return c._lastErrorMessage; }
    // The live channel's socket: tests install one connected to their own server.
    QWebSocket*& ws() { return link().ws(); }
    QTimer*& reconnectTimer() { return link().reconnectTimer(); }

    // discovery
    QMap<QString, DiscoveredMasterPos>& discoveredMastersField() { return c._discovery->_discoveredMasters; }
    QUdpSocket* udpSocket() const { return c._discovery->udpSocket(); }
    void pruneDiscoveredMasters() { c._discovery->pruneDiscoveredMasters(); }
    QStringList detectLocalSubnetPrefixes() const { return c._discovery->detectLocalSubnetPrefixes(); }
    static QStringList subnetPrefixesFromAddresses(const QStringList& addresses) {
        return MasterDiscovery::subnetPrefixesFromAddresses(addresses);
    }
    QCoro::Task<std::optional<DiscoveredMasterPos>> probeMasterHealth(QString address) {
        return c._discovery->probeMasterHealth(std::move(address));
    }
    QCoro::Task<QList<DiscoveredMasterPos>> scanSubnetPrefixes(QStringList prefixes) {
        return c._discovery->scanSubnetPrefixes(std::move(prefixes));
    }

    // writes, outbox, media
    QCoro::Task<boost::json::object> postRpc(QString path, boost::json::object body,
                                             bool queueOnNetworkFailure = false) {
        return c._writes->_postRpc(std::move(path), std::move(body), queueOnNetworkFailure);
    }
    // The body comes first and the path last, the reverse of `postRpc`. Key and path are both
    // `QString`, so swapping them would still compile.
    QCoro::Task<void> enqueueOfflineWrite(boost::json::object body, QString key, QString path) {
        return c._writes->_enqueueOfflineWrite(std::move(body), std::move(key), std::move(path));
    }
    void applyOutboxReplayResult(const QString& path, const boost::json::object& request,
                                 const boost::json::object& answer) {
        c._store.applyOutboxReplayResult(path, request, answer);
    }
    std::optional<QString>& lastRpcErrorField() { return c._writes->_lastRpcError; }
    bool& flushingOutbox() { return c._outbox._flushing; }
    void parseAndSyncMediaManifest(const boost::json::array& list) { c._mediaSync->apply(list); }

    // auth and live channel
    int& reconnectAttempt() { return link().reconnectAttempt(); }
    // Returns the pointer by value, so a test can inspect or drive this timer but not replace it,
    // unlike `reconnectTimer()`, which exposes the pointer itself.
    QTimer* heartbeatTimer() const { return c._link->heartbeatTimer(); }
    bool failoverInProgress() const { return c._failover->isInProgress(); }
    QCoro::Task<void> handleAuthRejection(boost::json::object body, int status) {
        return c._handleAuthRejection(std::move(body), status);
    }
    // Runs one tick directly, so a test need not wait for the heartbeat timer to fire.
    void heartbeatTick() { c._link->heartbeatTick(); }
    void scheduleReconnect() { c._scheduleReconnect(); }
    // What the reconnection timer runs when it fires.
    QCoro::Task<void> reconnectFromTimer(QString address) {
        return c._reconnectFromTimer(std::move(address));
    }

    // board
    QString& deviceIdField() { return c._session->_deviceId; }

    // store sync
    void applyProduct86Updated(const boost::json::object& payload) {
        c._store.applyProduct86Updated(payload);
    }
    void applyStockUpdated(const boost::json::object& payload) { c._store.applyStockUpdated(payload); }
    void applyWaiterTableReadyAlert(const boost::json::object& payload) {
        c._store.tickets().applyWaiterTableReadyAlert(payload);
    }
    static QList<ModifierGroup> parseModifierGroups(const boost::json::array& groups) {
        return RestaurantStore::parseModifierGroups(groups);
    }
    // The keys are passed as views into the caller's text. That suffices because the call
    // finishes, and returns its own object, before a braced list at the call site expires.
    static boost::json::object normalizeBoolInts(const boost::json::object& object,
                                                 std::initializer_list<std::string_view> keys) {
        return RestaurantStore::normalizeBoolInts(object, keys);
    }
    // Takes any JSON value, not just an object, so a test can also pass payloads of another shape.
    void applyTableUpdated(const boost::json::value& payload) { c._store.applyTableUpdated(payload); }
    void upsertOpenTab(const boost::json::object& tab) { c._store.upsertOpenTab(tab); }
    void applyBilliardUpdated(const boost::json::value& payload) { c._store.applyBilliardUpdated(payload); }
    // Starts from the raw reply body and its content type, whereas `applySnapshot` takes parsed
    // JSON. It also notifies the listeners once the store has taken the answer, so they see the
    // new state; after `applySnapshot` a test calls `notify()` itself if it wants that step.
    void applySnapshotAnswer(const QByteArray& body, const QByteArray& contentType) {
        c._store.applySnapshotAnswer(body, contentType);
        c._safeNotifyListeners();
    }

    VeltaSatelliteClient& c;
};

} // namespace velta
