#include "platform/sound_player.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>

namespace velta {

namespace {

// The system's own sounds, as other Windows programs use them. Windows has no system click sound and
// desktops no haptic engine: both stay silent.
class WindowsSystemSoundPlayer : public SoundPlayer {
public:
    void playAlert() override { ::MessageBeep(MB_OK); }
    void playClick() override {}
    void hapticHeavy() override {}
};

} // namespace

std::shared_ptr<SoundPlayer> createSystemSoundPlayer() {
    return std::make_shared<WindowsSystemSoundPlayer>();
}

} // namespace velta

#endif
