/*
 * Platform services kept in memory for tests: preferences and secrets live in maps, folders are
 * paths below one root, and process starts and exits are recorded. A test sets contents and
 * failures on the concrete fakes, while the code under test reaches the same objects through
 * `services`. The stores throw before they touch a map or its write and removal counts, so a
 * failed change leaves both as they were.
 */
#include "support/fake_platform.h"

#include "platform/platform_error.h"

#include <QDir>
#include <QProcess>

namespace velta::testing {

// `failAll` is the caller's read or write switch. A key in failingKeys fails for reading, writing
// and removing alike.
void FakePreferencesStore::throwIfFailing(const QString& key, bool failAll) const {
    if (failAll || failingKeys.contains(key)) {
        throw PlatformError(failureMessage.toStdString());
    }
}

std::optional<QVariant> FakePreferencesStore::value(const QString& key) {
    throwIfFailing(key, failReads);
    const auto it = values.constFind(key);
    if (it == values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void FakePreferencesStore::setValue(const QString& key, const QVariant& value) {
    throwIfFailing(key, failWrites);
    values.insert(key, value);
    // Counts calls, not changes: storing the same value again adds one.
    writes[key] += 1;
}

void FakePreferencesStore::remove(const QString& key) {
    throwIfFailing(key, failWrites);
    values.remove(key);
    removals[key] += 1;
}

// Does not go through throwIfFailing(), so a test can check what is stored while reads are set to
// fail.
std::optional<QString> FakePreferencesStore::storedText(const QString& key) const {
    const auto it = values.constFind(key);
    if (it == values.constEnd()) {
        return std::nullopt;
    }
    return it->toString();
}

int FakePreferencesStore::totalWrites() const {
    int total = 0;
    for (const int n : writes) {
        total += n;
    }
    return total;
}

QCoro::Task<std::optional<QString>> FakeCredentialStore::readSecret(QString key) {
    // Counted before the failure check, so failed reads are included. The exception reaches the
    // caller when it awaits the task, not at the call itself.
    ++readCount;
    if (failReads) {
        throw PlatformError(failureMessage.toStdString());
    }
    const auto it = secrets.constFind(key);
    if (it == secrets.constEnd()) {
        co_return std::nullopt;
    }
    co_return *it;
}

QCoro::Task<void> FakeCredentialStore::writeSecret(QString key, QString value) {
    if (failWrites) {
        throw PlatformError(failureMessage.toStdString());
    }
    secrets.insert(key, value);
    writes[key] += 1;
    co_return;
}

QCoro::Task<void> FakeCredentialStore::removeSecret(QString key) {
    // Removing counts as a write here and fails with the same switch.
    if (failWrites) {
        throw PlatformError(failureMessage.toStdString());
    }
    secrets.remove(key);
    removals[key] += 1;
    co_return;
}

FakeAppFolders::FakeAppFolders() = default;

QString FakeAppFolders::applicationSupportDir() const {
    // Builds the path without creating the folder, as the three below do.
    return QDir(_root.path()).filePath(QStringLiteral("support"));
}

QString FakeAppFolders::configDir() const {
    return QDir(_root.path()).filePath(QStringLiteral("config"));
}

QString FakeAppFolders::temporaryDir() const {
    return QDir(_root.path()).filePath(QStringLiteral("tmp"));
}

QString FakeAppFolders::documentsDir() const {
    return QDir(_root.path()).filePath(QStringLiteral("documents"));
}

QList<NetworkInterfaceInfo> FakeNetworkInterfaces::listIpv4Interfaces() const {
    ++listCount;
    if (failListing) {
        throw PlatformError(failureMessage.toStdString());
    }
    return interfaces;
}

std::optional<QString> FakeProcessServices::environmentValue(const QString& name) const {
    const auto it = environment.constFind(name);
    if (it == environment.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool FakeProcessServices::startDetached(const QString& program, const QStringList& arguments,
                                        const QString& workingDirectory) {
    // Recorded before the outcome is decided, so a start that is told to fail still shows up in
    // the list.
    started.append({program, arguments, workingDirectory});
    if (failStarts) {
        return false;
    }
    if (!startForReal) {
        return true;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // The child outlives this call and must not read from the test run's own input.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

void FakeProcessServices::exit(int code) {
    // Returns to the caller, so code after an exit goes on running in a test, and a second exit
    // adds a second code.
    exitCodes.append(code);
    if (onExit) {
        onExit(code);
    }
}

// Each fake is held twice, under its own type for the test and in `services` for the application.
// Both pointers share one object, so a switch set on the first is seen through the second.
FakePlatform makeFakePlatformServices() {
    FakePlatform fake;
    fake.preferences = std::make_shared<FakePreferencesStore>();
    fake.credentials = std::make_shared<FakeCredentialStore>();
    fake.folders = std::make_shared<FakeAppFolders>();
    fake.sound = std::make_shared<FakeSoundPlayer>();
    fake.services.preferences = fake.preferences;
    fake.services.credentials = fake.credentials;
    fake.services.folders = fake.folders;
    fake.services.sound = fake.sound;
    fake.networkInterfaces = std::make_shared<FakeNetworkInterfaces>();
    fake.services.networkInterfaces = fake.networkInterfaces;
    fake.processes = std::make_shared<FakeProcessServices>();
    fake.services.processes = fake.processes;
    fake.motion = std::make_shared<FakeMotionSettings>();
    fake.services.motion = fake.motion;
    fake.clipboard = std::make_shared<FakeClipboard>();
    fake.services.clipboard = fake.clipboard;
    return fake;
}

} // namespace velta::testing
