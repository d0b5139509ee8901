#!/usr/bin/env bash
# Sets up, builds and runs every test (C++, WebAssembly check, front end).
# Warnings are errors here. Usage: scripts/test.sh [build-dir] [cmake args…]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true
bash "$root/scripts/setup.sh" "$build" -DTARNWICK_WERROR=ON "$@"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
status=0
ctest --test-dir "$build" --output-on-failure --parallel "${TARNWICK_JOBS:-$(nproc)}" --timeout 600 || status=$?
# Suites that count their own cases (vitest, the browser suite, the
# WebAssembly check) report inside CTest; show their summaries too.
grep -h -E '^ *(Test Files|Tests) |^([a-z]+: )?[0-9]+ passed, [0-9]+ failed' "$build/Testing/Temporary/LastTest.log" 2>/dev/null \
  | sed 's/^ */summary: /' || true
exit "$status"
