// Snapshot application and refresh.

#include "mesh_client/velta_satellite_client.h"

namespace velta {

QCoro::Task<void> VeltaSatelliteClient::refreshSnapshot() {
    co_return;
}

void VeltaSatelliteClient::_applySnapshot(const boost::json::object&) {}

} // namespace velta
