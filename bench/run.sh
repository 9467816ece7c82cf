#!/usr/bin/env bash
# The suite's benchmarks, run by `make bench` after the release build. In order:
#
#   1. Google Benchmark: the writer (bench/writer_bench.cpp, bytes of output a second) and the
#      reader (bench/reader_bench.cpp), each median of several repetitions.
#   2. End to end, every converter and generator as a whole process in one hyperfine run on the
#      main fixture, beside three peers: bench/scanf_gray.cpp (fscanf and printf, checked with cmp
#      to write grayseq's bytes), netpbm's `ppmtopgm -plain` and ImageMagick's /usr/bin/convert,
#      each where installed; grayfixed, which holds at most 150000 pixels, in a second run on a
#      500 by 300 fixture. Medians, ratios to grayseq, peak memory (GNU time's %M, median).
#   3. Scaling: grayseq and grayomp on four fixtures, each four times the pixels of the one before:
#      time a pixel, the time of the largest over that of the main fixture, memory a pixel.
#   4. Thread sweep: grayomp with OMP_NUM_THREADS=1, 2, 4, 8, 16, 32, the whole run by hyperfine
#      and each phase from `--times` (median of many runs), plotted by gnuplot.
#   5. Huge pages: grayseq with and without transparent huge pages for its pixel arrays (the same
#      binary, through build/release/bench/with_thp), hyperfine side by side, back to back and with
#      a pause before each run, and perf's page faults.
#   6. Teams: grayseq, the five grayomp programs and bench/memory_floor.cpp (the least memory work
#      of a conversion: the file read through a 64 KiB buffer, the four arrays faulted in and
#      stored, the channels read back) in one hyperfine run on the largest scaling fixture; the
#      main fixture's end-to-end run has the floor too. Then the same teams on the main fixture
#      beside a load of busy processes on half the processors, which a timeout ends by itself.
#   7. Wide samples: grayseq and the peers (scanf_gray, netpbm's `ppmtopgm -plain`, ImageMagick) on
#      noise of maxima 255, 1023, 4095 and 65535 (`noisegen --maxval`) at the main fixture's size,
#      side by side in one hyperfine run, as time per input byte; grayseq's phases from --times;
#      the writing loop on the gray levels of each (writer_bench's BM_WriteLevels, from stage 1).
#   8. Raw input: grayseq on the main fixture in the raw form (`noisegen --raw`, 8-bit) and on its
#      16-bit sibling of maximum 65535, beside grayseq on the plain forms of both, the memory floor
#      on each raw file, and today's route for a raw picture, `pnmtoplainpnm x.ppm | grayseq -`
#      (where netpbm is installed), in one hyperfine run; grayseq's read phase from --times on each
#      raw file against the memory floor's whole run on it.
#   9. Output to a file: grayseq on the main fixture into a file beside the fixtures, by `> FILE`
#      and by `-o FILE`, each through sh -c, side by side in one hyperfine run.
#  10. The gray form: grayseq and grayomp with and without --pgm beside netpbm's `ppmtopgm -plain`
#      (where installed) on the main fixture and its 16-bit twin in one hyperfine run, and
#      grayseq's write phase from --times with and without --pgm, output to /dev/null and to a
#      file.
#
# Every program is first checked to write grayseq's bytes for the fixture, so that all of them
# are timed doing the same work. Output goes to /dev/null (hyperfine's default); OMP_* variables
# are cleared first, so grayomp runs with the runtime's defaults unless a stage says otherwise.
#
# Settings, from the environment:
#   BENCH_QUICK=1  a smoke run: small fixtures, few runs, a minute or so; its plot stays in the
#                  results folder, where a full run also copies it to bench/thread-sweep.png
#   BENCH_OUT=DIR  where fixtures and results go (default build/bench)
#
# Results: DIR/results/ holds hyperfine's JSON and markdown for each stage, Google Benchmark's
# JSON, the sweep's data and plot, the raw --times lines, and summary.md, which is also printed.
#
# Needs hyperfine, jq, GNU time and gnuplot (Debian: hyperfine jq time gnuplot-nox), installed
# here with apt-get when missing and run as root; netpbm, imagemagick and linux-perf are used
# where present. The machine may be shared: every comparison is made inside one hyperfine run and
# reported as medians and ratios, and the load average is recorded before and after.
set -euo pipefail
shopt -s inherit_errexit

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=$ROOT/build/release/bin      # the suite's programs
TOOLS=$ROOT/build/release/bench  # the benchmarks, scanf_gray and with_thp
OUT=${BENCH_OUT:-$ROOT/build/bench}
RESULTS=$OUT/results
FIXTURES=$OUT/fixtures
QUICK=${BENCH_QUICK:-0}
SEED=1

unset OMP_NUM_THREADS OMP_WAIT_POLICY OMP_DYNAMIC OMP_THREAD_LIMIT OMP_PROC_BIND OMP_PLACES \
  GOMP_SPINCOUNT

if [[ $QUICK == 1 ]]; then
  MAIN=1000x500                           # the end-to-end table, the sweep, the huge pages
  SCALE=(250x125 500x250 1000x500 2000x1000)
  SCALE_BASE=500x250                      # the ratio's divisor: the largest has 16 times its pixels
  HUGE=(2000x1000)                        # arrays of whole huge pages: 8 MB each
  RUNS=3 WARMUP=1 MEMORY_RUNS=1 SWEEP_ROUNDS=3 FAULT_RUNS=3 LOAD_SECONDS=30
  GBENCH=(--benchmark_min_time=0.01)
else
  MAIN=2000x1000
  SCALE=(1000x500 2000x1000 4000x2000 8000x4000)
  SCALE_BASE=2000x1000
  HUGE=(2000x1000 8000x4000)
  RUNS=30 WARMUP=3 MEMORY_RUNS=5 SWEEP_ROUNDS=21 FAULT_RUNS=5 LOAD_SECONDS=300
  GBENCH=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
