#!/usr/bin/env bash
# The benchmarks, run by `make bench` after the release build: installs what they need where it
# is missing (tools/need.sh: python3, hyperfine, GNU time, gnuplot), then runs the driver,
# bench/run.py, on the stages named (all when none is):
#   bash bench/run.sh [STAGE...]      e.g. bash bench/run.sh raw teams
# bench/README.md says what each stage (bench/stages/NAME.py) measures, and the settings
# (BENCH_QUICK=1, BENCH_OUT=DIR, BENCH_RECORD=1).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$ROOT/tools/need.sh" bench python3=python3 hyperfine=hyperfine time=/usr/bin/time \
  gnuplot-nox=gnuplot
exec python3 "$ROOT/bench/run.py" "$@"
