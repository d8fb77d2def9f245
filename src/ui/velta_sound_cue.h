#pragma once

#include <memory>

namespace velta {

class SoundPlayer;

// The display's four sound cues. Each returns as soon as the cue has been handed to the platform; none
// ever blocks or fails its caller, and all stay silent while the cue is switched off. The application
// root makes one and hands it to whoever plays cues or switches them; tests make their own.
class VeltaSoundCue {
public:
    // `player`: the platform layer the cues go through (none keeps every cue silent). On from the start.
    explicit VeltaSoundCue(std::shared_ptr<SoundPlayer> player = {});

    // The display preferences set it on every load and every change of the sound switch.
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

    void setPlayer(std::shared_ptr<SoundPlayer> player);
    std::shared_ptr<SoundPlayer> player() const { return _player; }

    void alert();
    // The alert, then a heavy haptic impact (nothing on a desktop without haptics).
    void urgentAlert();
    void click();
    // A ticket already shown changed: the alert twice, a short beat apart and without the haptic, so
    // that the cook tells it from a new ticket by ear.
    void changeAlert();

private:
    template <typename Action> void _play(Action action);

    std::shared_ptr<SoundPlayer> _player;
    bool _enabled = true;
};

} // namespace velta
