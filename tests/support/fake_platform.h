#pragma once

// In-memory platform layers for tests: no files, no keyring, no sound device. Each fake records what the
// code under test did with it and can be told to fail like a broken store would.

#include "platform/platform_services.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>

namespace velta::testing {

// Preferences held in a map. Writes and removals are counted per key; `failReads` / `failWrites` (or a
// key listed in `failingKeys`) make the store throw PlatformError like an unreadable or read-only file.
class FakePreferencesStore : public PreferencesStore {
public:
    std::optional<QVariant> value(const QString& key) override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    bool contains(const QString& key) const { return values.contains(key); }
    // Text of the stored value, whatever its type; none when absent.
    std::optional<QString> storedText(const QString& key) const;
    int writeCount(const QString& key) const { return writes.value(key); }
    int removeCount(const QString& key) const { return removals.value(key); }
    int totalWrites() const;

    QHash<QString, QVariant> values;
    QHash<QString, int> writes;
    QHash<QString, int> removals;
    bool failReads = false;
    bool failWrites = false;
    QSet<QString> failingKeys; // every operation on these keys throws
    QString failureMessage = QStringLiteral("preferences store unavailable");

private:
    void throwIfFailing(const QString& key, bool failAll) const;
};

// Secrets held in a map; the same counters and failure switches as the preferences fake.
class FakeCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> readSecret(QString key) override;
    QCoro::Task<void> writeSecret(QString key, QString value) override;
    QCoro::Task<void> removeSecret(QString key) override;

    int writeCount(const QString& key) const { return writes.value(key); }
    int removeCount(const QString& key) const { return removals.value(key); }

    QHash<QString, QString> secrets;
    QHash<QString, int> writes;
    QHash<QString, int> removals;
    int readCount = 0;
    bool failReads = false;
    bool failWrites = false;
    QString failureMessage = QStringLiteral("credential store unavailable");
};

// Folders under one temporary directory, removed with the fake. The folders are not created in advance
// (like the real ones on a fresh machine), except the root.
class FakeAppFolders : public AppFolders {
public:
    FakeAppFolders();

    QString applicationSupportDir() const override;
    QString configDir() const override;
    QString temporaryDir() const override;

    QString rootDir() const { return _root.path(); }
    bool isValid() const { return _root.isValid(); }

private:
    QTemporaryDir _root;
};

// Counts the cues asked for instead of playing them.
class FakeSoundPlayer : public SoundPlayer {
public:
    void playAlert() override { ++alerts; }
    void playClick() override { ++clicks; }
    void hapticHeavy() override { ++haptics; }

    int alerts = 0;
    int clicks = 0;
    int haptics = 0;
};

// The bundle handed to production code plus typed access to each fake.
struct FakePlatform {
    PlatformServices services;
    std::shared_ptr<FakePreferencesStore> preferences;
    std::shared_ptr<FakeCredentialStore> credentials;
    std::shared_ptr<FakeAppFolders> folders;
    std::shared_ptr<FakeSoundPlayer> sound;
};

FakePlatform makeFakePlatformServices();

} // namespace velta::testing
