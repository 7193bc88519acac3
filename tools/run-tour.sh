#!/usr/bin/env bash
# Builds everything and runs the demo tour in the stand-in host. The tour
# prints what it does; the project it saves (demo.tvp) and the settings the
# plug-ins write (data/Data/Tallybook.ini) go to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
build/default/bin/terravox-host --plugins build/default/plugins --out out examples/tour.txt
