#!/bin/sh
# The end of a test run's temporary folder, which every test of the suite takes as its TMPDIR
# (tests/CMakeLists.txt): whatever a test left there is named and removed, and the run fails.
# A test that ends normally removes its own folders (TempDir); one that aborts (a crash, a
# sanitizer's report, ctest's time limit) runs no destructor, and its folders end here.
#   left-behind.sh FOLDER
folder=$1
[ -d "$folder" ] || exit 0
left=$(ls -A "$folder")
rm -rf "$folder"
if [ -n "$left" ]; then
  # shellcheck disable=SC2086 # the names on one line
  echo "left behind in $folder by the tests, now removed:" $left
  exit 1
fi
