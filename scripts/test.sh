#!/usr/bin/env bash
# Sets up, builds and runs every test (C++, WebAssembly check, front end).
# Warnings are errors here. Usage: scripts/test.sh [build-dir] [cmake args…]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true
bash "$root/scripts/setup.sh" "$build" -DTARNWICK_WERROR=ON "$@"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
ctest --test-dir "$build" --output-on-failure --parallel "${TARNWICK_JOBS:-$(nproc)}" --timeout 600
