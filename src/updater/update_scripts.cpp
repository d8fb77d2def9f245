/*
 * Assembles the texts of the Windows and Linux self-update scripts. Each script is a block of
 * variable assignments, quoted by the rules of the shell that reads it, followed by a fixed body
 * that relies on those variable names. The body waits for the old process, installs or unpacks the
 * download, deletes it and starts the program again. On Windows a batch launcher starts the
 * PowerShell script. The functions only return text; writing and starting the files is left to the
 * caller.
 */
#include "updater/update_scripts.h"

namespace velta::update_scripts {

namespace {

// LF joins the lines of both scripts. In the sh script a CR before it would become part of the
// last word on the line; the batch launcher uses CR LF, the usual ending for cmd.exe.
const QString kLf = QStringLiteral("\n");
const QString kCrLf = QStringLiteral("\r\n");

// Writes a PowerShell array literal: the items a and b give @('a', 'b'). The @( ) keeps a single
// name an array, and an empty list gives @(), over which the body's loops run zero times.
QString powerShellList(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items) {
        quoted.append(powerShellQuoted(item));
    }
    return QStringLiteral("@(") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// In a batch file "%" starts a variable even between double quotes; "%%" is a literal percent sign.
QString batchLiteral(const QString& text) {
    QString out = text;
    // A folder such as C:\50%off is written C:\50%%off, which cmd.exe reads back as the original
    // path.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return out;
}

// The replacement, step by step. Every step is guarded so that the script always reaches the restart.
const char* const kWindowsBody = R"PS($ProgressPreference = 'SilentlyContinue'
$ErrorActionPreference = 'Continue'

function Write-VeltaLog([string]$text) {
    Write-Output ('[velta updater] ' + $text)
}

function ConvertTo-VeltaQuoted([string]$text) {
    return "'" + [System.Management.Automation.Language.CodeGeneration]::EscapeSingleQuotedStringContent($text) + "'"
}

function Test-VeltaFileLocked([string]$path) {
    if (-not (Test-Path -LiteralPath $path -PathType Leaf)) {
        return $false
    }
    try {
        $stream = [System.IO.File]::Open($path, [System.IO.FileMode]::Open, [System.IO.FileAccess]::ReadWrite, [System.IO.FileShare]::None)
        $stream.Close()
        return $false
    } catch {
        return $true
    }
}

# Wait for the program that started this script to end.
try {
    $running = Get-Process -Id $targetPid -ErrorAction SilentlyContinue
    if ($null -ne $running) {
        Write-VeltaLog ('waiting for process ' + $targetPid)
        $null = $running.WaitForExit(15000)
    }
} catch {}

# Other instances of the program hold the same files.
foreach ($name in $procNames) {
    try {
        Get-Process -Name $name -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue
    } catch {}
}
Start-Sleep -Milliseconds 600

# The executable, the application module and the engine library must be free before they are replaced.
$watchedFiles = @($targetExe, (Join-Path $appDir 'data\app.so'), (Join-Path $appDir 'Qt6Core.dll'))
for ($attempt = 1; $attempt -le 15; $attempt++) {
    $lockedFiles = @($watchedFiles | Where-Object { Test-VeltaFileLocked $_ })
    if ($lockedFiles.Count -eq 0) {
        break
    }
    if ($attempt -lt 15) {
        Start-Sleep -Milliseconds 500
    }
}

# Can the application folder be written without administrator rights?
$canWriteDirect = $false
try {
    $probePath = Join-Path $appDir ('.velta_write_probe_' + $PID)
    [System.IO.File]::WriteAllText($probePath, 'ok')
    Remove-Item -LiteralPath $probePath -Force -ErrorAction Stop
    $canWriteDirect = $true
} catch {}

# The download carries the internet-origin mark.
try {
    Unblock-File -LiteralPath $archivePath -ErrorAction Stop
} catch {}

if ($isExeInstaller) {
    # An Inno Setup installer: no prompts, into the application folder, closing what uses its files.
    $installerArgs = '/SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /FORCECLOSEAPPLICATIONS /DIR="' + $appDir + '"'
    $installed = $false
    if ($canWriteDirect) {
        try {
            $installer = Start-Process -FilePath $archivePath -ArgumentList $installerArgs -Wait -PassThru -ErrorAction Stop
            if ($installer.ExitCode -eq 0) {
                $installed = $true
            }
        } catch {}
    }
    if (-not $installed) {
        try {
            Start-Process -FilePath $archivePath -ArgumentList $installerArgs -Verb RunAs -Wait -ErrorAction Stop
        } catch {}
    }
} else {
    # An archive: unpack it into a fresh folder, then copy it over the application folder.
    $stageDir = Join-Path $env:TEMP ('velta_suite_stage_' + [guid]::NewGuid().ToString('N'))
    $unpacked = $false
    try {
        $null = [System.IO.Directory]::CreateDirectory($stageDir)
        & tar.exe -xf $archivePath -C $stageDir
        if ($LASTEXITCODE -eq 0) {
            $unpacked = $true
        }
    } catch {}
    if (-not $unpacked) {
        try {
            Expand-Archive -LiteralPath $archivePath -DestinationPath $stageDir -Force -ErrorAction Stop
            $unpacked = $true
        } catch {}
    }
    # An archive may hold the application folder itself as its one top folder.
    $payloadDir = $stageDir
    if (-not (Test-Path -LiteralPath (Join-Path $stageDir 'data\app.so'))) {
        $subfolders = @(Get-ChildItem -LiteralPath $stageDir -Directory -ErrorAction SilentlyContinue)
        if ($subfolders.Count -eq 1 -and (Test-Path -LiteralPath (Join-Path $subfolders[0].FullName 'data\app.so'))) {
            $payloadDir = $subfolders[0].FullName
        }
    }
    if ($unpacked) {
        $copied = $false
        if ($canWriteDirect) {
            try {
                $null = & robocopy.exe $payloadDir $appDir /E /IS /IT /R:6 /W:1 /NFL /NDL /NJH /NJS
                if ($LASTEXITCODE -lt 8) {
                    $copied = $true
                }
            } catch {}
        }
        if (-not $copied) {
            $elevatedCopy = Join-Path $env:TEMP 'velta_suite_elevated_copy.ps1'
            try {
                $copyLine = '& robocopy.exe ' + (ConvertTo-VeltaQuoted $payloadDir) + ' ' + (ConvertTo-VeltaQuoted $appDir) + ' /E /IS /IT /R:6 /W:1 /NFL /NDL /NJH /NJS'
                $exitLine = 'if ($LASTEXITCODE -lt 8) { exit 0 } else { exit $LASTEXITCODE }'
                [System.IO.File]::WriteAllText($elevatedCopy, $copyLine + "`r`n" + $exitLine, (New-Object System.Text.UTF8Encoding($true)))
                Start-Process -FilePath 'powershell.exe' -ArgumentList @('-NoProfile', '-NonInteractive', '-WindowStyle', 'Hidden', '-ExecutionPolicy', 'Bypass', '-File', ('"' + $elevatedCopy + '"')) -Verb RunAs -Wait -ErrorAction Stop
            } catch {}
            try {
                Remove-Item -LiteralPath $elevatedCopy -Force -ErrorAction Stop
            } catch {}
        }
    } else {
        Write-VeltaLog 'the archive could not be unpacked; the installed version is restarted'
    }
    try {
        Remove-Item -LiteralPath $stageDir -Recurse -Force -ErrorAction Stop
    } catch {}
}

# Clean up the download.
Start-Sleep -Milliseconds 1000
try {
    Remove-Item -LiteralPath $archivePath -Force -ErrorAction Stop
} catch {}

# Start the program again: the executable that ran, else one of the known names in its folder.
$candidates = @($targetExe) + @($exeNames | ForEach-Object { Join-Path $appDir $_ })
foreach ($candidate in $candidates) {
    if (Test-Path -LiteralPath $candidate -PathType Leaf) {
        try {
            $null = Start-Process -FilePath $candidate -WorkingDirectory (Split-Path -Parent $candidate) -ErrorAction Stop
            Write-VeltaLog ('started ' + $candidate)
            break
        } catch {}
    }
}
)PS";

// The same sequence for a Linux installation (archives only). Output goes to the log; nothing stops it.
const char* const kLinuxBody = R"SH(exec >"$log_path" 2>&1 </dev/null
echo "[velta updater] replacing the program of process $target_pid"

# Wait for the program that started this script to end (at most 15 s).
waited=0
while kill -0 "$target_pid" 2>/dev/null && [ "$waited" -lt 150 ]; do
    sleep 0.1
    waited=$((waited + 1))
done

# Unpack the archive into a fresh folder of our own.
unpacked=0
if mkdir -m 700 "$stage_dir"; then
    if tar -xf "$archive_path" -C "$stage_dir" || tar -xzf "$archive_path" -C "$stage_dir"; then
        unpacked=1
    fi
fi

# An archive may hold the application folder itself as its one top folder.
payload_dir=$stage_dir
if [ ! -f "$stage_dir/data/app.so" ]; then
    subfolder_count=0
    only_subfolder=
    for entry in "$stage_dir"/*; do
        if [ -d "$entry" ] && [ ! -L "$entry" ]; then
            subfolder_count=$((subfolder_count + 1))
            only_subfolder=$entry
        fi
    done
    if [ "$subfolder_count" -eq 1 ] && [ -f "$only_subfolder/data/app.so" ]; then
        payload_dir=$only_subfolder
    fi
fi

if [ "$unpacked" -eq 1 ]; then
    if cp -Rf "$payload_dir"/. "$app_dir"/; then
        echo "[velta updater] copied the update into $app_dir"
    else
        echo "[velta updater] the copy failed; the program is restarted as it is"
    fi
else
    echo "[velta updater] the archive could not be unpacked; the installed version is restarted"
fi
rm -rf "$stage_dir"

# Clean up the download.
sleep 1
rm -f "$archive_path"

# Start the program again: the executable that ran, else one of the known names in its folder.
set -f
for candidate in "$target_exe" $restart_names; do
    case $candidate in
        /*) ;;
        *) candidate=$app_dir/$candidate ;;
    esac
    if [ -f "$candidate" ] && [ -x "$candidate" ]; then
        if cd "$(dirname -- "$candidate")"; then
            nohup "$candidate" >/dev/null 2>&1 &
            echo "[velta updater] started $candidate"
            break
        fi
    fi
done
)SH";

} // namespace

// The key in the name keeps the files of different applications apart, and the extension separates
// script, launcher and log, so all of them can share one folder.
QString windowsScriptFileName(const QString& appKey) {
    return QStringLiteral("velta_") + appKey + QStringLiteral("_win_updater.ps1");
}

QString windowsLauncherFileName(const QString& appKey) {
    return QStringLiteral("velta_") + appKey + QStringLiteral("_win_updater.cmd");
}

QString windowsLogFileName(const QString& appKey) {
    return QStringLiteral("velta_") + appKey + QStringLiteral("_win_updater.log");
}

QString powerShellQuoted(const QString& text) {
    QString out;
    // Room for the text and the two outer quotes; doubled quotes can still make the string grow.
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('\''));
    for (const QChar c : text) {
        out.append(c);
        // The character has already been appended once, so a quote ends up doubled: O'Brien
        // becomes 'O''Brien'. A single one, straight or typographic, would end the string early
        // and leave the rest of the path to be parsed as code. Nothing else needs escaping,
        // because PowerShell expands neither $ nor the backtick inside single quotes.
        if (c == QLatin1Char('\'') || (c.unicode() >= 0x2018 && c.unicode() <= 0x201B)) {
            out.append(c);
        }
    }
    out.append(QLatin1Char('\''));
    return out;
}

// Qt writes paths with forward slashes even on Windows, while robocopy and the installer, which
// receive the folder from the script, use / to mark their switches. C:/Velta/app becomes
// C:\Velta\app.
QString windowsPath(const QString& path) {
    QString out = path;
    out.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return out;
}

// The result picks the branch of the PowerShell body: run the download as an Inno Setup installer,
// or unpack it and copy the files. Only the name is examined, so the download must keep its
// extension when it is saved; Setup.EXE matches, release.zip does not.
bool isExeInstaller(const QString& archivePath) {
    return archivePath.toLower().endsWith(QLatin1String(".exe"));
}

// The body polls up to 15 times, half a second apart, until the executable, data\app.so and
// Qt6Core.dll can be opened exclusively, and goes on even if they stay locked. A probe file then
// shows whether the folder can be written directly; if not, or if the direct attempt fails, the
// same step runs elevated through RunAs. Robocopy exit codes below 8 count as success, since 1 to
// 7 report copied or differing files rather than a failure.
QString windowsUpdateScriptBody() {
    return QString::fromUtf8(kWindowsBody);
}

QString windowsUpdateScript(const UpdateScriptValues& values) {
    const QString archive = windowsPath(values.archivePath);
    QStringList lines;
    // The variable names are a contract with kWindowsBody. Renaming one here means renaming it
    // there too, because PowerShell by default reads an unset variable as $null instead of
    // stopping. The process id is a plain number and needs no quoting.
    lines.append(QStringLiteral("$targetPid = ") + QString::number(values.targetPid));
    lines.append(QStringLiteral("$archivePath = ") + powerShellQuoted(archive));
    lines.append(QStringLiteral("$appDir = ") + powerShellQuoted(windowsPath(values.appDir)));
    lines.append(QStringLiteral("$targetExe = ") + powerShellQuoted(windowsPath(values.targetExe)));
    // Written bare, as PowerShell's own booleans. A quoted 'False' would count as true in the
    // body's if, like any other non-empty string.
    lines.append(QStringLiteral("$isExeInstaller = ") +
                 (isExeInstaller(archive) ? QStringLiteral("$true") : QStringLiteral("$false")));
    lines.append(QStringLiteral("$procNames = ") + powerShellList(values.processNames));
    lines.append(QStringLiteral("$exeNames = ") + powerShellList(values.exeNames));
    // The assignments must come before the body, which uses them from its first step on. join()
    // puts LF only between the lines, so the first kLf ends the last assignment and the second
    // makes the empty line.
    return lines.join(kLf) + kLf + kLf + windowsUpdateScriptBody();
}

QString windowsUpdateLauncher(const QString& scriptPath, const QString& logPath) {
    // start takes its first quoted argument as a window title, hence the empty "" before the
    // command. It does not wait for the program it starts, so the launcher can end while
    // PowerShell carries on. The execution policy given here holds for that one process only.
    return QStringLiteral("@echo off") + kCrLf +
           QStringLiteral("start \"\" /min powershell.exe -NoProfile -NonInteractive -WindowStyle Hidden "
                          "-ExecutionPolicy Bypass -File \"") +
           batchLiteral(windowsPath(scriptPath)) + QStringLiteral("\" > \"") +
           batchLiteral(windowsPath(logPath)) + QStringLiteral("\" 2>&1") + kCrLf;
}

QString linuxScriptFileName(const QString& appKey) {
    return QStringLiteral("velta_") + appKey + QStringLiteral("_linux_updater.sh");
}

QString linuxLogFileName(const QString& appKey) {
    return QStringLiteral("velta_") + appKey + QStringLiteral("_linux_updater.log");
}

QString shellQuoted(const QString& text) {
    QString out = text;
    // A single-quoted word cannot contain a single quote, so each one closes the word, adds an
    // escaped quote and opens the word again: it's becomes 'it'\''s'. Spaces, $ and backticks stay
    // literal.
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString linuxUpdateScript(const LinuxUpdateScriptValues& values) {
    QStringList names;
    for (const QString& name : values.exeNames) {
        // Plain names only: each becomes one word of the restart loop, relative to the folder.
        if (!name.isEmpty() && !name.contains(QLatin1Char('/'))) {
            names.append(name);
        }
    }
    QStringList lines;
    // This has to be the very first line, or the system would not pick /bin/sh when the file is
    // executed directly.
    lines.append(QStringLiteral("#!/bin/sh"));
    lines.append(QStringLiteral("target_pid=") + QString::number(values.targetPid));
    lines.append(QStringLiteral("archive_path=") + shellQuoted(values.archivePath));
    lines.append(QStringLiteral("app_dir=") + shellQuoted(values.appDir));
    lines.append(QStringLiteral("target_exe=") + shellQuoted(values.targetExe));
    // The body creates this folder with mkdir, which fails if it already exists; unpacked then
    // stays 0 and nothing is copied. The folder is removed with rm -rf in either case, so the path
    // must belong to the updater alone.
    lines.append(QStringLiteral("stage_dir=") + shellQuoted(values.stageDir));
    // The body's first command redirects all output to this path. If the file cannot be opened,
    // the failed exec ends a POSIX shell before anything is replaced.
    lines.append(QStringLiteral("log_path=") + shellQuoted(values.logPath));
    // The restart loop leaves this value unquoted so that the shell splits it: the names a and b
    // become 'a b', and the loop tries $target_exe, then $app_dir/a, then $app_dir/b. The body's
    // set -f keeps wildcard characters in a name from being expanded.
    lines.append(QStringLiteral("restart_names=") + shellQuoted(names.join(QLatin1Char(' '))));
    // The body copies "$payload_dir"/. so that dot files come along too; files in the application
    // folder that the archive lacks stay in place. A failed unpacking or copy still leads on to
    // the restart.
    return lines.join(kLf) + kLf + kLf + QString::fromUtf8(kLinuxBody);
}

} // namespace velta::update_scripts
