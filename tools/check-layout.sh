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
#  - a unit of windows/ includes nothing of shell/ but the windows' view of
#    the plug-in object (shell/*Windows.h): a window gets the plug-in object
#    from its creation hook, never through the global the shell keeps;
#  - no include cycle runs through units of two folders (a unit is a .h and
#    its .cpp): a lower folder knows nothing of the folders above it, while
#    a class and its parts in one folder may still know each other;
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
declare -A edges  # plug-in -> "unit|unit|file:line|header" lines, one an include between units
report() {
  echo "$1: $2" >&2
  bad=1
}

# Whether a plug-in has a folder for its forms.
has_forms() { [[ -d $1/windows || -d $1/shell ]]; }

# Whether a plug-in has folders of units besides its tests, texts and pictures.
in_folders() {
  local d
  for d in "$1"/*/; do
    case $(basename "$d") in tests | Texts | Resources | data) ;; *) [[ -d $d ]] && return 0 ;; esac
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
  case $rel in windows/*) window=1 ;; *) window=0 ;; esac
  case $rel in tests/* | */tests/*) from= ;; *) from=${rel%.*} ;; esac
  dir=.
  [[ $rel == */* ]] && dir=${rel%/*}
  while IFS= read -r line; do
    [[ $line =~ ^([0-9]+):#include\ \"([^\"]+)\" ]] || continue
    at=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
    if [[ -n $from ]]; then
      target=
      if [[ -f $plugin/$header ]]; then target=$header
      elif [[ -f $plugin/$dir/$header ]]; then target=${dir#.}/$header target=${target#/}
      fi
      target=${target%.*}
      [[ -n $target && $target != "$from" && $target != tests/* && $target != */tests/* ]] &&
        edges[$plugin]+="$from|$target|$unit:$at|$header"$'\n'
    fi
    if ((window)) && [[ $header == shell/* && $header != shell/*Windows.h ]]; then
      report "$unit:$at" "windows/ includes \"$header\" of shell/; a window gets the plug-in object from its hook"
    fi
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

# Include cycles, by the strongly connected components of each plug-in's
# unit graph: in a component whose units sit in more than one folder, each
# include from one folder into another is named.
cycles='
function visit(v,   i, w, folder, cross) {
  order[v] = low[v] = ++counter
  stack[++depth] = v
  onstack[v] = 1
  for (i = 1; i <= degree[v]; i++) {
    w = next_[v, i]
    if (!(w in order)) {
      visit(w)
      if (low[w] < low[v]) low[v] = low[w]
    } else if (onstack[w] && order[w] < low[v]) low[v] = order[w]
  }
  if (low[v] != order[v]) return
  folder = FolderOf(v)
  cross = 0
  ++components
  do {
    w = stack[depth--]
    onstack[w] = 0
    component[w] = components
    if (FolderOf(w) != folder) cross = 1
  } while (w != v)
  crossing[components] = cross
}
function FolderOf(u) { return u ~ /\// ? substr(u, 1, index(u, "/") - 1) : "." }
{
  from[NR] = $1; to[NR] = $2; where[NR] = $3; header[NR] = $4
  if (!(($1, $2) in seen)) { seen[$1, $2]; next_[$1, ++degree[$1]] = $2 }
  nodes[$1]; nodes[$2]
}
END {
  for (v in nodes) if (!(v in order)) visit(v)
  for (i = 1; i <= NR; i++)
    if (component[from[i]] == component[to[i]] && crossing[component[from[i]]] && FolderOf(from[i]) != FolderOf(to[i]))
      print where[i] "|" header[i]
}'
for plugin in "${!edges[@]}"; do
  while IFS='|' read -r where header; do
    report "$where" "includes \"$header\", which leads back to this unit: an include cycle through folders"
  done < <(awk -F'|' "$cycles" <<<"${edges[$plugin]%$'\n'}" | sort -t: -k1,1 -k2,2n)
done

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
