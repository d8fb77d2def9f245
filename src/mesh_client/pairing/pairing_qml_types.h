#pragma once

namespace velta {

// Registers the pairing screen's types under `uri` (the application's "Velta" 1.0): the controller and
// its list of found master registers (made by the application), and the singletons of its fixed palette
// and layout rules. Before the pairing screen's QML is loaded; later calls for the same uri do nothing.
void registerPairingQmlTypes(const char* uri = "Velta");

} // namespace velta
