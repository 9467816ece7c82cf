#!/usr/bin/env bash
# Runs ctest with the given arguments on a build folder, then lists the tests that it skipped, each
# reason once (skipped.sh, from ctest's JUnit report, which goes into the build folder's
# Testing/Temporary). Exits with ctest's status.
#   ctest-run.sh BUILD_FOLDER CTEST_ARGUMENT...
build=$1
shift
echo "ctest $*"
mkdir -p "$build/Testing/Temporary"
report="$(cd "$build" && pwd)/Testing/Temporary/junit.xml"
rm -f "$report"
ctest "$@" --output-junit "$report"
status=$?
bash "$(dirname "$0")/skipped.sh" "$report"
exit "$status"
