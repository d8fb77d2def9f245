@echo off
start "" /min powershell.exe -NoProfile -NonInteractive -WindowStyle Hidden -ExecutionPolicy Bypass -File "C:\Users\O'Brien\AppData\Local\Temp\velta_kds_win_updater.ps1" > "C:\Users\O'Brien\AppData\Local\Temp\velta_kds_win_updater.log" 2>&1
