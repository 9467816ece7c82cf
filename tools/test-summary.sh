#!/usr/bin/env bash
# The one summary at the end of a run of several test stages: a table of the stages, each with how
# many of its tests passed, failed and were skipped, the tests' time and its result; then every
# reason for skipping, each once, with the stages it skipped tests in; then a closing line of the
# form "N passed, N failed, N skipped" over all of them, which a CI reads.
#
# A STAGE is a build folder, whose result ctest-run.sh leaves in Testing/Temporary/p3gray-result,
# or such a result file itself (.ci/run writes one for each rule that runs no ctest). A folder
# without a result stopped before its tests ran, in its configure or its build, and counts as one
# failure; so does a stage whose ctest failed without a failing test (no test found, say).
# Exits 0 where every stage passed or was skipped whole, 1 otherwise.
#   test-summary.sh STAGE...
set -uo pipefail
for stage; do
  if [[ -d $stage ]]; then
    result=$stage/Testing/Temporary/p3gray-result
    if [[ -f $result ]]; then
      cat "$result"
    else
      printf 'stage\t%s\nstatus\tno result\n' "$(basename "$stage")"
    fi
  elif [[ -f $stage ]]; then
    cat "$stage"
  else
    printf 'stage\t%s\nstatus\tno result\n' "$(basename "$stage")"
  fi
done | awk -F '\t' '
  function count(value) { return value == "" ? "-" : value }
  $1 == "stage" { name[++stages] = $2; next }
  $1 == "skip" {
    if (!($3 in seen)) { seen[$3] = 1; reason[++reasons] = $3 }
    where[$3] = where[$3] (where[$3] == "" ? "" : ", ") name[stages] ($2 > 0 ? ": " $2 : ": all of it")
    next
  }
  { field[stages, $1] = $2 }
  END {
    print ""
    print "Summary of the stages:"
    printf "  %-16s %7s %7s %8s %7s  %s\n", "stage", "passed", "failed", "skipped", "time", "result"
    for (k = 1; k <= stages; ++k) {
      status = field[k, "status"]
      passed = field[k, "passed"]; failed = field[k, "failed"]; skipped = field[k, "skipped"]
      seconds = field[k, "seconds"]
      if (status == "0") outcome = "passed"
      else if (status == "not run") outcome = "skipped whole"
      else if (status == "no result") outcome = "FAILED before its tests ran"
      else outcome = "FAILED (status " status ")"
      printf "  %-16s %7s %7s %8s %7s  %s\n", name[k], count(passed), count(failed), count(skipped),
        seconds == "" ? "-" : seconds " s", outcome
      total_passed += passed; total_skipped += skipped
      bad = status != "0" && status != "not run"
      total_failed += failed > 0 ? failed : bad
      any_bad = any_bad || bad
    }
    if (reasons > 0) {
      print "Skipped, each reason once (the stages, and how many tests in each):"
      for (k = 1; k <= reasons; ++k) printf "  %s\n      (%s)\n", reason[k], where[reason[k]]
    }
    printf "%d passed, %d failed, %d skipped\n", total_passed, total_failed, total_skipped
    exit any_bad ? 1 : 0
  }'
