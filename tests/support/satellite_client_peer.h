#pragma once

// Test access to the client's internal state and routines (header only: include it from tests that link
// velta_mesh). Lets a test set up a state without a master register and check what a step left behind.

#include "mesh_client/velta_satellite_client.h"

namespace velta {

struct VeltaSatelliteClientTestPeer {
    explicit VeltaSatelliteClientTestPeer(VeltaSatelliteClient& client)
        : c(client) {}

    std::optional<QString>& leaseToken() { return c._leaseToken; }
    std::optional<LanLeaseToken>& lease() { return c._lease; }
    QString& storeNameField() { return c._storeName; }
    std::optional<QString>& masterIp() { return c._masterIp; }
    int& masterPort() { return c._masterPort; }
    std::optional<QString>& stationFilter() { return c._stationFilter; }
    QString& deviceName() { return c._deviceName; }
    QList<OfflineOutboxRecord>& offlineOutbox() { return c._offlineOutbox; }
    bool manualDisconnect() const { return c._manualDisconnect; }

    HttpHeaders authHeaders(bool includeJsonContentType = true) const {
        return c._authHeaders(includeJsonContentType);
    }
    QCoro::Task<void> persistConnectionState() { return c._persistConnectionState(); }
    QCoro::Task<void> clearPersistedLease() { return c._clearPersistedLease(); }
    QCoro::Task<void> loadOfflineOutbox() { return c.loadOfflineOutbox(); }
    QCoro::Task<void> persistOfflineOutbox() { return c._persistOfflineOutbox(); }
    void publishNewKitchenOrder(KitchenOrder order) { c._publishNewKitchenOrder(std::move(order)); }
    void publishOrderReady(KitchenOrder order) { c._publishOrderReady(std::move(order)); }
    void publishSessionRevoked(QString message) { c._publishSessionRevoked(std::move(message)); }
    void notify() { c._safeNotifyListeners(); }
    QNetworkAccessManager* http() const { return c._http; }
    void trackReply(QNetworkReply* reply) { c._trackReply(reply); }

    static boost::json::object tryDecodeMap(const QString& text) {
        return VeltaSatelliteClient::_tryDecodeMap(text);
    }

    VeltaSatelliteClient& c;
};

} // namespace velta
