#!/bin/sh
# Checks the manual pages in the build tree: every program named has a page in MANDIR/man1 that
# renders, as man shows it, without a single warning or error from groff with all warnings on
# (a `.so` line that finds no page is an error too), whose NAME section names the program and
# whose footer gives the suite's version.
# Usage: check-man-pages.sh GROFF MANDIR VERSION PROGRAM...
set -u
groff=$1 mandir=$2 version=$3
shift 3
cd "$mandir" || exit 1
rendered=$(mktemp)
trap 'rm -f "$rendered"' EXIT

failed=0
fail() {
  echo "$page: $1"
  failed=1
}
for program; do
  page=man1/$program.1
  if [ ! -f "$page" ]; then
    fail "missing"
    continue
  fi
  # Plain text, without hyphenation, so that names can be looked for in it.
  errors=$("$groff" -man -t -ww -Tutf8 -P-cbou -rHY=0 "$page" 2>&1 >"$rendered") ||
    fail "groff failed"
  [ -z "$errors" ] || fail "groff says:
$errors"
  names=$(awk '/^NAME$/ { inside = 1; next } /^[^ ]/ { inside = 0 } inside' "$rendered" | tr '\n' ' ')
  printf '%s\n' "$names" | grep -qw -- "$program" || fail "the NAME section does not name $program: $names"
  tail -n 1 "$rendered" | grep -qF "p3gray $version " || fail "the footer does not give p3gray $version: $(tail -n 1 "$rendered")"
done
exit $failed
