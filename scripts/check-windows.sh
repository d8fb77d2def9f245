#!/usr/bin/env bash
# Checks the Windows-only parts of the host on Linux, where they are never built otherwise: the Qt-free
# Win32 sources with MinGW (-fsyntax-only, warnings as errors as on our other targets), the resource
# script with windres (read back to check the icon, the manifest and the version block), and a link of
# both against the system libraries that src/host/CMakeLists.txt names. Nothing is run.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=x86_64-w64-mingw32-g++-posix
WINDRES=x86_64-w64-mingw32-windres
WIN32_DIR=src/host/win32

for tool in "$CXX" "$WINDRES"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check-windows: $tool not found (scripts/install-deps.sh installs g++-mingw-w64-x86-64)" >&2
        exit 1
    fi
done

failures=0
fail() {
    echo "check-windows: FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- Win32 sources -------------------------------------------------------------------------------------
mapfile -t sources < <(find "$WIN32_DIR" -name '*.cpp' | sort)
if [ ${#sources[@]} -eq 0 ]; then
    fail "no sources under $WIN32_DIR"
fi
for src in "${sources[@]}"; do
    if grep -nE '#\s*include\s*[<"]Q' "$src"; then
        fail "$src includes Qt; the Win32 parts must compile without it"
    fi
    if "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers \
        -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 \
        -Isrc "$src"; then
        echo "check-windows: ok   $src"
    else
        fail "$src does not compile"
    fi
done

# --- resource script -----------------------------------------------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if "$WINDRES" -I "$WIN32_DIR" -i "$WIN32_DIR/velta_kds.rc" -O res -o "$work/velta_kds.res"; then
    echo "check-windows: ok   $WIN32_DIR/velta_kds.rc"
    "$WINDRES" -i "$work/velta_kds.res" -O rc -o "$work/decompiled.rc"
    # windres writes number lists as "2, 1, 5, 88"; compare without the spaces.
    sed -E '/^ *(FILE|PRODUCT)VERSION /s/, /,/g' "$work/decompiled.rc" >"$work/flat.rc"
    decompiled="$work/flat.rc"

    # The version the updater compares against comes from the project.
    version=$(sed -n 's/^project(VeltaKDS VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    build=$(sed -n 's/^set(VELTA_BUILD_NUMBER \([0-9]*\)).*/\1/p' CMakeLists.txt)
    [ -n "$version" ] && [ -n "$build" ] || fail "cannot read the project version from CMakeLists.txt"
    numbers="${version//./,},$build"

    expect() { # description, extended regular expression
        grep -qE "$2" "$decompiled" || fail "resources lack $1 ($2)"
    }
    grep -A2 '^101 14 ' "$decompiled" | grep -q 'Has 7 elements' || fail "resources lack icon group 101 with seven sizes"
    expect "the manifest as resource 1" '^1 24'
    expect "file version $numbers" "FILEVERSION $numbers\$"
    expect "product version $numbers" "PRODUCTVERSION $numbers\$"
    expect "file version text" "VALUE \"FileVersion\", \"$version\\+$build\""
    expect "product version text" "VALUE \"ProductVersion\", \"$version\\+$build\""
    expect "product name" 'VALUE "ProductName", "Velta KDS"'
    expect "description" 'VALUE "FileDescription", "Velta KDS - Ecran Cuisine Tactile"'
    expect "internal name" 'VALUE "InternalName", "VeltaKDS"'
    expect "file name" 'VALUE "OriginalFilename", "velta_kds.exe"'

    # The embedded manifest, as the loader will read it (windres doubles the quotes).
    expect "no elevation in the manifest" 'requestedExecutionLevel level=""asInvoker""'
    expect "per-monitor DPI v2 in the manifest" '>PerMonitorV2</dpiAwareness>'
    expect "Windows 10 and later in the manifest" 'supportedOS Id=""\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}""'
else
    fail "$WIN32_DIR/velta_kds.rc does not compile"
fi

# --- link ----------------------------------------------------------------------------------------------
# The sources, the resources and the system libraries that src/host/CMakeLists.txt links, with a stand-in
# for the Qt side of main: every function resolves and the resources link without a clash.
if [ "$failures" -eq 0 ]; then
    cat >"$work/probe.cpp" <<'EOF_PROBE'
#include "host/win32/win32_host.h"
int main() {
    velta::win32::attachConsole();
    const velta::win32::ComApartment apartment;
    const auto arguments = velta::win32::commandLineArgumentsUtf8();
    velta::win32::followSystemTitleBarTheme(nullptr);
    return static_cast<int>(arguments.size());
}
EOF_PROBE
    "$WINDRES" -I "$WIN32_DIR" -i "$WIN32_DIR/velta_kds.rc" -O coff -o "$work/resources.o"
    if "$CXX" -std=c++20 -O1 -mwindows -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN \
        -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -Isrc "${sources[@]}" "$work/probe.cpp" "$work/resources.o" \
        -o "$work/probe.exe" -lole32 -ldwmapi -lcomctl32 -ladvapi32 -lshell32; then
        echo "check-windows: ok   link with ole32 dwmapi comctl32 advapi32 shell32"
    else
        fail "the Win32 sources and resources do not link"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "check-windows: $failures failure(s)" >&2
    exit 1
fi
echo "check-windows: all Windows parts check"
