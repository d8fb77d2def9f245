/*
 * Assembles a set of platform services that runs without the machine's own stores, and implements
 * the lookups behind it. Preferences and secrets sit in hash maps that begin empty with each set,
 * so two sets share nothing.
 */
#include "memory_platform.h"

#include "updater/velta_desktop_updater.h"

#include <memory>

namespace velta::screenshots {

// An absent key gives nullopt, which a caller can tell apart from a stored false or empty value.
std::optional<QVariant> MemoryPreferencesStore::value(const QString& key) {
    const auto it = _values.constFind(key);
    if (it == _values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// The credential methods are coroutines only to fit the interface: they finish without waiting for
// anything.
QCoro::Task<std::optional<QString>> MemoryCredentialStore::readSecret(QString key) {
    const auto it = _secrets.constFind(key);
    if (it == _secrets.constEnd()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<void> MemoryCredentialStore::writeSecret(QString key, QString value) {
    _secrets.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryCredentialStore::removeSecret(QString key) {
    _secrets.remove(key);
    co_return;
}

PlatformServices makeMemoryPlatform() {
    PlatformServices services;
    auto preferences = std::make_shared<MemoryPreferencesStore>();
    // Whatever renders from memory (screenshots, benchmarks) never asks the shipped internet address
    // for updates.
    preferences->setBool(QString::fromLatin1(updater_keys::kAutoCheckUpdates), false);
    services.preferences = preferences;
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.folders = std::make_shared<TemporaryAppFolders>();
    services.sound = std::make_shared<SilentSoundPlayer>();
    return services;
}

} // namespace velta::screenshots
