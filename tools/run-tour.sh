#!/usr/bin/env bash
# Builds everything and runs the demo tour in the stand-in host. The tour
# prints what it does; the project it saves (demo.tvp) and the settings the
# plug-ins write (data/Data/Tallybook.ini) go to out/, beside the point
# cloud that Scanfield loads (example.las, made first).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
mkdir -p out
python3 examples/make_example_las.py out/example.las
build/default/bin/terravox-host --plugins build/default/plugins --out out examples/tour.txt
