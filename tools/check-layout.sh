#!/usr/bin/env bash
# Checks how plug-in units include one another, and prints every include
# that breaks a rule:
#  - in a plug-in laid out in folders by concern, only units under windows/
#    or shell/ (and tests) include a Vcl form or control header; a small
#    plug-in with its units side by side is all shell and is not checked;
#  - a unit of io/ includes nothing of model/ but the model's vocabulary
#    (the plain types and settings the readers are told about);
#  - dialog and clipboard headers count as form headers in a plug-in that
#    has a windows/ or shell/ folder for its forms;
#  - Scanfield's vocabulary (core/) includes nothing of its plug-in outside
#    core/ but the XML writer, and its lower folders (core/, io/, stores/,
#    regions/, planes/, Utils/) include neither the model nor its clouds;
#  - outside ZqCore no code converts degrees and radians by its own factor.
# Usage: tools/check-layout.sh [plug-in folder...]  (default: Plugins/*)
set -euo pipefail
cd "$(dirname "$0")/.."

controls='Vcl/(ActnList|Buttons|CheckLst|ComCtrls|Controls|ExtCtrls|Forms|Menus|StdCtrls)\.h'
controls+='|ZqPluginControls/(AdvGlowButton|ColorButton|VirtualTrees|ZqEditLinkEditors|ZqEditLinks|ZqPaintBox|ZqSpinEdits)\.h'
vocabulary='model/(PointCloudSettings|PointCloudUtils|pclMessage|pclTypes)\.h'
# The floor and the aggregate of a plug-in laid out around a model.
dialogs='Vcl/(Clipbrd|Dialogs)\.h'
floor_allows='core/.*|project/WriteXMLObject\.h'
aggregate='model/(PointCloudModel|pclPointCloudProxy|pclPointCloudProxyList|pclEvent)\.h'

if (($#)); then folders=("$@"); else folders=(Plugins/*/); fi
bad=0
report() {
  echo "$1: $2" >&2
  bad=1
}

# Whether a plug-in has a folder for its forms.
has_forms() { [[ -d $1/windows || -d $1/shell ]]; }

# Whether a plug-in has folders of units besides its tests and texts.
in_folders() {
  local d
  for d in "$1"/*/; do
    case $(basename "$d") in tests | Texts | data) ;; *) [[ -d $d ]] && return 0 ;; esac
  done
  return 1
}

while IFS= read -r -d '' unit; do
  plugin=${unit%%/*}/$(cut -d/ -f2 <<<"$unit")
  rel=${unit#"$plugin"/}  # the path inside its plug-in
  case $rel in windows/* | shell/* | tests/* | */tests/*) gui=1 ;; *) gui=0 ;; esac
  in_folders "$plugin" || gui=1
  case $rel in io/*) io=1 ;; *) io=0 ;; esac
  forms=0
  ((!gui)) && has_forms "$plugin" && forms=1
  case $rel in core/*) floor=1 ;; *) floor=0 ;; esac
  case $rel in core/* | io/* | stores/* | regions/* | planes/* | Utils/*) lower=1 ;; *) lower=0 ;; esac
  ((gui)) || ! [[ -d $plugin/core ]] && floor=0 lower=0
  while IFS= read -r line; do
    [[ $line =~ ^([0-9]+):#include\ \"([^\"]+)\" ]] || continue
    at=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
    if ((!gui)) && [[ $header =~ ^($controls)$ ]]; then
      report "$unit:$at" "includes the control header \"$header\" outside windows/ and shell/"
    fi
    if ((io)) && [[ $header == model/* ]] && ! [[ $header =~ ^($vocabulary)$ ]]; then
      report "$unit:$at" "io/ includes \"$header\" of model/"
    fi
    if ((forms)) && [[ $header =~ ^($dialogs)$ ]]; then
      report "$unit:$at" "includes the dialog header \"$header\" outside windows/ and shell/"
    fi
    if ((floor)) && [[ $header == */* && -f $plugin/$header ]] && ! [[ $header =~ ^($floor_allows)$ ]]; then
      report "$unit:$at" "core/ includes \"$header\" from outside core/"
    fi
    if ((lower)) && [[ $header =~ ^($aggregate)$ ]]; then
      report "$unit:$at" "${rel%%/*}/ includes \"$header\" of the model"
    fi
  done < <(grep -nE '^#include "' "$unit" || true)
done < <(find "${folders[@]%/}" \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

# Degrees and radians: ZqCore's DegToRad and RadToDeg are the one
# conversion; a factor of pi/180 or 180/pi (as an expression or a literal)
# anywhere else is a copy. Checked over the whole tree (tests too), whatever
# folders the include rules were given; the device simulators under devices/
# stand in for vendor libraries and link none of the host's packages.
pi='([A-Za-z_][A-Za-z_0-9:]*)?[pP][iI]\b|3\.14159[0-9]*'
degrees="(${pi})\s*/\s*180\b|\b180(\.0*)?\s*/\s*(${pi})|/\s*180(\.0*)?\s*\*\s*(${pi})"
degrees+='|\b57\.29[0-9]*|\b0?\.01745[0-9]*'
while IFS= read -r hit; do
  report "${hit%%:*}:$(cut -d: -f2 <<<"$hit")" "converts degrees itself; use DegToRad or RadToDeg of ZqCore/ZqGeometry.h"
done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' "$degrees" Plugins host host-api bench fuzz 2>/dev/null |
  grep -v '^host-api/ZqCore/' || true)

if ((bad)); then
  echo "layout check failed" >&2
  exit 1
fi
echo "layout check passed"
