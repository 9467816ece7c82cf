#!/bin/sh
# Checks the manual pages of a manual tree (the build tree's or an installed one): every program
# named has a page in MANDIR/man1 that renders, as man shows it, without a single warning or error
# from groff with all warnings on (a `.so` line that finds no page is an error too), whose NAME
# section names the program, whose OPTIONS section has an entry for every option that the
# program's --help lists, and whose footer gives the suite's version. Where MAN is given (man-db's
# man, or '' for none), `man -l` must also render every page, the other names of a family
# included, from a working directory that has nothing to do with the manual tree, without a
# warning.
# Usage: check-man-pages.sh GROFF MAN MANDIR BINDIR VERSION PROGRAM...
# In a cross build, EMULATOR in the environment holds the words that run a program of BINDIR.
set -u
groff=$1 man=$2 mandir=$3 bindir=$4 version=$5
shift 5
cd "$mandir" || exit 1
mandir=$(pwd)
rendered=$(mktemp)
said=$(mktemp)
away=$(mktemp -d)
trap 'rm -rf "$rendered" "$said" "$away"' EXIT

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
  # An option's line begins with its long form, or with its short form, a comma and the long one.
  listed=$(printf '%s\n' "$help" | sed -n 's/^ *\(-[a-z], \)\{0,1\}\(--[a-z-]*\).*/\2/p')
  [ -n "$listed" ] || fail "$program --help lists no option"
  options=$(section OPTIONS)
  for option in $listed; do
    printf '%s\n' "$options" | grep -qE -- "^ {7}(-[a-z][^,]*, )?$option([ =]|$)" ||
      fail "OPTIONS has no entry for $option, which $program --help lists"
  done

  footer=$(tail -n 1 "$rendered")
  printf '%s\n' "$footer" | grep -qF "p3gray $version " ||
    fail "the footer does not give p3gray $version: $footer"

  if [ -n "$man" ]; then
    shown=$(cd "$away" && MANWIDTH=80 "$man" --warnings -l -P cat "$mandir/$page" 2>"$said")
    status=$?
    if [ "$status" -ne 0 ] || [ -s "$said" ]; then
      fail "man -l $mandir/$page, run from another folder, exits $status and says:
$(cat "$said")"
    fi
    printf '%s\n' "$shown" | grep -qw -- "$program" ||
      fail "man -l $mandir/$page, run from another folder, shows no page that names $program"
  fi
done
exit $failed
