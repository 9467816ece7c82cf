#!/usr/bin/env bash
# Remakes the README's pictures from the programs' own output: the stripe pattern that stripegen
# writes for a fixed seed and its gray image written by grayseq, each scaled to 200 by 200 pixels
# and stored as PNG with netpbm (Debian's package netpbm: pamscale, pnmtopng). The seed fixes the
# pattern, so a remake writes the same files again.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$PWD/build/release/bin"
seed=3
for program in stripegen grayseq; do
  [ -x "$bin/$program" ] || { echo "make-pictures: $bin/$program is not built (run make programs)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/stripegen" --seed "$seed" > "$work/stripes.ppm"
"$bin/grayseq" "$work/stripes.ppm" > "$work/gray.ppm"

pamscale -width 200 -height 200 "$work/stripes.ppm" | pnmtopng -compression 9 > docs/stripes.png
pamscale -width 200 -height 200 "$work/gray.ppm" | pnmtopng -compression 9 > docs/stripes-gray.png
echo "make-pictures: wrote docs/stripes.png and docs/stripes-gray.png (stripegen --seed $seed)"
