// The client's side of discovery: the connection state it moves, and the part that does the finding.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/link/master_link.h"

namespace velta {

MasterDiscovery::Timings VeltaSatelliteClient::_discoveryTimings() const {
    MasterDiscovery::Timings timings;
    timings.pruneInterval = _timings.discoveryPruneInterval;
    timings.maxAge = _timings.discoveryMaxAge;
    timings.probeTimeout = _timings.subnetProbeTimeout;
    return timings;
}

void VeltaSatelliteClient::setTimings(Timings timings) {
    _timings = timings;
    _discovery->setTimings(_discoveryTimings());
    _retimeLink();
    _retimeWrites();
    _retimeTicketKeeper();
}

QCoro::Task<void> VeltaSatelliteClient::startDiscovery() {
    if (_disposed) {
        co_return;
    }
    _discovery->stop();
    if (_connectionState == SatelliteConnectionState::disconnected ||
        _connectionState == SatelliteConnectionState::discovering) {
        setConnectionState(SatelliteConnectionState::discovering);
    }
    _discovery->start();
}

// Leaves the found entries and the connection state alone: the cards stay until pruned or replaced.
QCoro::Task<void> VeltaSatelliteClient::stopDiscovery() {
    _discovery->stop();
    co_return;
}

QCoro::Task<QList<DiscoveredMasterPos>> VeltaSatelliteClient::scanLocalSubnet() {
    if (_disposed) {
        co_return QList<DiscoveredMasterPos>();
    }
    co_return co_await _discovery->scanLocalSubnet();
}

} // namespace velta
