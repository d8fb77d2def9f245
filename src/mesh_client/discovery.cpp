// Discovery of master registers: UDP announcements and the subnet scan.

#include "mesh_client/velta_satellite_client.h"

namespace velta {

QCoro::Task<void> VeltaSatelliteClient::startDiscovery() {
    co_return;
}

QCoro::Task<void> VeltaSatelliteClient::stopDiscovery() {
    co_return;
}

QList<DiscoveredMasterPos> VeltaSatelliteClient::discoveredMasters() const {
    return _discoveredMasters.values();
}

QCoro::Task<QList<DiscoveredMasterPos>> VeltaSatelliteClient::scanLocalSubnet() {
    co_return {};
}

void VeltaSatelliteClient::_handleUdpDatagram(const QByteArray&, const QString&) {}

QStringList VeltaSatelliteClient::_detectLocalSubnetPrefixes() const {
    return {};
}

QCoro::Task<std::optional<DiscoveredMasterPos>> VeltaSatelliteClient::_probeMasterHealth(QString) {
    co_return std::nullopt;
}

} // namespace velta
