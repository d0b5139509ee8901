#!/usr/bin/env bash
# Sets up, builds and starts the desktop application.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" "$root/build"
exec "$root/build/bin/tarnwick-ossel" "$@"
