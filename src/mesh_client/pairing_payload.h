#pragma once

#include <QString>

#include <optional>

namespace velta {

// What a pasted pairing text (JSON, velta:// or http(s) link, address[:port]) says.
struct PairingPayload {
    QString ip;
    std::optional<QString> pairingCode;
    int port = 8089;
    std::optional<QString> storeName;

    bool operator==(const PairingPayload&) const = default;
};

// Reads a pasted pairing text; none when it names no usable address and port.
std::optional<PairingPayload> parsePairingPayload(const QString& text);

} // namespace velta
