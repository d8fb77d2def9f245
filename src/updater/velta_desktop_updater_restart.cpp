// Self-replacement: a script that outlives the program installs the verified download and starts the
#include "updater/updater_logging.h"
// program again; the program then ends.

#include "updater/update_scripts.h"
#include "updater/velta_desktop_updater.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QUuid>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace velta {

namespace {

// Prefix that the log lines of the restart path share.
QString logTag() {
    return QStringLiteral("[VeltaDesktopUpdater] ");
}

// Writes a fresh file of ours: an earlier one of the same name is replaced, and nothing placed there by
// someone else (a link, another user's file) is written through.
bool writeFreshFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    // QFileInfo::exists() follows links and answers false for a dangling one, hence the separate
    // link test. Removing a link deletes the link itself and leaves its target alone.
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path)) {
        if (!QFile::remove(path)) {
            return false;
        }
    }
    QFile file(path);
    // NewOnly makes the open fail if something has taken the name again since the removal, instead
    // of truncating it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    // Requested while the file is still empty, before its contents go in.
    file.setPermissions(permissions);
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // A full disk can show up as a short write, a failed flush or an error at close, so all three
    // count. The partial file is removed so that no half-written script stays behind.
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(path);
        return false;
    }
    return true;
}

#ifdef Q_OS_WIN
// cmd.exe reads a batch file in the console's OEM code page. Falls back to UTF-8 for characters that
// code page cannot hold.
QByteArray batchFileBytes(const QString& text) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_OEMCP, 0, wide, length, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) {
        return text.toUtf8();
    }
    QByteArray bytes(size, '\0');
    WideCharToMultiByte(CP_OEMCP, 0, wide, length, bytes.data(), size, nullptr, &lossy);
    return lossy ? text.toUtf8() : bytes;
}
#endif

} // namespace

// Looks for the marker file beside the executable. Without process services the path is unknown
// and the answer is false; restartToUpdate() has already returned by then, so that answer never
// lets a restart through.
bool VeltaDesktopUpdater::runsFromBuildFolder() const {
    if (!_services.processes) {
        return false;
    }
    const QFileInfo exe(_services.processes->executablePath());
    return QFileInfo::exists(exe.absoluteDir().filePath(developmentBuildMarker));
}

// Runs the checks, hands the archive to the platform's script, then ends the program. False means
// that no exit was requested by this call; true comes only after the script has started and the
// exit delay has passed.
QCoro::Task<bool> VeltaDesktopUpdater::restartToUpdate() {
    if (_disposed) {
        co_return false;
    }
    if (!_services.processes) {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("No process services: cannot restart");
        co_return false;
    }
    // Tested before the download, so a development build gets its status message even when nothing
    // has been downloaded.
    if (runsFromBuildFolder()) {
        qDebug().noquote() << logTag() + QStringLiteral("Development build: not replaced in place");
        _statusMessage = translated(developmentBuildMessage);
        _safeNotify();
        co_return false;
    }
    // The path may outlive the file, for example after a cleanup of the temporary folder, so the
    // disk is asked again.
    if (!_downloadedFilePath || !QFileInfo(*_downloadedFilePath).isFile()) {
        co_return false;
    }
    const QString archivePath = *_downloadedFilePath;
    const QString tempDir = _temporaryFolder();
    // The object can be destroyed while the coroutine is suspended. This guard lives in the
    // coroutine frame and stays readable afterwards, unlike the members.
    QPointer<VeltaDesktopUpdater> self(this);
#ifdef Q_OS_WIN
    auto handOver = _restartOnWindows(archivePath, tempDir);
#else
    auto handOver = _restartOnLinux(archivePath, tempDir);
#endif
    const bool started = co_await std::move(handOver);
    // The null test must come first: reading _disposed on a destroyed object would be undefined
    // behaviour.
    if (self.isNull() || _disposed || !started) {
        co_return false;
    }
    co_await _exitAfterDelay();
    co_return true;
}

QCoro::Task<void> VeltaDesktopUpdater::_exitAfterDelay() {
    QPointer<VeltaDesktopUpdater> self(this);
    co_await QCoro::sleepFor(_timings.exitDelay);
    // The process services are reached through this object, so once it is gone there is nothing
    // left to call exit on.
    if (self.isNull()) {
        co_return;
    }
    // Even once disposed: the script is on its way and waits for this process to end.
    qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Ending the program for the update");
    _services.processes->exit(0);
}

