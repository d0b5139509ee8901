#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (only what is missing), the
# npm packages of every folder that has a lock file, then configures and
# builds. Safe to run again. Usage: scripts/setup.sh [build-dir] [cmake args…]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3 clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost1.81-dev libcurl4-openssl-dev libssl-dev libicu-dev libbrotli-dev
  libtomlplusplus-dev nlohmann-json3-dev libsimdjson-dev
  emscripten nodejs npm
  ffmpeg sox cmark libcmark-dev fd-find wrk chromium chromium-driver locales openssl
  libwebkit2gtk-4.1-dev libgtk-3-dev libsoup-3.0-dev libgumbo-dev
  webkit2gtk-driver xvfb xauth x11-utils openbox dbus dbus-x11
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-gl gstreamer1.0-libav
  gstreamer1.0-pulseaudio gstreamer1.0-pipewire nginx xdotool
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev pulseaudio pulseaudio-utils
  libboost-url1.81-dev libglib2.0-dev xdg-utils netcat-openbsd rsync gh curl
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# A Node.js from outside Debian (as on some machines) already provides node
# and npm; Debian's own packages would conflict with it.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for package in "${missing[@]}"; do
    [[ $package == nodejs || $package == npm ]] || filtered+=("$package")
  done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm packages: every folder of ours with a lock file.
while IFS= read -r lock; do
  folder=$(dirname "$lock")
  if [[ ! -d $folder/node_modules ]] || [[ $lock -nt $folder/node_modules ]]; then
    echo "setup: npm ci in ${folder#"$root"/}"
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$folder/node_modules"
  fi
done < <(find "$root" -name package-lock.json -not -path '*/node_modules/*' -not -path "$root/build*" | sort)

# Emscripten from Debian runs its JavaScript tools with node; a Node.js from
# outside Debian finds Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "${TARNWICK_JOBS:-$(nproc)}"
