/*
 * Answers questions about the running process and starts or ends programs through Qt, keeping no
 * state of its own between calls.
 */
#include "platform/process_services.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>

namespace velta {

namespace {

class SystemProcessServices : public ProcessServices {
public:
    qint64 processId() const override { return QCoreApplication::applicationPid(); }

    // Qt returns an empty path while no application object exists.
    QString executablePath() const override { return QCoreApplication::applicationFilePath(); }

    std::optional<QString> environmentValue(const QString& name) const override {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Tells an unset variable from one set to an empty text, which value() alone would not.
        if (!environment.contains(name)) {
            return std::nullopt;
        }
        return environment.value(name);
    }

    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingDirectory) override {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingDirectory);
        process.setStandardInputFile(QProcess::nullDevice());
        // True means only that the program was launched, not that it succeeded.
        return process.startDetached();
    }

    void exit(int code) override {
        // With an application object this merely asks the event loop to stop and returns, so the
        // caller's next lines still run; std::exit() below does not return.
        if (QCoreApplication::instance() != nullptr) {
            // The host returns the loop's code; objects are torn down in their usual order on the way out.
            QCoreApplication::exit(code);
            return;
        }
        std::exit(code);
    }
};

} // namespace

std::shared_ptr<ProcessServices> createSystemProcessServices() {
    return std::make_shared<SystemProcessServices>();
}

} // namespace velta
