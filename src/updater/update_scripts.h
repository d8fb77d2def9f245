#pragma once

// The texts of the self-replacement: pure functions of the values the updater computes, so that every
// byte of what would run can be checked without running it. The Windows script and launcher are written
// and started only on Windows; the POSIX shell script is what a Linux build runs.

#include <QString>
#include <QStringList>

namespace velta::update_scripts {

struct UpdateScriptValues {
    qint64 targetPid = 0;
    QString archivePath; // the verified download
    QString appDir;      // folder of the running executable
    QString targetExe;   // full path of the running executable
    QStringList processNames;
    QStringList exeNames; // file names of the executable that the restart also tries in appDir
};

// --- Windows (PowerShell script started through a cmd.exe launcher) ---

// The library the host imports at load time; it sits beside the executable and is watched until free.
inline const QString kWatchedEngineLibrary = QStringLiteral("Qt6Core.dll");
inline const QString kInstallerSwitches = QStringLiteral(
    "/SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /FORCECLOSEAPPLICATIONS");
inline const QString kRobocopyOptions = QStringLiteral("/E /IS /IT /R:6 /W:1 /NFL /NDL /NJH /NJS");

// "velta_" + id + "_win_updater.ps1" / ".cmd" / ".log".
QString windowsScriptFileName(const QString& appKey);
QString windowsLauncherFileName(const QString& appKey);
QString windowsLogFileName(const QString& appKey);

// A PowerShell single-quoted string. Every single quote is doubled, including the typographic ones
// (U+2018 to U+201B) that PowerShell also reads as quotes.
QString powerShellQuoted(const QString& text);
// Every "/" turned into "\".
QString windowsPath(const QString& path);
// True when the download, lower-cased, ends with ".exe" (an installer rather than an archive).
bool isExeInstaller(const QString& archivePath);

// The script: the seven assignments, an empty line, then the fixed body. Lines end with LF.
QString windowsUpdateScript(const UpdateScriptValues& values);
// The fixed body alone.
QString windowsUpdateScriptBody();
// "@echo off" and the line that starts PowerShell hidden on the script, output to the log; CR LF.
QString windowsUpdateLauncher(const QString& scriptPath, const QString& logPath);

// --- Linux (POSIX shell) ---

struct LinuxUpdateScriptValues {
    qint64 targetPid = 0;
    QString archivePath;
    QString appDir;
    QString targetExe;
    QStringList exeNames; // file names of the executable that the restart also tries in appDir
    QString stageDir;     // fresh unpacking folder (must not exist yet)
    QString logPath;      // the script's own output
};

QString linuxScriptFileName(const QString& appKey); // "velta_" + id + "_linux_updater.sh"
QString linuxLogFileName(const QString& appKey);    // "velta_" + id + "_linux_updater.log"

// A POSIX single-quoted word: each ' becomes '\''.
QString shellQuoted(const QString& text);
// Waits for the process, unpacks the archive with tar (one top folder holding data/app.so is taken as
// the payload), copies it over the application folder, removes the download and starts the program.
QString linuxUpdateScript(const LinuxUpdateScriptValues& values);

} // namespace velta::update_scripts
