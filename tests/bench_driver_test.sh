#!/usr/bin/env bash
# The benchmarks' driver, end to end on one quick stage: bench/run.py runs the output stage (and
# the check of the bytes before it) in quick mode into a folder of its own, and the stage's JSON
# must hold its two rows, each with a median, a ratio and its targets, and its one target with
# its limit; the run's JSON and summary must be made. Skipped (77) where hyperfine, python3 or the
# benchmarks' programs are missing.
#   bench_driver_test.sh SOURCE_DIR BIN_DIR BENCH_TOOLS_DIR
set -euo pipefail
source_dir=$1 bin_dir=$2 tools_dir=$3

skip() {
  echo "skipped: $*"
  exit 77
}
command -v python3 > /dev/null || skip "python3 is not installed (Debian: python3)"
command -v hyperfine > /dev/null || skip "hyperfine is not installed (Debian: hyperfine)"
[[ -x /usr/bin/time ]] || skip "GNU time is not installed (Debian: time)"
[[ -x $tools_dir/scanf_gray && -x $tools_dir/memory_floor ]] ||
  skip "the benchmarks are not built: Google Benchmark was not found (Debian: libbenchmark-dev)"

out=$(mktemp -d "${TMPDIR:-/tmp}/bench-driver.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The stage takes a few seconds; the bound is for a driver that hangs.
BENCH_QUICK=1 BENCH_OUT=$out BENCH_BIN=$bin_dir BENCH_TOOLS=$tools_dir \
  timeout 120 python3 "$source_dir/bench/run.py" output > "$out/stdout" 2> "$out/stderr" || {
  cat "$out/stderr"
  echo "FAILED: bench/run.py output (quick) failed, status $?"
  exit 1
}

python3 - "$out/results" << 'PYTHON'
import json, os, sys

results = sys.argv[1]
def fail(why):
    sys.exit(f"FAILED: {why}")

with open(os.path.join(results, "output.figures.json")) as f:
    data = json.load(f)
if data["stage"] != "output" or data["quick"] is not True:
    fail(f"output.figures.json names stage {data['stage']!r}, quick {data['quick']!r}")
for name in data["hyperfine"]:
    if not os.path.exists(os.path.join(results, name)):
        fail(f"hyperfine's {name} is not beside the stage's JSON")
rows = {r["command"]: r for r in data["rows"]}
if sorted(rows) != ["grayseq -o FILE", "grayseq > FILE"]:
    fail(f"the rows are {sorted(rows)}")
for row in rows.values():
    for field in ("median_ms", "ratio"):
        if not isinstance(row[field], float) or row[field] <= 0:
            fail(f"row {row['command']!r}: {field} is {row[field]!r}")
    if row["ratio_to"] != "grayseq > FILE":
        fail(f"row {row['command']!r}: ratio to {row['ratio_to']!r}")
if abs(rows["grayseq > FILE"]["ratio"] - 1) > 1e-9:
    fail("the base row's ratio is not 1")
if rows["grayseq > FILE"]["target"] or rows["grayseq > FILE"]["met"] is not None:
    fail("the base row has a target")
if len(data["targets"]) != 1:
    fail(f"{len(data['targets'])} targets, not 1")
target = data["targets"][0]
if (target["op"], target["limit"], target["command"]) != ("≤", 1.02, "grayseq -o FILE"):
    fail(f"the target is {target}")
if not isinstance(target["met"], bool) or rows["grayseq -o FILE"]["met"] != target["met"]:
    fail("the target's met and its row's differ")
if abs(target["value"] - round(rows["grayseq -o FILE"]["ratio"], 3)) > 1e-9:
    fail("the target's figure is not its row's ratio")

with open(os.path.join(results, "run.json")) as f:
    run = json.load(f)
if run["stages"] != ["same-bytes", "output"]:
    fail(f"the run's stages are {run['stages']}")
for field in ("processor", "family", "model", "avx512", "cpus", "memory_gib", "kernel", "commit"):
    if field not in run["machine"]:
        fail(f"the machine's description has no {field}")
with open(os.path.join(results, "summary.md")) as f:
    summary = f.read()
if target["label"] not in summary:
    fail("the summary does not state the target")
print("bench driver: the output stage's JSON holds its rows and its target")
PYTHON
