#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velta {

// The running process as the platform sees it: its identifier, its executable, its environment, starting
// a program that outlives it, and ending it. The self-updater is its only user.
class ProcessServices {
public:
    virtual ~ProcessServices() = default;

    virtual qint64 processId() const = 0;
    // Absolute path of the running executable.
    virtual QString executablePath() const = 0;
    // The variable's value; none when it is not set.
    virtual std::optional<QString> environmentValue(const QString& name) const = 0;
    // Starts `program` detached from this process (it keeps running after this one ends). False when it
    // could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingDirectory) = 0;
    // Ends the program with `code`: the event loop stops and the process returns that code.
    virtual void exit(int code) = 0;
};

std::shared_ptr<ProcessServices> createSystemProcessServices();

// Present in the environment of an automated test run (the test set-up sets it for every test): the
// updater then schedules no checks. The only environment variable the application itself looks at.
inline QString testRunEnvironmentVariable() {
    return QStringLiteral("VELTA_KDS_TEST_RUN");
}

} // namespace velta
