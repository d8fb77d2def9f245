#include "ui/velta_sound_cue.h"

#include "platform/sound_player.h"

#include <QTimer>

#include <chrono>
#include <exception>
#include <utility>

namespace velta {

VeltaSoundCue::VeltaSoundCue(std::shared_ptr<SoundPlayer> player)
    : _player(std::move(player)) {}

void VeltaSoundCue::setPlayer(std::shared_ptr<SoundPlayer> player) {
    _player = std::move(player);
}

template <typename Action> void VeltaSoundCue::_play(Action action) {
    if (!_enabled) {
        return;
    }
    // Held for the call, so a player replaced meanwhile stays alive until its cue is handed over.
    const std::shared_ptr<SoundPlayer> current = _player;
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
    if (!_enabled) {
        return;
    }
    alert();
    _play([](SoundPlayer& p) { p.hapticHeavy(); });
}

void VeltaSoundCue::click() {
    _play([](SoundPlayer& p) { p.playClick(); });
}

void VeltaSoundCue::changeAlert() {
    if (!_enabled || _player == nullptr) {
        return;
    }
    alert();
    // The second chime goes to the player if it is still alive then; the cue object may be gone.
    std::weak_ptr<SoundPlayer> player = _player;
    QTimer::singleShot(std::chrono::milliseconds(260), [player] {
        if (const std::shared_ptr<SoundPlayer> current = player.lock()) {
            try {
                current->playAlert();
            } catch (...) {
                // Silent, like every refused cue.
            }
        }
    });
}

} // namespace velta
