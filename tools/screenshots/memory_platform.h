#pragma once

// Platform layers that keep everything in memory, so rendering the screens touches no preferences file,
// keyring or sound device of the machine.

#include "platform/platform_services.h"

#include <QHash>
#include <QTemporaryDir>
#include <QVariant>

namespace velta::screenshots {

class MemoryPreferencesStore : public PreferencesStore {
public:
    std::optional<QVariant> value(const QString& key) override;
    void setValue(const QString& key, const QVariant& value) override { _values.insert(key, value); }
    void remove(const QString& key) override { _values.remove(key); }

private:
    QHash<QString, QVariant> _values;
};

class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> readSecret(QString key) override;
    QCoro::Task<void> writeSecret(QString key, QString value) override;
    QCoro::Task<void> removeSecret(QString key) override;

private:
    QHash<QString, QString> _secrets;
};

// The paths are only composed here, the subfolders are not created. QTemporaryDir deletes its
// directory when destroyed, so this object must outlive whatever uses the paths.
class TemporaryAppFolders : public AppFolders {
public:
    QString applicationSupportDir() const override { return _root.filePath(QStringLiteral("support")); }
    QString configDir() const override { return _root.filePath(QStringLiteral("config")); }
    QString temporaryDir() const override { return _root.filePath(QStringLiteral("tmp")); }
    QString documentsDir() const override { return _root.filePath(QStringLiteral("documents")); }

private:
    QTemporaryDir _root;
};

class SilentSoundPlayer : public SoundPlayer {
public:
    void playAlert() override {}
    void playClick() override {}
    void hapticHeavy() override {}
};

PlatformServices makeMemoryPlatform();

} // namespace velta::screenshots
