#pragma once

#include <memory>

namespace velta {

// System alert and click sounds and a haptic impact. Never blocks, never throws: a platform without a
// sound device or haptics simply stays silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    virtual void playAlert() = 0;
    virtual void playClick() = 0;
    virtual void hapticHeavy() = 0;
};

// Windows system sounds on Windows; elsewhere the bundled cues through Qt Multimedia.
std::shared_ptr<SoundPlayer> createSystemSoundPlayer();

} // namespace velta
