/*
 * Builds the default set of platform services, with the folders first because the credential store
 * takes its fallback folder from them.
 */
#include "platform/platform_services.h"

#include "platform/app_identity.h"

namespace velta {

PlatformServices PlatformServices::createDefault() {
    PlatformServices services;
    services.folders = createStandardAppFolders();
    services.preferences = createSettingsPreferencesStore();
    // The configuration path is looked up once here; a later change of it does not reach the
    // store.
    services.credentials =
        createKeychainCredentialStore(credentialServiceName(), services.folders->configDir());
    services.sound = createSystemSoundPlayer();
    services.networkInterfaces = createSystemNetworkInterfaces();
    services.processes = createSystemProcessServices();
    services.motion = createSystemMotionSettings();
    services.clipboard = createSystemClipboard();
    return services;
}

} // namespace velta
