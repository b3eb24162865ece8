#!/usr/bin/env bash
# The manual page renders without a single warning from man or groff, its NAME line is one
# mandb can index, its header names the program's version, its OPTIONS section names exactly
# the options `pricelark --help` lists, and it explains every field `--print --json` writes.
# The README's table of options names the same options.
#   check-manpage.sh <pricelark binary> <docs/pricelark.1> <catalogue.json> <README.md>
set -euo pipefail
binary=$1
page=$2
catalogue=$3
readme=$4
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Plain ASCII terminals and UTF-8 ones take different glyphs; both must render cleanly, with
# every groff warning on (the warning class "w" is all of them).
for locale in C C.UTF-8; do
  warnings=$(LANG=$locale LC_ALL=$locale MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man warns in the $locale locale:"$'\n'"$warnings"
done
warnings=$(groff -ww -z -man "$page" 2>&1)
[[ -z $warnings ]] || fail "groff warns:"$'\n'"$warnings"
lexgrog "$page" >/dev/null || fail "lexgrog cannot read the NAME section"

# Option names of the help text, and of the tags of the page's OPTIONS section (the line after
# each .TP), with roff's \- read as a hyphen.
help_options=$("$binary" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' |
  sed 's/\\-/-/g' | grep -oE -- '(^|[ "])--?[a-z][a-z-]*' | tr -d ' "' | sort -u)
if [[ $help_options != "$page_options" ]]; then
  fail "pricelark --help and the man page's OPTIONS differ:"$'\n'"$(
    diff <(echo "$help_options") <(echo "$page_options") | sed 's/^</  --help only:/;s/^>/  man page only:/' |
      grep only)"
fi
[[ -n $help_options ]] || fail "found no options in pricelark --help"
readme_options=$(grep -E '^\| `-' "$readme" | cut -d'|' -f2 | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
if [[ $help_options != "$readme_options" ]]; then
  fail "pricelark --help and the README's table of options differ:"$'\n'"$(
    diff <(echo "$help_options") <(echo "$readme_options") | grep '^[<>]')"
fi

version=$("$binary" --version | sed -n 's/^pricelark //p')
grep -q "^\.TH PRICELARK 1 .*\"Pricelark $version\"" "$page" ||
  fail "the page's .TH line does not name Pricelark $version"

# Every field name of the JSON the print mode writes, at any depth (with and without a search,
# which adds one), and of the JSON of --changes and --history (over a change log and a price
# history written here, so that every kind of object is there), must appear as a word of the
# rendered page. The program runs in a home of its own, against a local catalogue and a
# configuration that cannot be read (the built-in one answers).
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printed() {
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
    "$binary" --print --json --catalogue-url "$catalogue" \
    --config-url "file://$home/no-config.json" "$@"
}
json=$(printed) || fail "pricelark --print --json failed"
searched=$(printed --search gpt) || fail "pricelark --print --json --search failed"
fields=$(jq -rs '[.[] | paths | .[] | strings] | unique | .[]' <<<"$json$searched")
[[ -n $fields ]] || fail "found no fields in the output of pricelark --print --json"

mkdir -p "$home/data/Pricelark"
cat >"$home/data/Pricelark/changes.json" <<'LOG'
{"version":1,"changes":[{"seen":"2026-08-19T10:00:00Z","previousFetch":"2026-08-18T10:00:00Z","id":"p/a","name":"P: A","kind":"price","key":"input","old":"0.000001","new":"0.000002"}]}
LOG
cat >"$home/data/Pricelark/history.json" <<'HISTORY'
[{"modelId":"p/b","date":"2026-08-18T00:00:00Z","inputPrice":1,"outputPrice":2,"blendedPrice":1.25}]
HISTORY
exported() {
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
    "$binary" "$@" --format json
}
changes=$(exported --changes) || fail "pricelark --changes --format json failed"
history=$(exported --history) || fail "pricelark --history --format json failed"
exported_fields=$(jq -rs '[.[] | paths | .[] | strings] | unique | .[]' <<<"$changes$history")
for field in changes seen previousFetch models source prices day from to; do
  grep -qx -- "$field" <<<"$exported_fields" ||
    fail "pricelark --changes and --history --format json have no field $field"
done
fields+=$'\n'$exported_fields
rendered=$(LANG=C.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null | col -b)
for field in $fields; do
  grep -qw -- "$field" <<<"$rendered" || fail "the man page does not explain the JSON field $field"
done

((status == 0)) && echo "man page: renders cleanly, options agree with --help:" $help_options
exit $status