// Collects the values, writes the script and its launcher, and only then starts the launcher,
// which needs both files in place. The strings are taken by value so that the coroutine frame owns
// them across any suspension.
QCoro::Task<bool> VeltaDesktopUpdater::_restartOnWindows(QString archivePath, QString tempDir) {
    const QString appKey = desktop_app::id(_appId);
    const QFileInfo exe(_services.processes->executablePath());
    update_scripts::UpdateScriptValues values;
    // The id of this very process: the script waits for it to end before it replaces anything.
    values.targetPid = _services.processes->processId();
    values.archivePath = archivePath;
    // For C:/Apps/Velta/velta.exe, appDir is C:/Apps/Velta and targetExe is the full path with the
    // file name.
    values.appDir = exe.absolutePath();
    values.targetExe = exe.absoluteFilePath();
    values.processNames = desktop_app::processNames(_appId);
    values.exeNames = desktop_app::exeNames(_appId);

    // Joined by hand because QDir::filePath() would put in a forward slash, which cmd.exe can take
    // for the start of a switch.
    const QString sep = QStringLiteral("\\");
    const QString folder = update_scripts::windowsPath(tempDir);
    const QString scriptPath = folder + sep + update_scripts::windowsScriptFileName(appKey);
    const QString launcherPath = folder + sep + update_scripts::windowsLauncherFileName(appKey);
    const QString logPath = folder + sep + update_scripts::windowsLogFileName(appKey);

    // Windows PowerShell reads a script without a byte-order mark in the ANSI code page: the mark keeps
    // accented folder names intact.
    const QByteArray script =
        QByteArray("\xEF\xBB\xBF") + update_scripts::windowsUpdateScript(values).toUtf8();
    const QString launcherText = update_scripts::windowsUpdateLauncher(scriptPath, logPath);
#ifdef Q_OS_WIN
    const QByteArray launcher = batchFileBytes(launcherText);
#else
    const QByteArray launcher = launcherText.toUtf8();
#endif
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The launcher is not written when the script could not be.
    if (!writeFreshFile(scriptPath, script, permissions) ||
        !writeFreshFile(launcherPath, launcher, permissions)) {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Cannot write the update script in ") +
                                            folder;
        co_return false;
    }
#ifdef Q_OS_WIN
    // Started detached so that it survives the end of this program; /c makes cmd.exe run the
    // launcher and then close.
    if (!_services.processes->startDetached(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), launcherPath},
                                            folder)) {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Cannot start the update launcher");
        co_return false;
    }
    co_return true;
#else
    // Only a Windows build runs these files.
    co_return false;
#endif
}

// Same order as on Windows, but without a launcher: the shell runs the script directly, and the
// log path travels inside the script's values.
QCoro::Task<bool> VeltaDesktopUpdater::_restartOnLinux(QString archivePath, QString tempDir) {
    const QString appKey = desktop_app::id(_appId);
    const QFileInfo exe(_services.processes->executablePath());
    update_scripts::LinuxUpdateScriptValues values;
    values.targetPid = _services.processes->processId();
    values.archivePath = archivePath;
    values.appDir = exe.absolutePath();
    values.targetExe = exe.absoluteFilePath();
    values.exeNames = desktop_app::processNames(_appId);
    // Id128 gives 32 hexadecimal digits without braces or hyphens, so each attempt gets its own
    // folder name. Only the name is chosen here; the folder is not created.
    values.stageDir = QDir(tempDir).filePath(QStringLiteral("velta_suite_stage_") +
                                             QUuid::createUuid().toString(QUuid::Id128));
    values.logPath = QDir(tempDir).filePath(update_scripts::linuxLogFileName(appKey));

    const QString scriptPath = QDir(tempDir).filePath(update_scripts::linuxScriptFileName(appKey));
    // No execute bit is needed, since /bin/sh receives the script as an argument and only has to
    // read it.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The log is created here too, so the script's output never goes through someone else's file.
    if (!writeFreshFile(scriptPath, update_scripts::linuxUpdateScript(values).toUtf8(), permissions) ||
        !writeFreshFile(values.logPath, QByteArray(), permissions)) {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Cannot write the update script in ") +
                                            tempDir;
        co_return false;
    }
    if (!_services.processes->startDetached(QStringLiteral("/bin/sh"), {scriptPath}, tempDir)) {
        qCDebug(lcUpdater).noquote() << logTag() + QStringLiteral("Cannot start the update script");
        co_return false;
    }
    // Says that the shell was started, not that the installation succeeded; this process ends
    // before that is known.
    co_return true;
}

} // namespace velta
