#!/usr/bin/env bash
# Runs ctest with the given arguments on a build folder, then lists the tests that it skipped, each
# reason once (skipped.sh, from ctest's JUnit report, which goes into the build folder's
# Testing/Temporary), in place of ctest's own list of them. A run in which no test ran fails
# (--no-tests=error). Exits with ctest's status.
#
# The stage's result goes into the build folder's Testing/Temporary/p3gray-result, which
# test-summary.sh reads: the stage (the build folder's name), how many tests passed, failed and
# were skipped, the tests' time in seconds, ctest's status, and each reason for skipping with how
# many tests it skipped, one item a line, its fields parted by tabs.
#   ctest-run.sh BUILD_FOLDER CTEST_ARGUMENT...
#   ctest-run.sh --not-run BUILD_FOLDER REASON    records a stage that was skipped whole
set -uo pipefail
if [[ $1 == --not-run ]]; then
  build=$2
  mkdir -p "$build/Testing/Temporary"
  printf 'stage\t%s\nstatus\tnot run\nskip\t0\t%s\n' "$(basename "$build")" "$3" \
    > "$build/Testing/Temporary/p3gray-result"
  exit 0
fi
build=$1
shift
echo "ctest $*"
mkdir -p "$build/Testing/Temporary"
temporary="$(cd "$build" && pwd)/Testing/Temporary"
report=$temporary/junit.xml
result=$temporary/p3gray-result
rm -f "$report" "$result"
started=$SECONDS
# ctest's own list of the tests that did not run goes: skipped.sh lists them, with the reasons.
ctest "$@" --no-tests=error --output-junit "$report" |
  awk '/^The following tests did not run:$/ { listing = 1; next }
       listing && /^\t/ { next }
       { listing = 0; print; fflush() }'
status=${PIPESTATUS[0]}
seconds=$((SECONDS - started))

{
  printf 'stage\t%s\n' "$(basename "$build")"
  if [[ -f $report ]]; then
    awk '/<testcase / { ++tests }
         /<testcase .*status="run"/ { ++passed }
         /<testcase .*status="fail"/ { ++failed }
         /<testcase .*status="(notrun|disabled)"/ { ++skipped }
         END { printf "passed\t%d\nfailed\t%d\nskipped\t%d\n", passed, failed, skipped }' "$report"
  fi
  printf 'seconds\t%d\nstatus\t%d\n' "$seconds" "$status"
} > "$result"
bash "$(dirname "$0")/skipped.sh" "$report" "$result"
exit "$status"
