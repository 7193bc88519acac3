#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded
# smoke from its seed corpus (fuzz/<Name>/corpus/), printing how many
# executions a second it reached. The point readers' targets must still
# split an octree leaf with one of their seeds.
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
# Settings that targets save go to the run's own folder, not the user's.
export TV_SETTINGS_DIR="$work/settings"
failed=0
splitting="ScanfieldLas ScanfieldPcb ScanfieldTextReader"
for bin in build/fuzz/bin/fuzz_*; do
  name=${bin##*/fuzz_}
  corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/$name/corpus" ] && cp -r "fuzz/$name/corpus/." "$corpus/"
  start=$(date +%s.%N)
  if ! "$bin" -runs="$runs" -max_total_time="$seconds" -rss_limit_mb="$rss_mb" -artifact_prefix="$work/$name-" "$corpus" \
      >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log"
    echo "fuzz target $name failed"
    failed=1
    continue
  fi
  end=$(date +%s.%N)
  done_runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/$name.log" | tail -n 1)
  awk -v n="$name" -v r="${done_runs:-0}" -v s="$start" -v e="$end" \
    'BEGIN { printf "fuzzing %s: %d executions in %.1f s, %.0f a second\n", n, r, e - s, r / (e - s) }'
  if [[ " $splitting " == *" $name "* ]]; then
    TV_FUZZ_SHOW_STORE=1 "$bin" "fuzz/$name/corpus/"* >"$work/$name.seeds" 2>&1 || true
    if ! grep -q 'leaf), [1-9][0-9]* of them split off' "$work/$name.seeds"; then
      echo "fuzz target $name: no seed input splits an octree leaf"
      failed=1
    fi
  fi
done
exit $failed
