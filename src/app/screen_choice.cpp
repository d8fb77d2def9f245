#include "app/screen_choice.h"

#include "mesh_client/velta_satellite_client.h"

#include <QStringList>

namespace velta {

bool hasUsableSession(const VeltaSatelliteClient& client) {
    const SatelliteConnectionState state = client.connectionState();
    if (state == SatelliteConnectionState::revoked || state == SatelliteConnectionState::pairingRequired) {
        return false;
    }
    // A disconnection chosen by the user forgets both.
    if (client.masterIp().value_or(QString()).trimmed().isEmpty() || !client.lease().has_value()) {
        return false;
    }
    // The register's refusals of the lease (the 401/403 answers): a new pairing is needed.
    static const QStringList refusals = {QStringLiteral("MISSING_TOKEN"),
                                         QStringLiteral("INVALID_LEASE"),
                                         QStringLiteral("LEASE_REQUIRED"),
                                         QStringLiteral("DEVICE_REVOKED"),
                                         QStringLiteral("SESSION_REVOKED"),
                                         QStringLiteral("PAIRING_REQUIRED"),
                                         QStringLiteral("INVALID_PAIRING_CODE"),
                                         QStringLiteral("HTTP_401"),
                                         QStringLiteral("HTTP_403")};
    return !refusals.contains(client.lastErrorCode().value_or(QString()));
}

bool showsBoard(bool boardShownNow, const VeltaSatelliteClient& client) {
    if (client.connectionState() == SatelliteConnectionState::connected) {
        return true;
    }
    // The tickets an earlier run kept on disk, shown stale while the register does not answer.
    return (boardShownNow || client.restoredDataAt().has_value()) && hasUsableSession(client);
}

} // namespace velta
