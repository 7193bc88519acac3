#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded
# smoke from its seed corpus (fuzz/<Name>/corpus/).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${TV_FUZZ_RUNS:-20000}
seconds=${TV_FUZZ_SECONDS:-20}
# An input that costs gigabytes fails the smoke rather than the machine.
rss_mb=${TV_FUZZ_RSS_MB:-2048}
cmake --preset fuzz >/dev/null
if ! cmake --build build/fuzz --target help | grep -q '^fuzz_all'; then
  echo "no fuzz targets"
  exit 0
fi
cmake --build --preset fuzz -j "${TV_JOBS:-$(nproc)}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for bin in build/fuzz/bin/fuzz_*; do
  name=${bin##*/fuzz_}
  corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/$name/corpus" ] && cp -r "fuzz/$name/corpus/." "$corpus/"
  echo "fuzzing $name"
  if ! "$bin" -runs="$runs" -max_total_time="$seconds" -rss_limit_mb="$rss_mb" -artifact_prefix="$work/$name-" "$corpus" \
      >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log"
    echo "fuzz target $name failed"
    failed=1
  fi
done
exit $failed