fi
SMALL=500x300  # grayfixed's capacity is 150000 pixels
BIG=${SCALE[${#SCALE[@]} - 1]}  # the teams beside the memory floor
TEAMS=(1 2 4 8 16 32)

say() { printf 'bench: %s\n' "$*" >&2; }
die() {
  printf 'bench: %s\n' "$*" >&2
  exit 1
}

# --- What the script needs --------------------------------------------------------------------

# Each tool's Debian package, installed where the tool is missing (tools/need.sh).
need_tools() {
  bash "$ROOT/tools/need.sh" bench hyperfine=hyperfine jq=jq time=/usr/bin/time gnuplot-nox=gnuplot
}

need_programs() {
  local program
  for program in "$BIN"/{grayseq,grayseqalt,grayfixed,grayomp,grayomp4,grayomp8,grayomp16} \
    "$BIN"/{grayomp32,noisegen,stripegen} \
    "$TOOLS"/{scanf_gray,with_thp,writer_bench,reader_bench,memory_floor}; do
    [[ -x $program ]] || die "$program is missing: 'make bench' builds it, where" \
      "Google Benchmark is installed (Debian: apt-get install libbenchmark-dev)"
  done
}

# --- Small helpers ----------------------------------------------------------------------------

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "nan"; exit }
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A command line as one string of shell words, as hyperfine -N splits them.
words() { printf '%q ' "$@"; }

# calc EXPRESSION: awk's arithmetic, printed with `format` (default %.3g).
calc() { awk -v format="${2:-%.3g}" "BEGIN { printf format, $1 }"; }

pixels_of() { calc "${1%x*} * ${1#*x}" %d; }

# fixture WxH [MAXVAL]: the noise image of that size and maximum (default 255, which is the image
# that noisegen writes without --maxval).
fixture() {
  if [[ ${2:-255} == 255 ]]; then
    printf '%s/noise-%s-seed%s.ppm' "$FIXTURES" "$1" "$SEED"
  else
    printf '%s/noise-%s-max%s-seed%s.ppm' "$FIXTURES" "$1" "$2" "$SEED"
  fi
}

# Makes the fixture of size WxH (and maximum MAXVAL) unless it exists and is newer than the
# generator.
make_fixture() {
  local file maxval=${2:-255}
  file=$(fixture "$1" "$maxval")
  if [[ ! -s $file || $BIN/noisegen -nt $file ]]; then
    say "fixture $1, maximum $maxval (noisegen --size $1 --maxval $maxval --seed $SEED)"
    "$BIN/noisegen" --size "$1" --maxval "$maxval" --seed "$SEED" > "$file.part"
    mv "$file.part" "$file"
  fi
}

# hyper TAG RUNS NAME COMMAND [NAME COMMAND]...: one hyperfine run of the commands (each a string
# from `words`), its JSON and markdown in the results; its own output goes to TAG.log.
hyper() {
  local tag=$1 runs=$2
  shift 2
  local args=()
  while (($#)); do
    args+=(-n "$1" "$2")
    shift 2
  done
  say "hyperfine: $tag ($runs runs each; log in $RESULTS/$tag.log)"
  hyperfine -N --style basic --warmup "$WARMUP" --runs "$runs" "${HYPER_OPTIONS[@]}" \
    --export-json "$RESULTS/$tag.json" --export-markdown "$RESULTS/$tag.md" "${args[@]}" \
    > "$RESULTS/$tag.log" 2>&1 || die "hyperfine failed on $tag: see $RESULTS/$tag.log"
}
HYPER_OPTIONS=()  # more options for hyperfine, for one stage

# times_rounds FILE RUN KEY...: SWEEP_ROUNDS rounds over the KEYs, in order within each round; for
# each, a line "KEY TIMES" in FILE, where TIMES is the --times line that the function RUN KEY writes
# to standard error.
times_rounds() {
  local file=$1 run=$2 round key
  shift 2
  : > "$file"
  for ((round = 0; round < SWEEP_ROUNDS; ++round)); do
    for key in "$@"; do
      printf '%s %s\n' "$key" "$("$run" "$key" 2>&1 > /dev/null)" >> "$file"
    done
  done
}

# median_ms TAG NAME: the median time in milliseconds of the command NAME in hyperfine run TAG.
median_ms() {
  jq -r --arg name "$2" '.results[] | select(.command == $name) | .median * 1000' \
    "$RESULTS/$1.json"
}
mean_field_ms() {
  jq -r --arg name "$2" --arg field "$3" \
    '.results[] | select(.command == $name) | .[$field] * 1000' "$RESULTS/$1.json"
}

# peak_kib COMMAND: the median over MEMORY_RUNS runs of the command's peak resident memory in KiB.
peak_kib() {
  local k rss=$RESULTS/.rss
  for ((k = 0; k < MEMORY_RUNS; ++k)); do
    eval "/usr/bin/time -f %M -o \"\$rss\" $1" > /dev/null 2>> "$RESULTS/stderr.log" ||
      die "failed: $1 (see $RESULTS/stderr.log)"
    tail -n 1 "$rss"
  done | median
}

# --- The machine ------------------------------------------------------------------------------

# lscpu_field NAME [PREFIX]: what lscpu says of NAME ("Model name"), with PREFIX before it;
# nothing where lscpu cannot tell, as in a chroot without /sys, which fails no run.
lscpu_field() {
  local value
  value=$(lscpu 2> /dev/null | sed -n "s/^$1: *//p") || value=
  [[ -z $value ]] || printf '%s%s' "${2:-}" "$value"
}

describe_machine() {
  local compiler
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$ROOT/build/release/CMakeCache.txt")
  {
    echo "- processor: $(lscpu_field 'Model name'), $(nproc) CPUs," \
      "$(lscpu_field 'Thread(s) per core') thread(s) a core," \
      "$(free -g | awk '/^Mem:/ { print $2 }') GiB$(lscpu_field 'Hypervisor vendor' \
        ', a virtual machine under ')"
    echo "- kernel: $(uname -sr); transparent huge pages: enabled" \
      "$(cat /sys/kernel/mm/transparent_hugepage/enabled 2> /dev/null || echo '?'), defrag" \
      "$(cat /sys/kernel/mm/transparent_hugepage/defrag 2> /dev/null || echo '?')"
    echo "- free page reporting to the host: $(if [[ -r \
      /sys/module/page_reporting/parameters/page_reporting_order ]]; then echo "on, in blocks of" \
      "$((4 << $(cat /sys/module/page_reporting/parameters/page_reporting_order))) KiB"; else
      echo "not found"; fi)"
    echo "- compiler: $("$compiler" --version | head -n 1), release preset"
    echo "- commit: $(git -C "$ROOT" rev-parse --short HEAD)$(git -C "$ROOT" diff --quiet HEAD \
      2> /dev/null || echo ' with changes')"
    echo "- tools: $(hyperfine --version)$(command -v ppmtopgm > /dev/null &&
      echo ", netpbm $(dpkg-query -W -f='${Version}' netpbm 2> /dev/null)")$([[ -x \
      /usr/bin/convert ]] && echo ", $(/usr/bin/convert -version | head -n 1 | cut -d' ' -f2-3)")"
  } > "$RESULTS/machine.md"
}

# --- 0. Every program writes grayseq's bytes --------------------------------------------------

check_outputs() {
  local main small reference program
  main=$(fixture "$MAIN")
  small=$(fixture "$SMALL")
  reference=$RESULTS/.grayseq.ppm
  "$BIN/grayseq" "$main" > "$reference"
  for program in "$BIN"/{grayseqalt,grayomp,grayomp4,grayomp8,grayomp16,grayomp32} \
    "$TOOLS/scanf_gray"; do
    "$program" "$main" | cmp -s - "$reference" ||
      die "${program##*/} does not write grayseq's bytes for $main"
  done
  # grayfixed writes a header of its own; the three header lines aside, the bytes are the same.
  cmp -s <("$BIN/grayfixed" "$small" | tail -n +4) <("$BIN/grayseq" "$small" | tail -n +4) ||
    die "grayfixed does not write grayseq's pixels for $small"
  # The gray form: every team writes grayseq's bytes, grayfixed its pixels, and netpbm reads it.
  "$BIN/grayseq" --pgm "$main" > "$reference"
  for program in "$BIN"/{grayseqalt,grayomp,grayomp4,grayomp8,grayomp16,grayomp32}; do
    "$program" --pgm "$main" | cmp -s - "$reference" ||
      die "${program##*/} --pgm does not write grayseq's bytes for $main"
  done
  cmp -s <("$BIN/grayfixed" --pgm "$small" | tail -n +4) \
    <("$BIN/grayseq" --pgm "$small" | tail -n +4) ||
    die "grayfixed --pgm does not write grayseq's pixels for $small"
  if command -v pgmtopgm > /dev/null; then
    pgmtopgm < "$reference" > /dev/null || die "pgmtopgm refused grayseq --pgm's image of $main"
  fi
  rm -f "$reference"
  say "checked: every converter and scanf_gray write grayseq's bytes, in both forms"
}

# --- 1. Google Benchmark ----------------------------------------------------------------------

# gbench_rows FILE: "name | time | rate" rows of the median of each benchmark, whatever the
# benchmarks are called (BM_Reader/KERNEL, one for each kernel of the build), with its label (the
# kernel that BM_Readfile ran); one that was skipped says why.
gbench_rows() {
  jq -r '.benchmarks[] |
    select(.error_occurred or .run_type == "iteration" or .aggregate_name == "median") |
    if .error_occurred then "| `\(.run_name)` | skipped: \(.error_message) | |" else
    "| `\(.run_name)`\(if (.label // "") != "" then " (\(.label))" else "" end) | " +
    "\(.real_time * 100 | round / 100) \(.time_unit) | " +
    (if .bytes_per_second then "\(.bytes_per_second / 1e6 | round) MB/s" else "" end) + " |" end
    ' "$1"
}

# gbench_rate FILE NAME: the median rate of benchmark NAME in MB/s, or nothing where it did not
# run (a kernel that the build lacks or the processor does not run).
gbench_rate() {
  jq -r --arg name "$2" '.benchmarks[] | select(.run_name == $name) | select(.error_occurred | not) |
    select(.run_type == "iteration" or .aggregate_name == "median") | .bytes_per_second / 1e6' "$1"
}

run_gbench() {
  local bench
  for bench in writer_bench reader_bench; do
    say "Google Benchmark: $bench"
    "$TOOLS/$bench" "${GBENCH[@]}" --benchmark_out="$RESULTS/$bench.json" \
      --benchmark_out_format=json > "$RESULTS/$bench.log" 2>&1 ||
      die "$bench failed: see $RESULTS/$bench.log"
  done
}

# --- 2. End to end ----------------------------------------------------------------------------

E2E_NAMES=() E2E_COMMANDS=() SMALL_NAMES=() SMALL_COMMANDS=()

add_e2e() { E2E_NAMES+=("$1") E2E_COMMANDS+=("$2"); }
add_small() { SMALL_NAMES+=("$1") SMALL_COMMANDS+=("$2"); }

plan_end_to_end() {
  local main small program
  main=$(fixture "$MAIN")
  small=$(fixture "$SMALL")
  for program in grayseq grayseqalt grayomp grayomp4 grayomp8 grayomp16 grayomp32; do
    add_e2e "$program" "$(words "$BIN/$program" "$main")"
  done
  add_e2e "grayseq --pgm" "$(words "$BIN/grayseq" --pgm "$main")"
  add_e2e "grayomp --pgm" "$(words "$BIN/grayomp" --pgm "$main")"
  add_e2e "scanf_gray" "$(words "$TOOLS/scanf_gray" "$main")"
  add_e2e "memory floor" "$(words "$TOOLS/memory_floor" "$main")"
  add_small "grayfixed" "$(words "$BIN/grayfixed" "$small")"
  add_small "grayseq" "$(words "$BIN/grayseq" "$small")"
  add_small "scanf_gray" "$(words "$TOOLS/scanf_gray" "$small")"
  if command -v ppmtopgm > /dev/null; then
    add_e2e "ppmtopgm -plain" "$(words "$(command -v ppmtopgm)" -plain "$main")"
    add_small "ppmtopgm -plain" "$(words "$(command -v ppmtopgm)" -plain "$small")"
  else
    say "skipped ppmtopgm: not installed (apt-get install netpbm)"
  fi
  if [[ -x /usr/bin/convert ]]; then
    add_e2e "ImageMagick convert" \
      "$(words /usr/bin/convert "$main" -colorspace Gray -compress none ppm:-)"
    add_small "ImageMagick convert" \
      "$(words /usr/bin/convert "$small" -colorspace Gray -compress none ppm:-)"
  else
    say "skipped ImageMagick: /usr/bin/convert not installed (apt-get install imagemagick)"
  fi
  add_e2e "noisegen --size $MAIN" "$(words "$BIN/noisegen" --size "$MAIN" --seed "$SEED")"
  add_e2e "stripegen" "$(words "$BIN/stripegen" --seed "$SEED")"
}

# e2e_table TAG NAMES... -- COMMANDS...: the markdown table of one end-to-end run.
e2e_table() {
  local tag=$1
  shift
  local names=() commands=()
  while [[ $1 != -- ]]; do
    names+=("$1")
    shift
  done
  shift
  commands=("$@")
  local base k ms kib
  base=$(median_ms "$tag" grayseq)
  echo "| program | median | × grayseq's time | peak memory |"
  echo "|---|---:|---:|---:|"
  for k in "${!names[@]}"; do
    ms=$(median_ms "$tag" "${names[k]}")
    kib=$(peak_kib "${commands[k]}")
    printf '| %s | %s ms | %s | %s MiB |\n' "${names[k]}" "$(calc "$ms" %.1f)" \
      "$(calc "$ms / $base" %.2f)" "$(calc "$kib / 1024" %.1f)"
  done
}

run_end_to_end() {
  local args=() k
  for k in "${!E2E_NAMES[@]}"; do args+=("${E2E_NAMES[k]}" "${E2E_COMMANDS[k]}"); done
  hyper e2e "$RUNS" "${args[@]}"
  args=()
  for k in "${!SMALL_NAMES[@]}"; do args+=("${SMALL_NAMES[k]}" "${SMALL_COMMANDS[k]}"); done
  hyper e2e-small "$RUNS" "${args[@]}"
}

# --- 3. Scaling -------------------------------------------------------------------------------

run_scaling() {
  local args=() size program
  for program in grayseq grayomp; do
    for size in "${SCALE[@]}"; do
      args+=("$program $size" "$(words "$BIN/$program" "$(fixture "$size")")")
    done
  done
  hyper scaling "$((RUNS > 10 ? 10 : RUNS))" "${args[@]}"
}

scaling_table() {
  local program size ms kib pixels limit largest=${SCALE[${#SCALE[@]} - 1]}
  local next=${SCALE[${#SCALE[@]} - 2]}
  local -A peak
  echo "| program | pixels | median | per pixel | peak memory | per pixel | limit 16 B/pixel + 8 MiB |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for program in grayseq grayomp; do
    for size in "${SCALE[@]}"; do
      ms=$(median_ms scaling "$program $size")
      kib=$(peak_kib "$(words "$BIN/$program" "$(fixture "$size")")")
      peak[$program $size]=$kib
      pixels=$(pixels_of "$size")
      limit=$(calc "16 * $pixels + 8 * 1048576" %.0f)
      printf '| %s | %s (%s) | %s ms | %s ns | %s MiB | %s B | %s MiB, %s |\n' "$program" \
        "$(calc "$pixels / 1e6" %.3g)M" "$size" "$(calc "$ms" %.1f)" \
        "$(calc "$ms * 1e6 / $pixels" %.1f)" "$(calc "$kib / 1024" %.1f)" \
        "$(calc "$kib * 1024 / $pixels" %.1f)" "$(calc "$limit / 1048576" %.1f)" \
        "$(awk -v used="$kib" -v limit="$limit" \
          'BEGIN { print (used * 1024 <= limit) ? "within" : "over" }')"
    done
  done
  echo
  for program in grayseq grayomp; do
    target "$program: $largest took longer than $SCALE_BASE ($(calc "$(pixels_of "$largest") / \
      $(pixels_of "$SCALE_BASE")" %g) times the pixels) by" "$(calc "$(median_ms scaling \
      "$program $largest") / $(median_ms scaling "$program $SCALE_BASE")" %.2f)" "≤" 17
    printf -- '- %s: from %s to %s pixels, peak memory grew by %s bytes a pixel\n' "$program" \
      "$next" "$largest" "$(calc "(${peak[$program $largest]} - ${peak[$program $next]}) * 1024 / \
        ($(pixels_of "$largest") - $(pixels_of "$next"))" %.2f)"
  done
}

# --- 4. Thread sweep --------------------------------------------------------------------------

# The sweep runs grayomp with OMP_WAIT_POLICY=passive, the programs' own default: after the
# parallel region the idle threads sleep instead of spinning beside the main thread while it
# writes, which on a shared machine slows the write phase and makes its time depend on the other
# load. The whole run is also timed with libgomp's own default, spinning some 300000 rounds before
# sleeping (GOMP_SPINCOUNT=300000, which the programs leave as given), to show what spinning
# costs.
# One grayomp run of the sweep with --times, a team of $1 waiting passively; the line on stderr.
sweep_times() {
  OMP_NUM_THREADS=$1 OMP_WAIT_POLICY=passive "$BIN/grayomp" --times "$(fixture "$MAIN")"
}

run_sweep() {
  local args=() team
  for team in "${TEAMS[@]}"; do
    args+=("passive $team" "$(words env OMP_NUM_THREADS="$team" OMP_WAIT_POLICY=passive \
      "$BIN/grayomp" "$(fixture "$MAIN")")")
  done
  for team in "${TEAMS[@]}"; do
    args+=("default $team" "$(words env OMP_NUM_THREADS="$team" GOMP_SPINCOUNT=300000 \
      "$BIN/grayomp" "$(fixture "$MAIN")")")
  done
  hyper sweep "$((RUNS > 20 ? 20 : RUNS))" "${args[@]}"

  say "thread sweep: --times, $SWEEP_ROUNDS rounds over the teams"
  times_rounds "$RESULTS/sweep-times.txt" sweep_times "${TEAMS[@]}"
}

# The sweep's data, one line a team: team, threads that ran, read, gray levels, write, whole run
# (passive), whole run (libgomp's own default, spinning), in milliseconds, medians.
sweep_data() {
  local team phases
  echo "# team threads read gray write whole_passive whole_default"
  for team in "${TEAMS[@]}"; do
    phases=$(awk -v team="$team" '$1 == team' "$RESULTS/sweep-times.txt" | sed -nE \
      's/^[0-9]+ grayomp: read ([0-9.e+-]+) ms, gray levels ([0-9.e+-]+) ms \(([0-9]+) threads?\), write ([0-9.e+-]+) ms$/\1 \2 \3 \4/p')
    [[ $(wc -l <<< "$phases") == "$SWEEP_ROUNDS" ]] ||
      die "unexpected --times lines in $RESULTS/sweep-times.txt for team $team"
    printf '%s %s %s %s %s %s %s\n' "$team" "$(awk '{ print $3 }' <<< "$phases" | median)" \
      "$(awk '{ print $1 }' <<< "$phases" | median)" "$(awk '{ print $2 }' <<< "$phases" | median)" \
      "$(awk '{ print $4 }' <<< "$phases" | median)" "$(median_ms sweep "passive $team")" \
      "$(median_ms sweep "default $team")"
  done
}

plot_sweep() {
  local subtitle model
  model=$(lscpu_field 'Model name' | tr -d "'\"")
  subtitle="$MAIN noise image; $(nproc) CPUs, $model; OMP_WAIT_POLICY=passive; medians"
  gnuplot -e "data='$RESULTS/sweep.dat'; output='$RESULTS/thread-sweep.png'; cpus=$(nproc);
    subtitle='$subtitle'" "$ROOT/bench/thread-sweep.gp" 2> "$RESULTS/gnuplot.log" ||
    die "gnuplot failed on $RESULTS/sweep.dat: see $RESULTS/gnuplot.log"
  if [[ $QUICK != 1 ]]; then cp "$RESULTS/thread-sweep.png" "$ROOT/bench/thread-sweep.png"; fi
}

sweep_table() {
  echo "| team | threads | read | gray levels (the parallel region) | write | whole run | whole run, libgomp's own default (GOMP_SPINCOUNT=300000) |"
  echo "|---:|---:|---:|---:|---:|---:|---:|"
  grep -v '^#' "$RESULTS/sweep.dat" | while read -r team threads read gray write passive default; do
    printf '| %s | %s | %s ms | %s ms | %s ms | %s ms | %s ms |\n' "$team" "$threads" \
      "$(calc "$read" %.1f)" "$(calc "$gray" %.2f)" "$(calc "$write" %.2f)" \
      "$(calc "$passive" %.1f)" "$(calc "$default" %.1f)"
  done
}

# --- 5. Huge pages ----------------------------------------------------------------------------

# The pixel arrays ask for transparent huge pages (common/image_record.cpp); with_thp runs the same
# grayseq with them refused. Timed twice: back to back, as every other stage runs, and with a
# pause of PAUSE seconds before each run. The pause matters on a virtual machine whose balloon
# reports free memory to the host (free page reporting, in blocks of 2 MiB after about two
# seconds): the host takes those blocks back, and a huge page that the guest then hands out must
# be faulted in again on the host, while a run that follows another at once reuses the blocks its
# predecessor freed.
PAUSE=3

# page_faults COMMAND...: perf's mean count of page faults over FAULT_RUNS runs, or "n/a".
page_faults() {
  local count
  if count=$(perf stat -x, -e page-faults -r "$FAULT_RUNS" "$@" 2>&1 > /dev/null |
    awk -F, '$3 ~ /page-faults/ { print $1 }') && [[ $count =~ ^[0-9.]+$ ]]; then
    calc "$count" %.0f
  else
    echo "n/a"
  fi
}

thp_command() { words "$TOOLS/with_thp" "$1" "$BIN/grayseq" "$(fixture "$2")"; }

run_huge_pages() {
  local args=() size
  for size in "${HUGE[@]}"; do
    args+=("huge pages $size" "$(thp_command yes "$size")")
    args+=("small pages $size" "$(thp_command no "$size")")
  done
  hyper huge-pages "$((RUNS > 10 ? RUNS + 20 : RUNS))" "${args[@]}"
  HYPER_OPTIONS=(--prepare "sleep $PAUSE")
  hyper huge-pages-paused "$((RUNS > 10 ? 12 : 2))" \
    "huge pages ${HUGE[0]}" "$(thp_command yes "${HUGE[0]}")" \
    "small pages ${HUGE[0]}" "$(thp_command no "${HUGE[0]}")"
  HYPER_OPTIONS=()
}

huge_pages_table() {
  local size way tag ms
  echo "| grayseq on | runs | pages | median | user (mean) | system (mean) | page faults |"
  echo "|---|---|---|---:|---:|---:|---:|"
  for tag in huge-pages huge-pages-paused; do
    for size in "${HUGE[@]}"; do
      [[ $tag == huge-pages || $size == "${HUGE[0]}" ]] || continue
      for way in huge small; do
        ms=$(median_ms "$tag" "$way pages $size")
        printf '| %s | %s | %s | %s ms | %s ms | %s ms | %s |\n' "$size" \
          "$([[ $tag == huge-pages ]] && echo "back to back" || echo "${PAUSE} s apart")" "$way" \
          "$(calc "$ms" %.1f)" "$(calc "$(mean_field_ms "$tag" "$way pages $size" user)" %.1f)" \
          "$(calc "$(mean_field_ms "$tag" "$way pages $size" system)" %.1f)" \
          "$(page_faults "$TOOLS/with_thp" "$([[ $way == huge ]] && echo yes || echo no)" \
            "$BIN/grayseq" "$(fixture "$size")")"
      done
      printf '| | | small / huge | %s | | | |\n' \
        "$(calc "$(median_ms "$tag" "small pages $size") / $(median_ms "$tag" "huge pages $size")" %.2f)"
    done
  done
}

# --- 6. Teams, beside the memory floor and under load ------------------------------------------

TEAM_PROGRAMS=(grayseq grayomp grayomp4 grayomp8 grayomp16 grayomp32)
LOAD_PIDS=()

# team_args SIZE [floor]: hyperfine's names and commands for the teams on the fixture SIZE.
team_args() {
  local program
  for program in "${TEAM_PROGRAMS[@]}"; do
    printf '%s\n%s\n' "$program" "$(words "$BIN/$program" "$(fixture "$1")")"
  done
  if [[ ${2:-} == floor ]]; then
    printf '%s\n%s\n' "memory floor" "$(words "$TOOLS/memory_floor" "$(fixture "$1")")"
  fi
}

# Ends the busy processes of the loaded stage that are still running.
stop_load() {
  local pid
  for pid in "${LOAD_PIDS[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${LOAD_PIDS[@]}"; do wait "$pid" 2> /dev/null || true; done
  LOAD_PIDS=()
}

run_teams() {
  local args=()
  mapfile -t args < <(team_args "$BIG" floor)
  hyper teams-big "$((RUNS > 10 ? 10 : RUNS))" "${args[@]}"

  # Half the processors kept busy, each by one process that spins and that `timeout` ends after
  # LOAD_SECONDS whatever becomes of this script; the stage checks that all of them outlived it.
  local busy=$(($(nproc) / 2)) k
  ((busy > 0)) || busy=1
  say "loaded: $busy busy processes for at most $LOAD_SECONDS s"
  trap stop_load EXIT
  for ((k = 0; k < busy; ++k)); do
    timeout "$LOAD_SECONDS" bash -c 'while :; do :; done' &
    LOAD_PIDS+=($!)
  done
  mapfile -t args < <(team_args "$MAIN")
  hyper teams-loaded "$RUNS" "${args[@]}"
  for k in "${LOAD_PIDS[@]}"; do
    kill -0 "$k" 2> /dev/null ||
      die "the load ended before the loaded stage did: raise LOAD_SECONDS in bench/run.sh"
  done
  stop_load
  trap - EXIT
  LOADED_BY=$busy
}

# teams_table TAG: each program's median and its ratio to grayseq's in hyperfine run TAG.
teams_table() {
  local base name ms names
  base=$(median_ms "$1" grayseq)
  mapfile -t names < <(jq -r '.results[].command' "$RESULTS/$1.json")
  echo "| program | median | × grayseq's time |"
  echo "|---|---:|---:|"
  for name in "${names[@]}"; do
    ms=$(median_ms "$1" "$name")
    printf '| %s | %s ms | %s |\n' "$name" "$(calc "$ms" %.1f)" "$(calc "$ms / $base" %.2f)"
  done
}

# team_targets TAG SIZE LIMIT: each grayomp program's time over grayseq's in run TAG.
team_targets() {
  local base program
  base=$(median_ms "$1" grayseq)
  for program in "${TEAM_PROGRAMS[@]:1}"; do
    target "$program's time over grayseq's, $2" \
      "$(calc "$(median_ms "$1" "$program") / $base" %.2f)" "≤" "$3"
  done
}


# --- 7. Wide samples -------------------------------------------------------------------------

WIDE_MAXIMA=(255 1023 4095 65535)
WIDE_PROGRAMS=()  # the programs of the wide run: grayseq and the peers installed here

# Every peer must read each wide image, and scanf_gray write grayseq's bytes for it.
check_wide() {
  local maxval file
  WIDE_PROGRAMS=(grayseq scanf_gray)
  command -v ppmtopgm > /dev/null && WIDE_PROGRAMS+=("ppmtopgm -plain")
  [[ -x /usr/bin/convert ]] && WIDE_PROGRAMS+=("ImageMagick convert")
  for maxval in "${WIDE_MAXIMA[@]}"; do
    file=$(fixture "$MAIN" "$maxval")
    cmp -s <("$BIN/grayseq" "$file") <("$TOOLS/scanf_gray" "$file") ||
      die "scanf_gray does not write grayseq's bytes for $file"
    if command -v ppmtopgm > /dev/null; then
      ppmtopgm -plain "$file" > /dev/null || die "ppmtopgm refused $file"
    fi
    if [[ -x /usr/bin/convert ]]; then
      /usr/bin/convert "$file" -colorspace Gray -compress none ppm:- > /dev/null ||
        die "ImageMagick refused $file"
    fi
  done
  say "checked: the peers read the wide images, and scanf_gray writes grayseq's bytes for them"
}

# wide_command PROGRAM MAXVAL: the command line of a program of the wide run.
wide_command() {
  local file
  file=$(fixture "$MAIN" "$2")
  case $1 in
    grayseq) words "$BIN/grayseq" "$file" ;;
    scanf_gray) words "$TOOLS/scanf_gray" "$file" ;;
    "ppmtopgm -plain") words "$(command -v ppmtopgm)" -plain "$file" ;;
    "ImageMagick convert") words /usr/bin/convert "$file" -colorspace Gray -compress none ppm:- ;;
  esac
}

# One grayseq run with --times on the wide image of maximum $1; the line on stderr.
wide_times() {
  "$BIN/grayseq" --times "$(fixture "$MAIN" "$1")"
}

run_wide() {
  local args=() maxval program
  for maxval in "${WIDE_MAXIMA[@]}"; do
    for program in "${WIDE_PROGRAMS[@]}"; do
      args+=("$program $maxval" "$(wide_command "$program" "$maxval")")
    done
  done
  hyper wide "$((RUNS > 15 ? 15 : RUNS))" "${args[@]}"

  say "wide samples: grayseq --times, $SWEEP_ROUNDS rounds over the maxima"
  times_rounds "$RESULTS/wide-times.txt" wide_times "${WIDE_MAXIMA[@]}"
}

# wide_phase MAXVAL FIELD: the median in ms of grayseq's phase FIELD (read, write) for MAXVAL.
wide_phase() {
  awk -v maxval="$1" '$1 == maxval' "$RESULTS/wide-times.txt" |
    sed -nE "s/.* $2 ([0-9.e+-]+) ms.*/\1/p" | median
}

# Per input byte: the whole run's median over the fixture's size, in nanoseconds.
wide_per_byte() {
  calc "$(median_ms wide "$1 $2") * 1e6 / $(stat -c %s "$(fixture "$MAIN" "$2")")" %.4f
}

wide_section() {
  local maxval program bytes per_byte seq rate base_rate
  echo "## Wide samples: $MAIN noise of maxima ${WIDE_MAXIMA[*]}, $((RUNS > 15 ? 15 : RUNS)) runs each"
  echo
  echo "| maximum | input | program | median | per input byte | × the 8-bit image's per byte | × grayseq's time |"
  echo "|---:|---:|---|---:|---:|---:|---:|"
  for maxval in "${WIDE_MAXIMA[@]}"; do
    bytes=$(stat -c %s "$(fixture "$MAIN" "$maxval")")
    for program in "${WIDE_PROGRAMS[@]}"; do
      per_byte=$(wide_per_byte "$program" "$maxval")
      printf '| %s | %s MB | %s | %s ms | %s ns | %s | %s |\n' "$maxval" "$(calc "$bytes / 1e6" %.1f)" \
        "$program" "$(calc "$(median_ms wide "$program $maxval")" %.1f)" "$(calc "$per_byte" %.2f)" \
        "$(calc "$per_byte / $(wide_per_byte "$program" 255)" %.2f)" \
        "$(calc "$(median_ms wide "$program $maxval") / $(median_ms wide "grayseq $maxval")" %.2f)"
    done
  done
  echo
  echo "grayseq's phases (\`--times\`, median of $SWEEP_ROUNDS runs each) and the converters'" \
    "writing loop on the gray levels of each image (writer_bench's BM_WriteLevels/3/MAXIMUM," \
    "bytes of output a second):"
  echo
  echo "| maximum | read | per input byte | write | writer | × the 8-bit levels' rate |"
  echo "|---:|---:|---:|---:|---:|---:|"
  base_rate=$(gbench_rate "$RESULTS/writer_bench.json" BM_WriteLevels/3/255)
  for maxval in "${WIDE_MAXIMA[@]}"; do
    bytes=$(stat -c %s "$(fixture "$MAIN" "$maxval")")
    rate=$(gbench_rate "$RESULTS/writer_bench.json" "BM_WriteLevels/3/$maxval")
    printf '| %s | %s ms | %s ns | %s ms | %s MB/s | %s |\n' "$maxval" \
      "$(calc "$(wide_phase "$maxval" read)" %.1f)" \
      "$(calc "$(wide_phase "$maxval" read) * 1e6 / $bytes" %.2f)" \
      "$(calc "$(wide_phase "$maxval" write)" %.1f)" "$(calc "$rate" %.0f)" \
      "$(calc "$rate / $base_rate" %.2f)"
  done
  echo
  for maxval in "${WIDE_MAXIMA[@]:1}"; do
    target "grayseq's time per input byte, maximum $maxval over 255" \
      "$(calc "$(wide_per_byte grayseq "$maxval") / $(wide_per_byte grayseq 255)" %.2f)" "≤" \
      "$([[ $maxval == 65535 ]] && echo 1.1 || echo 1.15)"
  done
  if command -v ppmtopgm > /dev/null; then
    seq=$(median_ms wide "grayseq 65535")
    target "grayseq faster than ppmtopgm -plain on the 16-bit image by" \
      "$(calc "$(median_ms wide "ppmtopgm -plain 65535") / $seq" %.1f)" "≥" 10
  fi
}

# --- 8. Raw input ---------------------------------------------------------------------------

RAW_MAXIMA=(255 65535)

# raw_fixture WxH MAXVAL: the raw form of the noise image `fixture WxH MAXVAL` names.
raw_fixture() { printf '%s/noise-%s-max%s-seed%s-raw.ppm' "$FIXTURES" "$1" "$2" "$SEED"; }

make_raw_fixture() {
  local file
  file=$(raw_fixture "$1" "$2")
  if [[ ! -s $file || $BIN/noisegen -nt $file ]]; then
    say "fixture $1, maximum $2, raw (noisegen --raw --size $1 --maxval $2 --seed $SEED)"
    "$BIN/noisegen" --raw --size "$1" --maxval "$2" --seed "$SEED" > "$file.part"
    mv "$file.part" "$file"
  fi
}

# Every raw fixture converts to the bytes of its plain form, and so does netpbm's plain form of it.
check_raw() {
  local maxval raw
  for maxval in "${RAW_MAXIMA[@]}"; do
    raw=$(raw_fixture "$MAIN" "$maxval")
    cmp -s <("$BIN/grayseq" "$raw") <("$BIN/grayseq" "$(fixture "$MAIN" "$maxval")") ||
      die "grayseq does not write the plain form's bytes for $raw"
    if command -v pnmtoplainpnm > /dev/null; then
      cmp -s <(pnmtoplainpnm "$raw" | "$BIN/grayseq" -) <("$BIN/grayseq" "$raw") ||
        die "netpbm's plain form of $raw does not convert to the raw image's bytes"
    fi
  done
  say "checked: the raw images convert to the bytes of their plain forms"
}

# One grayseq run with --times on the raw image of maximum $1; the line on stderr.
raw_times() {
  "$BIN/grayseq" --times "$(raw_fixture "$MAIN" "$1")"
}

run_raw() {
  local args=() maxval raw
  for maxval in "${RAW_MAXIMA[@]}"; do
    raw=$(raw_fixture "$MAIN" "$maxval")
    args+=("plain $maxval" "$(words "$BIN/grayseq" "$(fixture "$MAIN" "$maxval")")")
    args+=("raw $maxval" "$(words "$BIN/grayseq" "$raw")")
    args+=("memory floor, raw $maxval" "$(words "$TOOLS/memory_floor" "$raw")")
    if command -v pnmtoplainpnm > /dev/null; then
      args+=("pnmtoplainpnm into grayseq, raw $maxval"
        "$(words /bin/sh -c "pnmtoplainpnm $(printf '%q' "$raw") | $(printf '%q' "$BIN/grayseq") -")")
    fi
  done
  hyper raw "$((RUNS > 15 ? 15 : RUNS))" "${args[@]}"

  say "raw input: grayseq --times, $SWEEP_ROUNDS rounds over the raw images"
  times_rounds "$RESULTS/raw-times.txt" raw_times "${RAW_MAXIMA[@]}"
}

# raw_phase MAXVAL FIELD: the median in ms of grayseq's phase FIELD on the raw image of MAXVAL.
raw_phase() {
  awk -v maxval="$1" '$1 == maxval' "$RESULTS/raw-times.txt" |
    sed -nE "s/.* $2 ([0-9.e+-]+) ms.*/\1/p" | median
}

raw_section() {
  local maxval name ms base raw_file
  echo "## Raw input: $MAIN noise in the raw form (\`noisegen --raw\`), $((RUNS > 15 ? 15 : RUNS)) runs each"
  echo
  echo "| maximum | command | input | median | × grayseq's time on the plain form |"
  echo "|---:|---|---:|---:|---:|"
  for maxval in "${RAW_MAXIMA[@]}"; do
    base=$(median_ms raw "plain $maxval")
    raw_file=$(raw_fixture "$MAIN" "$maxval")
    for name in "plain $maxval" "raw $maxval" "memory floor, raw $maxval" \
      "pnmtoplainpnm into grayseq, raw $maxval"; do
      ms=$(median_ms raw "$name")
      [[ -n $ms ]] || continue
      printf '| %s | %s | %s MB | %s ms | %s |\n' "$maxval" "${name% "$maxval"}" \
        "$(calc "$(stat -c %s "$([[ $name == plain* ]] && fixture "$MAIN" "$maxval" ||
          echo "$raw_file")") / 1e6" %.1f)" "$(calc "$ms" %.1f)" "$(calc "$ms / $base" %.2f)"
    done
  done
  echo
  echo "grayseq's phases on the raw images (\`--times\`, median of $SWEEP_ROUNDS runs each):"
  echo
  echo "| maximum | read | gray levels | write | read × the memory floor's whole run |"
  echo "|---:|---:|---:|---:|---:|"
  for maxval in "${RAW_MAXIMA[@]}"; do
    printf '| %s | %s ms | %s ms | %s ms | %s |\n' "$maxval" \
      "$(calc "$(raw_phase "$maxval" read)" %.2f)" \
      "$(calc "$(raw_phase "$maxval" levels)" %.2f)" \
      "$(calc "$(raw_phase "$maxval" write)" %.2f)" \
      "$(calc "$(raw_phase "$maxval" read) / $(median_ms raw "memory floor, raw $maxval")" %.2f)"
  done
  echo
  target "grayseq on the raw image over the plain one, maximum 255" \
    "$(calc "$(median_ms raw "raw 255") / $(median_ms raw "plain 255")" %.2f)" "≤" 0.7
  target "raw read phase over the memory floor's whole run, maximum 255" \
    "$(calc "$(raw_phase 255 read) / $(median_ms raw "memory floor, raw 255")" %.2f)" "≤" 1.5
  if command -v pnmtoplainpnm > /dev/null; then
    target "grayseq on the raw image faster than pnmtoplainpnm into grayseq by" \
      "$(calc "$(median_ms raw "pnmtoplainpnm into grayseq, raw 255") / $(median_ms raw "raw 255")" \
        %.1f)" "≥" 10
  fi
  printf -- '- the 16-bit raw image over the 8-bit one: %s of the time, %s of the read phase\n' \
    "$(calc "$(median_ms raw "raw 65535") / $(median_ms raw "raw 255")" %.2f)" \
    "$(calc "$(raw_phase 65535 read) / $(raw_phase 255 read)" %.2f)"
}

# --- 9. Output to a file ---------------------------------------------------------------------

# The ways, each its command's name in hyperfine, whose own options a name may not look like.
OUTPUT_WAYS=("grayseq > FILE" "grayseq -o FILE")

# output_command WAY: grayseq's run on the main fixture, its image into a file of the fixtures'
# folder (the file system a user's images are on) in that way, as a command for sh.
output_command() {
  local file=$FIXTURES/output-stage.ppm run
  run=$(words "$BIN/grayseq")
  case $1 in
    "grayseq > FILE") words sh -c "$run $(words "$(fixture "$MAIN")") > $(words "$file")" ;;
    "grayseq -o FILE") words sh -c "$run -o $(words "$file" "$(fixture "$MAIN")")" ;;
  esac
}

run_output() {
  local args=() way
  for way in "${OUTPUT_WAYS[@]}"; do args+=("$way" "$(output_command "$way")"); done
  hyper output "$RUNS" "${args[@]}"
  cmp -s "$FIXTURES/output-stage.ppm" <("$BIN/grayseq" "$(fixture "$MAIN")") ||
    die "grayseq -o did not write grayseq's bytes for $(fixture "$MAIN")"
  rm -f "$FIXTURES/output-stage.ppm"
}

output_section() {
  local way base
  base=$(median_ms output "grayseq > FILE")
  echo "## Output to a file: grayseq on $MAIN, $RUNS runs each"
  echo
  echo "| way | median | × \`> FILE\`'s time |"
  echo "|---|---:|---:|"
  for way in "${OUTPUT_WAYS[@]}"; do
    printf '| `%s` | %s ms | %s |\n' "$way" "$(calc "$(median_ms output "$way")" %.1f)" \
      "$(calc "$(median_ms output "$way") / $base" %.3f)"
  done
  echo
  echo "Both through sh -c, so that both pay the same shell; -o does not force its file to the" \
    "disk (fsync) before the rename."
  echo
  target "grayseq -o FILE's time over > FILE's, $MAIN" \
    "$(calc "$(median_ms output "grayseq -o FILE") / $base" %.3f)" "≤" 1.02
}

# --- 10. The gray form -----------------------------------------------------------------------

PGM_MAXIMA=(255 65535)

# pgm_times KEY: one grayseq run with --times on the main fixture of maximum MAXVAL, KEY being
# "FORM-MAXVAL-WHERE": FORM ppm or pgm (--pgm), WHERE null (/dev/null) or file (a file in the
# results folder, made anew each run); the line on stderr.
pgm_times() {
  local form maxval where rest out=/dev/null options=(--times)
  IFS=- read -r form maxval where rest <<< "$1"
  [[ $form == pgm ]] && options+=(--pgm)
  if [[ $where == file ]]; then
    out=$RESULTS/.gray-form.out
    rm -f "$out"
  fi
  "$BIN/grayseq" "${options[@]}" "$(fixture "$MAIN" "$maxval")" > "$out"
}

run_pgm() {
  local args=() maxval file
  for maxval in "${PGM_MAXIMA[@]}"; do
    file=$(fixture "$MAIN" "$maxval")
    args+=("grayseq $maxval" "$(words "$BIN/grayseq" "$file")")
    args+=("grayseq --pgm $maxval" "$(words "$BIN/grayseq" --pgm "$file")")
    args+=("grayomp $maxval" "$(words "$BIN/grayomp" "$file")")
    args+=("grayomp --pgm $maxval" "$(words "$BIN/grayomp" --pgm "$file")")
    if command -v ppmtopgm > /dev/null; then
      args+=("ppmtopgm -plain $maxval" "$(words "$(command -v ppmtopgm)" -plain "$file")")
    fi
  done
  hyper pgm "$((RUNS > 15 ? 15 : RUNS))" "${args[@]}"

  say "gray form: grayseq --times with and without --pgm, $SWEEP_ROUNDS rounds"
  local keys=()
  for maxval in "${PGM_MAXIMA[@]}"; do
    keys+=("ppm-$maxval-null" "pgm-$maxval-null" "ppm-$maxval-file" "pgm-$maxval-file")
  done
  times_rounds "$RESULTS/pgm-times.txt" pgm_times "${keys[@]}"
  rm -f "$RESULTS/.gray-form.out"
}

# pgm_write KEY: the median write phase in ms of the --times lines for KEY.
pgm_write() {
  awk -v key="$1" '$1 == key' "$RESULTS/pgm-times.txt" | sed -nE 's/.* write ([0-9.e+-]+) ms.*/\1/p' |
    median
}

pgm_section() {
  local maxval name ms where base
  echo "## The gray form (--pgm): $MAIN noise of maxima ${PGM_MAXIMA[*]}"
  echo
  echo "| maximum | program | median | × the program's colour form (ppmtopgm: grayseq's) |"
  echo "|---:|---|---:|---:|"
  for maxval in "${PGM_MAXIMA[@]}"; do
    for name in grayseq "grayseq --pgm" grayomp "grayomp --pgm" "ppmtopgm -plain"; do
      ms=$(median_ms pgm "$name $maxval")
      [[ -n $ms ]] || continue
      base=${name%% *}
      [[ $base == ppmtopgm ]] && base=grayseq
      printf '| %s | %s | %s ms | %s |\n' "$maxval" "$name" "$(calc "$ms" %.1f)" \
        "$(calc "$ms / $(median_ms pgm "$base $maxval")" %.2f)"
    done
  done
  echo
  echo "ppmtopgm computes a weighted gray and writes it on lines of its own: its row compares" \
    "time, not bytes. grayseq's write phase (\`--times\`, median of $SWEEP_ROUNDS runs each):"
  echo
  echo "| maximum | output to | colour form | --pgm | × the colour form's |"
  echo "|---:|---|---:|---:|---:|"
  for maxval in "${PGM_MAXIMA[@]}"; do
    for where in null file; do
      printf '| %s | %s | %s ms | %s ms | %s |\n' "$maxval" \
        "$([[ $where == null ]] && echo /dev/null || echo "a new file")" \
        "$(calc "$(pgm_write "ppm-$maxval-$where")" %.2f)" \
        "$(calc "$(pgm_write "pgm-$maxval-$where")" %.2f)" \
        "$(calc "$(pgm_write "pgm-$maxval-$where") / $(pgm_write "ppm-$maxval-$where")" %.2f)"
    done
  done
  echo
  for where in null file; do
    target "grayseq --pgm's write phase over the colour form's, maximum 255, output to $([[ \
      $where == null ]] && echo /dev/null || echo "a new file")" \
      "$(calc "$(pgm_write "pgm-255-$where") / $(pgm_write "ppm-255-$where")" %.2f)" "≤" 0.6
  done
}

# --- Targets ----------------------------------------------------------------------------------

# target LABEL VALUE OP LIMIT: one line, saying whether the figure meets the target.
target() {
  printf -- '- %s: %s (target %s %s): %s\n' "$1" "$2" "$3" "$4" \
    "$(awk -v v="$2" -v l="$4" -v op="$3" \
      'BEGIN { ok = (op == "≥") ? v + 0 >= l + 0 : v + 0 <= l + 0; print ok ? "met" : "not met" }')"
}

targets() {
  local seq omp peer writer
  seq=$(median_ms e2e grayseq)
  omp=$(median_ms e2e grayomp)
  peer=$(median_ms e2e scanf_gray)
  target "grayseq faster than scanf_gray by" "$(calc "$peer / $seq" %.1f)" "≥" 20
  target "grayomp faster than scanf_gray by" "$(calc "$peer / $omp" %.1f)" "≥" 20
  if command -v ppmtopgm > /dev/null; then
    peer=$(median_ms e2e "ppmtopgm -plain")
    target "grayseq faster than ppmtopgm -plain by" "$(calc "$peer / $seq" %.1f)" "≥" 6
    target "grayomp faster than ppmtopgm -plain by" "$(calc "$peer / $omp" %.1f)" "≥" 6
  fi
  local fixed small_seq
  fixed=$(median_ms e2e-small grayfixed)
  small_seq=$(median_ms e2e-small grayseq)
  target "grayfixed's time over grayseq's, $SMALL" "$(calc "$fixed / $small_seq" %.2f)" "≤" 1.15
  target "grayseq's time over the memory floor's, $MAIN" \
    "$(calc "$seq / $(median_ms e2e "memory floor")" %.2f)" "≤" 1.6
  target "grayseq's time over the memory floor's, $BIG" \
    "$(calc "$(median_ms teams-big grayseq) / $(median_ms teams-big "memory floor")" %.2f)" "≤" 1.6
  team_targets e2e "$MAIN" 0.95
  team_targets teams-big "$BIG" 0.85
  team_targets teams-loaded "$MAIN, $LOADED_BY of $(nproc) processors busy" 1.0
  writer=$(gbench_rate "$RESULTS/writer_bench.json" BM_WriteGray/0)
  target "writer, levels 0 to 255, MB/s of output" "$(calc "$writer" %.0f)" "≥" 4000
  local kernel limit rate
  for kernel in avx512:2500 avx2:1500 sse2:900; do
    limit=${kernel#*:} kernel=${kernel%:*}
    rate=$(gbench_rate "$RESULTS/reader_bench.json" "BM_Reader/$kernel")
    if [[ -n $rate ]]; then
      target "reader, $kernel kernel, MB/s of input" "$(calc "$rate" %.0f)" "≥" "$limit"
    else
      printf -- '- reader, %s kernel: not measured (not built, or not run by this processor)\n' \
        "$kernel"
    fi
  done
}

# --- The run ----------------------------------------------------------------------------------

main() {
  need_tools
  need_programs
  mkdir -p "$FIXTURES"
  rm -rf "$RESULTS"
  mkdir -p "$RESULTS"
  [[ $QUICK == 1 ]] && say "quick mode: small fixtures and few runs; the figures are rough"
  local load_before size
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  describe_machine
  for size in "$SMALL" "$MAIN" "${SCALE[@]}" "${HUGE[@]}"; do make_fixture "$size"; done
  for size in "${WIDE_MAXIMA[@]}"; do make_fixture "$MAIN" "$size"; done
  for size in "${RAW_MAXIMA[@]}"; do make_raw_fixture "$MAIN" "$size"; done
  check_outputs
  check_wide
  check_raw
  run_gbench
  plan_end_to_end
  run_end_to_end
  run_scaling
  run_sweep
  sweep_data > "$RESULTS/sweep.dat"
  plot_sweep
  run_huge_pages
  run_teams
  run_wide
  run_raw
  run_output
  run_pgm

  say "summing up (peak memory: $MEMORY_RUNS runs of each program under GNU time)"
  {
    echo "# p3gray benchmarks$([[ $QUICK == 1 ]] && echo ' (quick mode: rough figures)')"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'); load average before: $load_before," \
      "after: $(cut -d' ' -f1-3 /proc/loadavg). Times are medians of hyperfine runs" \
      "(-N, $WARMUP warm-up runs, output to /dev/null)."
    echo
    cat "$RESULTS/machine.md"
    echo
    echo "## Writer and reader (Google Benchmark, medians; rates over CPU time, 1 MB = 10^6 bytes)"
    echo
    echo "| benchmark | time | output or input |"
    echo "|---|---:|---:|"
    gbench_rows "$RESULTS/writer_bench.json"
    gbench_rows "$RESULTS/reader_bench.json"
    echo
    echo "## End to end: $MAIN noise image ($(calc "$(stat -c %s "$(fixture "$MAIN")") / 1e6" \
      %.1f) MB), $RUNS runs each"
    echo
    e2e_table e2e "${E2E_NAMES[@]}" -- "${E2E_COMMANDS[@]}"
    echo
    echo "grayomp has the runtime's default team ($(nproc) threads here); all grayomp programs" \
      "wait passively, their default. The memory floor: bench/memory_floor.cpp." \
      "noisegen and stripegen write an image instead of reading one; stripegen's is 800 by 800."
    echo
    echo "## End to end: $SMALL noise image, the most grayfixed holds"
    echo
    e2e_table e2e-small "${SMALL_NAMES[@]}" -- "${SMALL_COMMANDS[@]}"
    echo
    echo "## Targets"
    echo
    targets
    echo
    echo "## Scaling (noisegen fixtures)"
    echo
    scaling_table
    echo
    echo "## Thread sweep: grayomp on $MAIN, OMP_WAIT_POLICY=passive"
    echo
    echo "Phases from \`grayomp --times\` (median of $SWEEP_ROUNDS runs each); the whole run from" \
      "hyperfine. The plot: results/thread-sweep.png."
    echo
    sweep_table
    echo
    echo "## Huge pages for the pixel arrays: grayseq, the same binary with and without them"
    echo
    huge_pages_table
    echo
    echo "## Teams beside the memory floor: $BIG noise image"
    echo
    teams_table teams-big
    echo
    echo "The memory floor: bench/memory_floor.cpp, the least memory work of a conversion" \
      "(no parsing, no output). Every grayomp program with the runtime's defaults as the" \
      "programs take them (passive waiting), no OMP_* variable set."
    echo
    echo "## Teams under load: $MAIN noise image, $LOADED_BY of $(nproc) processors kept busy"
    echo
    teams_table teams-loaded
    echo
    wide_section
    echo
    raw_section
    echo
    output_section
    echo
    pgm_section
  } > "$RESULTS/summary.md"
  cat "$RESULTS/summary.md"
  say "results in $RESULTS"
}

main "$@"
