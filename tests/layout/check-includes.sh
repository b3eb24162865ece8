#!/bin/bash
# check-includes.sh <src folder>
# Dependencies between the source folders run one way. Each folder below may include its own
# headers and those of the folders its rule names (a name covers the folder and everything
# under it; "ui/*.h" means the headers at ui's top, not its feature folders). A folder without
# a rule of its own follows its parent's. Any other project include fails the check, with the
# file and line.
set -u
src=$1
declare -A may=(
  [platform/core]=""
  [platform/desktop]="platform/core"
  [platform/panel]="platform/core platform/desktop"
  [config]="platform"
  [catalogue/wire]="platform config"
  [catalogue/models]="platform config catalogue/wire"
  [catalogue/store]="platform config catalogue/wire catalogue/models"
  [catalogue/keyed]="platform config catalogue/wire catalogue/models"
  [catalogue/changes]="platform config catalogue/wire catalogue/models"
  [tracking]="platform config catalogue"
  [notify]="platform config catalogue"
  [text]="platform config catalogue"
  [ui]="platform config catalogue tracking notify text ui"
  [ui/theme]="platform text"
  [ui/feature]="platform config catalogue tracking notify text ui/theme ui/*.h"
  [app/common]="platform config catalogue tracking notify text"
  [app/terminal]="platform config catalogue tracking notify text app/common"
  [app/tray]="platform config catalogue tracking notify text ui app/common app/tray"
  [app/tray/feature]="platform config catalogue tracking notify text ui app/common"
  [app]="platform config catalogue tracking notify text ui app"
)

# The rule of the folder `dir` (relative to src): its own, else the feature folders' rule of
# ui or app/tray, else its parent's.
rule_of() {
  local dir=$1
  [[ -v may[$dir] ]] && { echo "$dir"; return; }
  case $dir in
  ui/*) echo ui/feature ;;
  app/tray/*) echo app/tray/feature ;;
  */*) rule_of "${dir%/*}" ;;
  *) echo "" ;;
  esac
}

allowed() { # allowed <folder> <rule> <included path>
  local dir=$1 rule=$2 path=$3 entry
  [[ $(dirname "$path") == "$dir" ]] && return 0
  for entry in ${may[$rule]}; do
    if [[ $entry == *'*.h' ]]; then
      [[ $(dirname "$path") == "${entry%/\*.h}" ]] && return 0
    elif [[ $path == "$entry"/* ]]; then
      return 0
    fi
  done
  return 1
}

status=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  dir=$(dirname "$rel")
  rule=$(rule_of "$dir")
  if [[ -z $rule ]]; then
    echo "$rel: the folder $dir has no rule in check-includes.sh" >&2
    status=1
    continue
  fi
  while IFS=: read -r line path; do
    allowed "$dir" "$rule" "$path" && continue
    echo "$rel:$line: includes $path, which $dir may not use" >&2
    status=1
  done < <(grep -n -o '^#include "[a-z]*/[^"]*"' "$file" | sed 's/#include "\(.*\)"/\1/')
done < <(find "$src" -name '*.h' -o -name '*.cpp' -o -name '*.cpp.in' | sort)
((status == 0)) && echo "includes: every folder uses only what it may"
exit $status
