#pragma once

namespace velta {

class VeltaSatelliteClient;

// Whether the board is shown, from what is shown now and the client. Once the board has been shown in
// this run it stays through a lost link, reconnection and failover: the cooks keep their tickets and go
// on bumping into the outbox. It gives way to the pairing screen only when there is no usable session
// any more: revoked, pairing asked for, a lease refused, or the register forgotten by a disconnection.
// A start whose register does not answer shows the board too once the client restored the tickets kept
// on disk.
bool showsBoard(bool boardShownNow, const VeltaSatelliteClient& client);

// False once the register refused this display's session or the display was told to forget it.
bool hasUsableSession(const VeltaSatelliteClient& client);

} // namespace velta
