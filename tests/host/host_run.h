#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// One run of a velta_kds executable, offscreen (the test's environment), with its standard error
// gathered and the host's first-frame line switched on. A run still going at the end is killed, and
// the host's output is shown when the test failed.
class HostRun {
public:
    static constexpr char kFirstFrame[] = "velta_kds: first frame";
    static constexpr char kFailure[] = "Failed to create view controller.\n";

    // `environment`: variables set (a value) or removed (an empty value) on top of the test's own.
    explicit HostRun(const QString& program, const QStringList& arguments = {},
                     const QList<QPair<QString, QString>>& environmentChanges = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELTA_KDS_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        for (const auto& [name, value] : environmentChanges) {
            if (value.isEmpty()) {
                environment.remove(name);
            } else {
                environment.insert(name, value);
            }
        }
        _process.setProcessEnvironment(environment);
        _process.setProgram(program);
        _process.setArguments(arguments);
        _process.start();
    }

    ~HostRun() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
        if (QTest::currentTestFailed()) {
            qWarning("velta_kds standard error:\n%s", stderrText().constData());
        }
    }

    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    bool waitForStarted() { return _process.waitForStarted(10000); }
    bool isRunning() const { return _process.state() == QProcess::Running; }

    QByteArray stderrText() {
        _stderr += _process.readAllStandardError();
        return _stderr;
    }
    bool hasPrinted(const char* text) { return stderrText().contains(text); }

    // kill(2) rather than QProcess::terminate so that the test chooses the signal.
    void sendSignal(int signal) { ::kill(static_cast<pid_t>(_process.processId()), signal); }

    // True also when it had already ended (QProcess::waitForFinished says false then).
    bool waitForFinished(int ms) {
        return _process.state() == QProcess::NotRunning || _process.waitForFinished(ms);
    }
    QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }
    int exitCode() const { return _process.exitCode(); }

private:
    QProcess _process;
    QByteArray _stderr;
};
