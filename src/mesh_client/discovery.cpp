// The client's side of discovery: the connection state it moves, and the part that does the finding.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/discovery/master_discovery.h"

#include "mesh_client/link/master_link.h"

namespace velta {

// The constructor calls this before any discovery starts. The prune interval is read when
// `start()` creates its timer, the maximum age at each prune and the probe timeout at each probe.
void VeltaSatelliteClient::_retimeDiscovery() {
    MasterDiscovery::Timings timings;
    timings.pruneInterval = _timings.discoveryPruneInterval;
    timings.maxAge = _timings.discoveryMaxAge;
    timings.probeTimeout = _timings.subnetProbeTimeout;
    _discovery->setTimings(timings);
}

int VeltaSatelliteClient::discoveryPort() const {
    return _discovery->discoveryPort();
}

void VeltaSatelliteClient::setDiscoveryPort(int port) {
    _discovery->setDiscoveryPort(port);
}

bool VeltaSatelliteClient::isScanningSubnet() const {
    return _discovery->isScanningSubnet();
}

QList<DiscoveredMasterPos> VeltaSatelliteClient::discoveredMasters() const {
    return _discovery->discoveredMasters();
}

int VeltaSatelliteClient::probePort() const {
    return _discovery->probePort();
}

void VeltaSatelliteClient::setProbePort(int port) {
    _discovery->setProbePort(port);
}

void VeltaSatelliteClient::setTimings(Timings timings) {
    // Stored first: each of the four calls below reads its durations from `_timings`.
    _timings = timings;
    _retimeDiscovery();
    _retimeLink();
    _retimeWrites();
    _retimeTicketKeeper();
}

QCoro::Task<void> VeltaSatelliteClient::startDiscovery() {
    if (_disposed) {
        co_return;
    }
    _discovery->stop();
    // A client in another state, such as connected, keeps it while discovery listens in the
    // background.
    if (_connectionState == SatelliteConnectionState::disconnected ||
        _connectionState == SatelliteConnectionState::discovering) {
        setConnectionState(SatelliteConnectionState::discovering);
    }
    // The notification above runs directly connected slots at once; if one disposes the client,
    // `start()` returns without binding. A failed bind is only logged, and the state stays as set.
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
    // A call during a running scan gets the masters found so far. Two prefixes make 508 hosts, or
    // 16 batches of 32, so silent hosts cost about 16 x 450 ms = 7.2 s by default.
    co_return co_await _discovery->scanLocalSubnet();
}

} // namespace velta
