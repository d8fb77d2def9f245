#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, test and run Velta KDS.
# Does nothing when everything is already present; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config git clang-format xvfb xauth x11-utils
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-httpserver-dev qt6-multimedia-dev qt6-translations-l10n qt6-svg-dev
  qt6-l10n-tools qt6-tools-dev-tools qt6-tools-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qtquick-shapes qml6-module-qtqml
  qml6-module-qtmultimedia qt6-qpa-plugins libqt6sql6-sqlite
  qcoro-qt6-dev libboost-json1.81-dev qtkeychain-qt6-dev libgl-dev
  fonts-noto-core fonts-dejavu-core fonts-material-design-icons-iconfont
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
