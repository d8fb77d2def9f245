#include "ui/velta_sound_cue.h"

#include "platform/sound_player.h"

#include <exception>
#include <utility>

namespace velta {

namespace {
std::shared_ptr<SoundPlayer>& playerSlot() {
    static std::shared_ptr<SoundPlayer> slot;
    return slot;
}
} // namespace

void VeltaSoundCue::setPlayer(std::shared_ptr<SoundPlayer> player) {
    playerSlot() = std::move(player);
}

std::shared_ptr<SoundPlayer> VeltaSoundCue::player() {
    return playerSlot();
}

template <typename Action> void VeltaSoundCue::_play(Action action) {
    if (!enabled) {
        return;
    }
    // Held for the call, so a player replaced meanwhile stays alive until its cue is handed over.
    const std::shared_ptr<SoundPlayer> current = playerSlot();
    if (current == nullptr) {
        return;
    }
    try {
        action(*current);
    } catch (...) {
        // A platform that refuses a cue leaves it silent; the cook's action goes on regardless.
    }
}

void VeltaSoundCue::alert() {
    _play([](SoundPlayer& p) { p.playAlert(); });
}

void VeltaSoundCue::urgentAlert() {
    if (!enabled) {
        return;
    }
    alert();
    _play([](SoundPlayer& p) { p.hapticHeavy(); });
}

void VeltaSoundCue::click() {
    _play([](SoundPlayer& p) { p.playClick(); });
}

} // namespace velta
