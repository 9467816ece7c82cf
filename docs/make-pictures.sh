#!/usr/bin/env bash
# Remakes the README's pictures from the programs' own output: a stripe pattern written by
# stripegen and its gray image written by grayseq, each scaled to 200 by 200 pixels and stored as
# PNG with netpbm (Debian's package netpbm: pamscale, pnmtopng). The pattern's levels come from the
# clock, so every remake draws other ones.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$PWD/build/release/bin"
for program in stripegen grayseq; do
  [ -x "$bin/$program" ] || { echo "make-pictures: $bin/$program is not built (run make build)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/stripegen" > "$work/imagen_ascii.ppm"
(cd "$work" && "$bin/grayseq" > gray.ppm)

pamscale -width 200 -height 200 "$work/imagen_ascii.ppm" | pnmtopng -compression 9 > docs/stripes.png
pamscale -width 200 -height 200 "$work/gray.ppm" | pnmtopng -compression 9 > docs/stripes-gray.png
echo "make-pictures: wrote docs/stripes.png and docs/stripes-gray.png"
