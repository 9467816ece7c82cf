#!/usr/bin/env bash
# make coverage: runs the whole test suite in the `coverage` build (GCC, -O0, --coverage) from
# counters set to zero, then prints with gcovr the line and the branch coverage of the programs'
# own code, common/, convert/ and generate/, file by file and in sum. Branches that only an
# exception takes, or that the compiler knows never run, are left out of the branch figures.
# There is no threshold: the report is for reading. build/coverage/coverage.html has the
# sources annotated line by line.
#   coverage.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
build=build/coverage

if ! command -v gcovr > /dev/null; then
  echo "coverage: gcovr not found: install Debian's gcovr" >&2
  exit 1
fi

# Counters of an earlier build would not match the code; the build's own test discovery runs the
# test programs, whose counters go too.
find "$build" -name '*.gcda' -delete
cmake --build --preset coverage -j "$jobs"
find "$build" -name '*.gcda' -delete
# A failing test still leaves its counters; the report comes either way, and the status says it.
status=0
bash tools/ctest-run.sh "$build" --preset coverage -j "$jobs" || status=$?

filters=(--root . --object-directory "$build" --filter 'common/' --filter 'convert/'
  --filter 'generate/' --exclude-throw-branches --exclude-unreachable-branches)
gcovr "${filters[@]}" --json "$build/coverage.json" > /dev/null
report=(--root . --add-tracefile "$build/coverage.json")
echo
echo "coverage: lines"
gcovr "${report[@]}" --txt
echo
echo "coverage: branches"
gcovr "${report[@]}" --txt --branches --print-summary
gcovr "${report[@]}" --html-details "$build/coverage.html" > /dev/null
echo "coverage: $build/coverage.html has every source, line by line"
exit "$status"
