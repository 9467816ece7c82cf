#!/usr/bin/env bash
# Runs each fuzz target of a `fuzz` build (BUILD/fuzz/TARGET) for a bounded time and fails on any
# finding (a crash, a sanitizer report, a disagreement with the reference reader, a hang or runaway
# memory), which libFuzzer then keeps as a file in BUILD/findings.
#
#   fuzz/run.sh [BUILD [SECONDS [JOBS]]]    (defaults: build/fuzz, 30 seconds a target, 1 job)
#
# Each target's corpus lives in BUILD/corpus/TARGET and grows from run to run; it starts from the
# seed images in fuzz/seeds, each given a few of the two leading bytes that choose the window and
# the step (see real_reader.h).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/fuzz}
seconds=${2:-30}
jobs=${3:-1}

targets=(reader_fuzz gray_fuzz team_reader_fuzz)
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/findings"
  if [ -z "$(ls -A "$corpus")" ]; then
    for seed in "$here"/seeds/*; do
      name=$(basename "$seed" .ppm)
      for prefix in '\000\000' '\006\001' '\077\000' '\377\003'; do
        { printf "$prefix"; cat "$seed"; } > "$corpus/$name-$(printf "$prefix" | od -An -tx1 | tr -d ' ')"
      done
    done
  fi
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
           -dict="$here/p3.dict" -artifact_prefix="$build/findings/$target-" -print_final_stats=1)
  if ((jobs > 1)); then options+=(-fork="$jobs"); fi
  echo "fuzz: $target for $seconds s"
  "$build/fuzz/$target" "${options[@]}" "$corpus"
done
# Reached only when no target found anything: a closing line that counts the targets.
echo "fuzz: ${#targets[@]} passed, 0 failed"
