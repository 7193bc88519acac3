#!/usr/bin/env bash
# Plants degree conversions in a small tree beside a copy of the layout
# check: each copy outside ZqCore must fail it, ZqCore's own and calls of
# DegToRad must pass.
set -euo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/check-layout.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools" "$tree/Plugins/Demo/tests" "$tree/host" "$tree/host-api/ZqCore" "$tree/host-api/ZqGL"
cp "$check" "$tree/tools/"
run() { bash "$tree/tools/check-layout.sh" >/dev/null 2>&1; }

printf '%s\n' 'constexpr double kDeg = 57.29577951308232;' >"$tree/host-api/ZqCore/ZqGeometry.h"
printf '%s\n' 'double a = DegToRad(30) + 2 * std::numbers::pi / 3;' 'int width = 180 / columns;' >"$tree/Plugins/Demo/Ok.cpp"
run || { echo "the check fails on a tree without copies" >&2; exit 1; }

failed=0
while IFS='|' read -r where line; do
  printf '%s\n' "$line" >"$tree/$where"
  if run; then
    echo "not caught in $where: $line" >&2
    failed=1
  fi
  rm "$tree/$where"
done <<'CASES'
Plugins/Demo/Turn.cpp|  return aDegrees * M_PI / 180;
Plugins/Demo/Turn.cpp|  return a * 180.0 / std::numbers::pi;
Plugins/Demo/tests/TurnTest.cpp|constexpr double kDeg = 0.017453292519943295;
host/Tour.cpp|double Degrees(double r) { return r * 180 / 3.14159265358979323846; }
host/Scene.cpp|  glRotated(yaw * 180 / kPi, 0, 1, 0);
host-api/ZqGL/View.cpp|  const double perDegree = kPi/180;
host-api/ZqGL/View.cpp|  const double toDegrees = 57.2958;
host-api/ZqGL/View.cpp|  const double angle = degrees / 180 * M_PI;
CASES
exit $failed
