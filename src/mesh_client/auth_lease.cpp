// Authentication headers and the stored lease token.

#include "mesh_client/velta_satellite_client.h"

#include <exception>

namespace velta {

HttpHeaders VeltaSatelliteClient::_authHeaders(bool includeJsonContentType) const {
    HttpHeaders headers;
    if (includeJsonContentType) {
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    }
    headers.append({QByteArrayLiteral("X-Velta-Device-Id"), _deviceId.toUtf8()});
    headers.append({QByteArrayLiteral("X-Velta-App-Type"), code(_appType).toUtf8()});
    if (_leaseToken.has_value() && !_leaseToken->isEmpty()) {
        headers.append(
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + _leaseToken->toUtf8()});
    }
    return headers;
}

// Leaves `lease` and `_leaseToken` as they are: callers decide about the fields.
QCoro::Task<void> VeltaSatelliteClient::_clearPersistedLease() {
    if (!_services.credentials) {
        co_return;
    }
    try {
        co_await _services.credentials->removeSecret(client_keys::kLeaseToken);
    } catch (const std::exception&) {
        // A token that cannot be removed is replaced by the next lease.
    }
}

} // namespace velta

namespace velta {

QCoro::Task<bool> VeltaSatelliteClient::connectToMaster(QString, int, std::optional<QString>) {
    co_return false;
}

QCoro::Task<bool> VeltaSatelliteClient::connectFromPairingPayload(QString) {
    co_return false;
}

std::optional<PairingPayload> VeltaSatelliteClient::parsePairingPayload(const QString&) {
    return std::nullopt;
}

QCoro::Task<void> VeltaSatelliteClient::_handleAuthRejection(boost::json::object, int) {
    co_return;
}

} // namespace velta
