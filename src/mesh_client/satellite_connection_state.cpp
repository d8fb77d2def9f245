/*
 * Converts connection states to their text and back. The reverse lookup runs through a table of
 * states and compares against the forward conversion, so the spellings live in one place.
 */
#include "mesh_client/satellite_connection_state.h"

#include <array>

namespace velta {

namespace {
// A state added to the enum must go here as well as into the switch below; left out here, it would
// have a name that no lookup finds.
constexpr std::array<SatelliteConnectionState, 6> kAllStates = {
    SatelliteConnectionState::disconnected,   SatelliteConnectionState::discovering,
    SatelliteConnectionState::authenticating, SatelliteConnectionState::pairingRequired,
    SatelliteConnectionState::connected,      SatelliteConnectionState::revoked,
};
} // namespace

QString name(SatelliteConnectionState state) {
    switch (state) {
    case SatelliteConnectionState::disconnected:
        return QStringLiteral("disconnected");
    case SatelliteConnectionState::discovering:
        return QStringLiteral("discovering");
    case SatelliteConnectionState::authenticating:
        return QStringLiteral("authenticating");
    case SatelliteConnectionState::pairingRequired:
        return QStringLiteral("pairingRequired");
    case SatelliteConnectionState::connected:
        return QStringLiteral("connected");
    case SatelliteConnectionState::revoked:
        return QStringLiteral("revoked");
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return QStringLiteral("disconnected");
}

std::optional<SatelliteConnectionState> satelliteConnectionStateFromName(const QString& text) {
    for (const SatelliteConnectionState state : kAllStates) {
        // Case counts: "Connected" matches nothing and gives none.
        if (name(state) == text) {
            return state;
        }
    }
    return std::nullopt;
}

} // namespace velta
