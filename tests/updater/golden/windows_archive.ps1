$targetPid = 5120
$archivePath = 'C:\Users\O''Brien\AppData\Local\Temp\velta_kds_update_1718000000000_velta_kds-2.1.6.zip'
$appDir = 'D:\Cuisine d''été\Velta KDS'
$targetExe = 'D:\Cuisine d''été\Velta KDS\velta_kds_poste2.exe'
$isExeInstaller = $false
$procNames = @('velta_kds', 'VeltaKDS')
$exeNames = @('velta_kds.exe', 'VeltaKDS.exe')

$ProgressPreference = 'SilentlyContinue'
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
