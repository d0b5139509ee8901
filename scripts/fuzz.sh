#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# from its committed seed corpus. A crash, hang or sanitizer report fails.
# Usage: scripts/fuzz.sh [seconds-per-target] (TARNWICK_JOBS bounds the build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_FUZZ=ON -DTARNWICK_WERROR=ON -DBUILD_TESTING=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_WASM=OFF -DTARNWICK_SHELL=OFF
cmake --build "$build" --parallel "${TARNWICK_JOBS:-$(nproc)}"
status=0
for target in "$build"/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  name=${target##*/fuzz_}
  corpus=$(mktemp -d)
  [[ -d $root/fuzz/corpus/$name ]] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/$name-" "$corpus" > "$build/$name.log" 2>&1; then
    echo "fuzz: $name found a fault:"; tail -n 60 "$build/$name.log"; status=1
  else
    grep -E 'stat::number_of_executed_units' "$build/$name.log" || true
  fi
  rm -rf "$corpus"
done
exit $status
