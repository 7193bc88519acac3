#!/usr/bin/env bash
# Plants one breach at a time in a copy of Scanfield and checks that
# tools/check-layout.sh fails on it, naming the unit, and passes without it.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/Plugins"
cp tools/check-layout.sh "$work/tools/"
cp -r Plugins/Scanfield "$work/Plugins/"

# unit | line planted | passes
cases=(
  "core/pclTypes.h|#include \"model/PointCloudModel.h\"|no"
  "core/pclDBObject.cpp|#include \"model/pclCustomObjectInstance.h\"|no"
  "core/pclMessage.cpp|#include \"Vcl/Clipbrd.h\"|no"
  "io/pclLASReader.cpp|#include \"Vcl/Dialogs.h\"|no"
  "model/pclEvent.cpp|#include \"Vcl/Dialogs.h\"|no"
  "stores/pclOctree.cpp|#include \"model/pclPointCloudProxy.h\"|no"
  "regions/pclRegion.cpp|#include \"model/PointCloudModel.h\"|no"
  "planes/PointsPlane.cpp|#include \"model/pclEvent.h\"|no"
  "Utils/pclTerrainPatchBuilder.cpp|#include \"model/pclPointCloudProxyList.h\"|no"
  "windows/F_RoadTable.cpp|#include \"Vcl/Clipbrd.h\"|yes"
  "roads/PCLRoad.cpp|#include \"model/pclPointCloudProxy.h\"|yes"
  "pictures/pclShootingLocation.cpp|#include \"model/PointCloudModel.h\"|no"
  "roads/pclSection.h|#include \"model/PointCloudModel.h\"|no"
  "stores/pclCloudView.h|#include \"planes/PointsPlane.h\"|no"
  "roads/pclRoadThing.h|#include \"roads/PCLRoad.h\"|yes"
  "windows/F_pclLocationTable.cpp|#include \"shell/CloudPointsPluginMain.h\"|no"
  "windows/F_pclPreviewWindow.cpp|#include \"shell/CloudPointsPluginWindows.h\"|yes"
)
failed=0 passed=0
run() { bash "$work/tools/check-layout.sh" Plugins/Scanfield 2>&1; }
if ! out=$(run); then
  echo "the untouched copy fails:"$'\n'"$out" >&2
  exit 1
fi
for c in "${cases[@]}"; do
  IFS='|' read -r unit line passes <<<"$c"
  file=$work/Plugins/Scanfield/$unit
  cp "$file" "$file.orig"
  printf '%s\n' "$line" >>"$file"
  if out=$(run); then got=yes; else got=no; fi
  if [[ $got != "$passes" ]] || { [[ $got == no ]] && [[ $out != *"$unit"* ]]; }; then
    echo "FAILED: $unit with '$line': the check $( [[ $got == yes ]] && echo passed || echo failed)"$'\n'"$out" >&2
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
  mv "$file.orig" "$file"
done
echo "$passed passed, $failed failed"
((failed == 0))
