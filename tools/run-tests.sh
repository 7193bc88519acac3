#!/usr/bin/env bash
# Builds and runs the whole suite, builds the Release configuration, runs the
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short bounded run of every fuzz target.
# TV_JOBS sets how many compile and test jobs run at once (default: one a
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=${TV_JOBS:-$(nproc)}
# Many tests run threads and loopback sockets side by side on a loaded
# machine: a test that fails runs once more, and the log keeps both runs.
retry=(--repeat until-pass:2)

bash tools/check-layout.sh

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --test-dir build/default --output-on-failure -j "$jobs" "${retry[@]}"

# The packager's Release build (-O3, warnings as errors): built, not run again.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" "${retry[@]}"

bash tools/run-fuzz.sh
