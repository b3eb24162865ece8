#!/usr/bin/env bash
# The manual page renders without a single warning from man or groff, its NAME line is one
# mandb can index, and its OPTIONS section names exactly the options `pricelark --help` lists.
#   check-manpage.sh <pricelark binary> <docs/pricelark.1>
set -euo pipefail
binary=$1
page=$2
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

((status == 0)) && echo "man page: renders cleanly, options agree with --help:" $help_options
exit $status
