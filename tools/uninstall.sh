#!/usr/bin/env bash
# make uninstall: removes from PREFIX, under DESTDIR where that is set, every file that installing
# BUILD_DIR there would install. The build tree is installed into a temporary folder first, and
# each file found there is removed from the real tree, so that what goes is what `make install`
# puts there, whatever it is. Then the folders of the suite's own (those named p3gray, and the
# folders inside them) go where they are empty; the folders that it shares with other software
# (bin, share/man/man1, ...) stay.
#   uninstall.sh BUILD_DIR PREFIX     (CMAKE: the cmake to install with, default cmake)
set -euo pipefail
build=$1
prefix=$2
root=${DESTDIR:-}
cmake=${CMAKE:-cmake}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if ! DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" > "$stage.log" 2>&1; then
  cat "$stage.log" >&2
  rm -f "$stage.log"
  echo "uninstall: cmake --install $build into a temporary folder failed" >&2
  exit 1
fi
rm -f "$stage.log"

removed=0
while IFS= read -r -d '' file; do
  path=$root${file#"$stage"}
  [[ -e $path || -L $path ]] || continue
  rm -f "$path"
  echo "-- Removed: $path"
  removed=$((removed + 1))
done < <(find "$stage" ! -type d -print0)

# Deepest first, so that a folder's folders are gone before it is tried.
while IFS= read -r -d '' folder; do
  path=$root${folder#"$stage"}
  if [[ -d $path ]]; then rmdir --ignore-fail-on-non-empty "$path"; fi
done < <(find "$stage" -depth -type d \( -name p3gray -o -path '*/p3gray/*' \) -print0)
echo "uninstall: removed $removed files from ${root}${prefix}"
