#pragma once

#include <memory>

namespace velta {

class SoundPlayer;

// The display's three sound cues. Each returns as soon as the cue has been handed to the platform; none
// ever blocks or fails its caller, and all stay silent while `enabled` is false.
class VeltaSoundCue {
public:
    // On when the process starts; the display preferences set it on every load and every change of the
    // sound switch, nothing else writes it.
    static inline bool enabled = true;

    // The platform layer the cues go through (set once at start-up; none keeps every cue silent).
    static void setPlayer(std::shared_ptr<SoundPlayer> player);
    static std::shared_ptr<SoundPlayer> player();

    static void alert();
    // The alert, then a heavy haptic impact (nothing on a desktop without haptics).
    static void urgentAlert();
    static void click();

    VeltaSoundCue() = delete;

private:
    template <typename Action> static void _play(Action action);
};

} // namespace velta
