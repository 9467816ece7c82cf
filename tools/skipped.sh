#!/usr/bin/env bash
# Lists the tests that a ctest run skipped, each reason once with how many tests it skipped, from
# the JUnit report that ctest wrote (ctest --output-junit FILE). The reason is GoogleTest's skip
# message (the lines between "FILE:LINE: Skipped" and "[  SKIPPED ]" in the test's output); for a
# test that is not GoogleTest's, the last line of its output, else what ctest says of it. Prints
# nothing when no test was skipped, and always exits 0, so that a rule's status stays ctest's.
# Given a RESULT file too (ctest-run.sh's), appends each reason to it as a line "skip", the count
# and the reason, parted by tabs.
#   skipped.sh JUNIT_FILE [RESULT]
report=$1
[[ -f $report ]] || exit 0
awk -v result="${2:-}" '
  # The text of an XML attribute or element, with the five escapes that ctest writes undone.
  function unescape(text) {
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
    gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
    return text
  }
  function attribute(line, key,    at, rest) {
    at = index(line, " " key "=\"")
    if (at == 0) return ""
    rest = substr(line, at + length(key) + 3)
    return unescape(substr(rest, 1, index(rest, "\"") - 1))
  }
  function done(    reason) {
    if (!skipped) return
    if (gtest == "" && where != "") gtest = "no reason given (" where ")"
    reason = gtest != "" ? gtest : last != "" ? last : note
    if (!(reason in count)) order[++reasons] = reason
    count[reason]++
    if (!(reason in first)) first[reason] = name
    ++total
  }
  /<testcase / {
    name = attribute($0, "name"); sub(/  # GetParam\(\) = .*/, "", name)
    skipped = 0; gtest = ""; where = ""; last = ""; note = ""; output = 0; message = 0
  }
  /<skipped / { skipped = 1; note = attribute($0, "message") }
  /<\/testcase>/ { done(); next }
  {
    line = $0
    if (sub(/.*<system-out>/, "", line)) output = 1
    if (!output) next
    closing = sub(/<\/system-out>.*/, "", line)
    line = unescape(line)
    if (line ~ /^\[  SKIPPED \] /) message = 0
    else if (message) gtest = gtest == "" ? line : gtest "; " line
    else if (line ~ /: Skipped$/) { message = 1; where = line; sub(/: Skipped$/, "", where) }
    if (line != "") last = line
    if (closing) output = 0
  }
  END {
    if (total == 0) exit
    print "Skipped " total (total == 1 ? " test" : " tests") ", and why:"
    for (k = 1; k <= reasons; ++k) {
      reason = order[k]
      n = count[reason]
      printf "  %-3d %s\n      (%s%s)\n", n, reason, first[reason], n == 1 ? "" : " and " n - 1 " more"
      if (result != "") printf "skip\t%d\t%s\n", n, reason >> result
    }
  }
' "$report"
exit 0
