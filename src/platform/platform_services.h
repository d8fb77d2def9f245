#pragma once

#include "platform/app_folders.h"
#include "platform/clipboard.h"
#include "platform/credential_store.h"
#include "platform/motion_settings.h"
#include "platform/network_interfaces.h"
#include "platform/preferences_store.h"
#include "platform/process_services.h"
#include "platform/sound_player.h"

#include <memory>

namespace velta {

// The bundle of platform layers handed to production objects by constructor; tests pass fakes.
struct PlatformServices {
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<AppFolders> folders;
    std::shared_ptr<SoundPlayer> sound;
    std::shared_ptr<NetworkInterfaces> networkInterfaces;
    std::shared_ptr<ProcessServices> processes;
    std::shared_ptr<MotionSettings> motion;
    std::shared_ptr<Clipboard> clipboard;

    // The real back ends of this platform.
    static PlatformServices createDefault();
};

} // namespace velta
