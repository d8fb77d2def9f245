// The live WebSocket channel: opening, heartbeat, reconnection, failover and disconnection.

#include "mesh_client/velta_satellite_client.h"

namespace velta {

QCoro::Task<bool> VeltaSatelliteClient::tryFailoverToStandby() {
    co_return false;
}

QCoro::Task<void> VeltaSatelliteClient::disconnect() {
    co_return;
}

QCoro::Task<bool> VeltaSatelliteClient::_openWebSocket(QString, int) {
    co_return false;
}

void VeltaSatelliteClient::_startHeartbeat() {}

void VeltaSatelliteClient::_handleWsClosed() {}

QCoro::Task<void> VeltaSatelliteClient::_closeWebSocketOnly() {
    co_return;
}

void VeltaSatelliteClient::_scheduleReconnect() {}

QCoro::Task<void> VeltaSatelliteClient::_clearPersistedMasterAndLease() {
    co_return;
}

std::optional<QString> VeltaSatelliteClient::_normalizeFailoverUrl(std::optional<QString>) {
    return std::nullopt;
}

} // namespace velta
