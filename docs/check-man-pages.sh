#!/bin/sh
# Checks the manual pages in the build tree: every program named has a page in MANDIR/man1 that
# renders, as man shows it, without a single warning or error from groff with all warnings on
# (a `.so` line that finds no page is an error too), whose NAME section names the program, whose
# OPTIONS section has an entry for every option that the program's --help lists, and whose footer
# gives the suite's version.
# Usage: check-man-pages.sh GROFF MANDIR BINDIR VERSION PROGRAM...
# In a cross build, EMULATOR in the environment holds the words that run a program of BINDIR.
set -u
groff=$1 mandir=$2 bindir=$3 version=$4
shift 4
cd "$mandir" || exit 1
rendered=$(mktemp)
trap 'rm -f "$rendered"' EXIT

# The lines of the rendered page's section $1, up to the next heading.
section() {
  awk -v heading="$1" '$0 == heading { inside = 1; next } /^[^ ]/ { inside = 0 } inside' "$rendered"
}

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

  names=$(section NAME | tr '\n' ' ')
  printf '%s\n' "$names" | grep -qw -- "$program" ||
    fail "the NAME section does not name $program: $names"

  # EMULATOR unquoted: its words, or none.
  help=$(${EMULATOR-} "$bindir/$program" --help) || fail "$program --help failed"
  listed=$(printf '%s\n' "$help" | sed -n 's/^ *\(--[a-z-]*\).*/\1/p')
  [ -n "$listed" ] || fail "$program --help lists no option"
  options=$(section OPTIONS)
  for option in $listed; do
    printf '%s\n' "$options" | grep -qE -- "^ {7}$option( |$)" ||
      fail "OPTIONS has no entry for $option, which $program --help lists"
  done

  footer=$(tail -n 1 "$rendered")
  printf '%s\n' "$footer" | grep -qF "p3gray $version " ||
    fail "the footer does not give p3gray $version: $footer"
done
exit $failed
