// Dispatch of the envelopes received on the live channel, and the session events.

#include "mesh_client/velta_satellite_client.h"

namespace velta {

void VeltaSatelliteClient::_handleWsMessage(const QString&) {}

QCoro::Task<void> VeltaSatelliteClient::_applySessionRevoked(boost::json::object) {
    co_return;
}

QCoro::Task<void> VeltaSatelliteClient::_applyLeaseRefreshed(boost::json::object) {
    co_return;
}

} // namespace velta
