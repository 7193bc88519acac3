#!/usr/bin/env bash
# Builds everything and runs the demo tour in the stand-in host. The tour
# prints what it does; the project it saves (demo.tvp) and the settings the
# plug-ins write (data/Data/Tallybook.ini) go to out/, beside the point
# cloud that Scanfield loads (example.las, made first). Each run starts from
# an empty out/, so settings a run wrote do not change the next one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
rm -rf out
mkdir out
python3 examples/make_example_las.py out/example.las
build/default/bin/terravox-host --plugins build/default/plugins --out out examples/tour.txt
