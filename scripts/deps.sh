#!/usr/bin/env bash
# Installs the build and test dependencies when any is missing (Debian 12).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev nlohmann-json3-dev libsimdjson-dev libssl-dev uuid-dev libglib2.0-dev qt6-base-dev
  qt6-image-formats-plugins qt6-qpa-plugins fonts-dejavu-core clang-format python3 xvfb xauth
  unicode-data desktop-file-utils clang libclang-rt-14-dev trayer libxcb1-dev libxcb-ewmh-dev
  libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-xfixes0-dev libxcb-xinput-dev
  libxkbcommon-x11-dev libxcb-xkb-dev openbox xdotool x11-utils xclip xterm libxcb-xinerama0-dev xserver-xephyr plocate
  x11-xkb-utils x11-xserver-utils libpng-dev dbus-daemon mousepad)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi
