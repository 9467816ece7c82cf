#!/usr/bin/env bash
# Installs a build tree into a temporary prefix with `cmake --install`, as `make install` does, and
# checks what lands there:
# - BINDIR holds the given programs and nothing else;
# - the manual pages pass check-man-pages.sh as the build tree's do, with the installed programs
#   (`man -l` from another folder included, where MAN is given);
# - every relative link of every Markdown file in DOCDIR names a file that was installed;
# - with DESTDIR, the same files land under DESTDIR/PREFIX and none at PREFIX itself; then
#   tools/uninstall.sh (make uninstall) with the same DESTDIR removes every one of them and the
#   suite's own documentation folder, and leaves another's files in the folders that it shares.
# Usage: check-install.sh CMAKE BUILD_DIR BINDIR MANDIR DOCDIR GROFF MAN VERSION PROGRAM...
set -euo pipefail
cmake=$1 build=$2 bindir=$3 mandir=$4 docdir=$5 groff=$6 man=$7 version=$8
shift 8
programs=("$@")
here=$(cd "$(dirname "$0")" && pwd)

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
log=$prefix.log
if ! "$cmake" --install "$build" --prefix "$prefix" > "$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  echo "check-install: cmake --install $build failed"
  exit 1
fi
rm -f "$log"
root=$prefix

failed=0
fail() {
  echo "check-install: $*"
  failed=1
}

installed=$(ls -A "$root/$bindir")
expected=$(printf '%s\n' "${programs[@]}" | LC_ALL=C sort)
[[ $(printf '%s\n' "$installed" | LC_ALL=C sort) == "$expected" ]] ||
  fail "$bindir holds $(echo $installed), not the programs alone: $(echo $expected)"

sh "$here/check-man-pages.sh" "$groff" "$man" "$root/$mandir" "$root/$bindir" "$version" \
  "${programs[@]}" || fail "the installed manual pages fail their check (above)"

# Markdown links [text](target): a target without a scheme or a leading # is a path relative to
# its file, and may end in #anchor.
documents=0
while IFS= read -r -d '' document; do
  documents=$((documents + 1))
  while IFS= read -r target; do
    [[ $target == *:* || $target == '#'* ]] && continue
    target=${target%%#*}
    [[ -e $(dirname "$document")/$target ]] ||
      fail "${document#"$root"/} links $target, which is not installed"
  done < <(grep -o '\]([^) ]*)' "$document" | sed 's/^](\(.*\))$/\1/')
done < <(find "$root/$docdir" -name '*.md' -print0)
((documents > 0)) || fail "no Markdown file in $docdir"

# A prefix that no machine has, so that a file there shows an install that ignored DESTDIR.
stage=$prefix.stage
fake=/nonexistent-p3gray-prefix
trap 'rm -rf "$prefix" "$stage"' EXIT
mkdir "$stage"
if ! DESTDIR=$stage "$cmake" --install "$build" --prefix "$fake" > "$log" 2>&1; then
  cat "$log"
  fail "DESTDIR=... cmake --install $build failed"
fi
rm -f "$log"
[[ ! -e $fake ]] || fail "an install with DESTDIR wrote into $fake itself"
[[ $(cd "$root" && find . | LC_ALL=C sort) == $(cd "$stage$fake" && find . | LC_ALL=C sort) ]] ||
  fail "an install with DESTDIR holds other files under DESTDIR/PREFIX than one without"
others=("$bindir/another-program" "$mandir/man1/another.1" "$(dirname "$docdir")/another/README")
for other in "${others[@]}"; do
  mkdir -p "$(dirname "$stage$fake/$other")"
  echo another > "$stage$fake/$other"
done
if ! DESTDIR=$stage CMAKE=$cmake bash "$here/../tools/uninstall.sh" "$build" "$fake" > "$log" 2>&1; then
  cat "$log"
  fail "uninstall.sh with DESTDIR failed"
fi
rm -f "$log"
left=$(cd "$stage$fake" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
expected=$(printf '%s\n' "${others[@]}" | LC_ALL=C sort)
[[ $left == "$expected" ]] ||
  fail "after uninstall.sh, DESTDIR/PREFIX holds $(echo $left), not another's files alone: $(echo $expected)"
[[ ! -e $stage$fake/$docdir ]] || fail "uninstall.sh left $docdir"

((failed == 0)) &&
  echo "check-install: $(find "$root" ! -type d | wc -l) files installed as expected"
exit "$failed"
