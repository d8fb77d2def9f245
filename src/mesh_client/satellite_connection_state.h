#pragma once

#include <QString>

#include <optional>

namespace velta {

// Where the display stands with its master register. Declaration order is part of the contract.
enum class SatelliteConnectionState {
    disconnected,
    discovering,
    authenticating,
    pairingRequired,
    connected,
    revoked,
};

// Canonical text of a member: its name ("pairingRequired").
QString name(SatelliteConnectionState state);
// The member whose canonical name is `text` (exact match); none otherwise.
std::optional<SatelliteConnectionState> satelliteConnectionStateFromName(const QString& text);

} // namespace velta
