#pragma once

// Test access to the pairing screen's own state, to set up a state without going through the screen.

#include "screens/pairing/velta_pairing_screen.h"

namespace velta {

struct VeltaPairingScreenTestPeer {
    explicit VeltaPairingScreenTestPeer(VeltaPairingScreen& screen)
        : s(screen) {}

    bool& pinRequested() { return s._pinRequested; }
    std::optional<QString>& localError() { return s._localError; }
    std::optional<QString>& scanMessage() { return s._scanMessage; }
    std::optional<QString>& selectedMasterName() { return s._selectedMasterName; }

    VeltaPairingScreen& s;
};

} // namespace velta
