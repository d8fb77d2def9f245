#pragma once

// In-memory platform layers for tests: no files, no keyring, no sound device. Each fake records what the
// code under test did with it and can be told to fail like a broken store would.

#include "platform/platform_services.h"
#include "support/fake_clipboard.h"
#include "support/fake_motion_settings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The credential fake whose answers can be held back, like a keyring behind D-Bus that takes its time:
// while `hold` is set, every read, write or removal waits, before touching the secrets, until
// `release()`. Lets a test dispose of or delete the client while a credential wait is pending.
class HoldingCredentialStore : public FakeCredentialStore {
public:
    QCoro::Task<std::optional<QString>> readSecret(QString key) override {
        co_await _whileHeld();
        co_return co_await FakeCredentialStore::readSecret(std::move(key));
    }
    QCoro::Task<void> writeSecret(QString key, QString value) override {
        co_await _whileHeld();
        co_await FakeCredentialStore::writeSecret(std::move(key), std::move(value));
    }
    QCoro::Task<void> removeSecret(QString key) override {
        co_await _whileHeld();
        co_await FakeCredentialStore::removeSecret(std::move(key));
    }

    // Stops holding and lets the held calls go on in the order they came, within this call.
    void release() {
        hold = false;
        for (const std::coroutine_handle<> waiting : std::exchange(_waiting, {})) {
            waiting.resume();
        }
    }
    int heldCount() const { return static_cast<int>(_waiting.size()); }

    bool hold = false;

private:
    struct HoldAwaiter {
        HoldingCredentialStore& store;
        bool await_ready() const noexcept { return !store.hold; }
        void await_suspend(std::coroutine_handle<> waiting) { store._waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    HoldAwaiter _whileHeld() { return HoldAwaiter{*this}; }

    std::vector<std::coroutine_handle<>> _waiting;
};

// Folders under one temporary directory, removed with the fake. The folders are not created in advance
// (like the real ones on a fresh machine), except the root.
class FakeAppFolders : public AppFolders {
public:
    FakeAppFolders();

    QString applicationSupportDir() const override;
    QString configDir() const override;
    QString temporaryDir() const override;
    QString documentsDir() const override;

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

// Interfaces and addresses set by the test; never contacted. `failListing` makes the listing throw
// PlatformError like a platform that refuses to enumerate its interfaces.
class FakeNetworkInterfaces : public NetworkInterfaces {
public:
    QList<NetworkInterfaceInfo> listIpv4Interfaces() const override;

    QList<NetworkInterfaceInfo> interfaces;
    bool failListing = false;
    QString failureMessage = QStringLiteral("interfaces unavailable");
    mutable int listCount = 0;
};

// The running process without touching it: a chosen identifier and executable path, an environment of
// its own (marked as a test run, so nothing schedules update checks unless a test removes the mark),
// detached starts recorded (and run for real only when `startForReal` is set), and exits recorded instead
// of ending the test (`onExit` lets a test react, e.g. stop a program it started).
class FakeProcessServices : public ProcessServices {
public:
    struct StartedProcess {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };

    qint64 processId() const override { return pid; }
    QString executablePath() const override { return executable; }
    std::optional<QString> environmentValue(const QString& name) const override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override;
    void exit(int code) override;

    qint64 pid = 4242;
    QString executable = QStringLiteral("/opt/velta_kds/velta_kds");
    QHash<QString, QString> environment{{testRunEnvironmentVariable(), QStringLiteral("1")}};
    QList<StartedProcess> started;
    bool failStarts = false;
    bool startForReal = false;
    QList<int> exitCodes;
    std::function<void(int)> onExit;
};

// The bundle handed to production code plus typed access to each fake.
struct FakePlatform {
    PlatformServices services;
    std::shared_ptr<FakePreferencesStore> preferences;
    std::shared_ptr<FakeCredentialStore> credentials;
    std::shared_ptr<FakeAppFolders> folders;
    std::shared_ptr<FakeSoundPlayer> sound;
    std::shared_ptr<FakeNetworkInterfaces> networkInterfaces;
    std::shared_ptr<FakeProcessServices> processes;
    std::shared_ptr<FakeMotionSettings> motion;
    std::shared_ptr<FakeClipboard> clipboard;
};

FakePlatform makeFakePlatformServices();

} // namespace velta::testing
