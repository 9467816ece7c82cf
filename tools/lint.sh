#!/usr/bin/env bash
# make lint: clang-tidy-14, with the checks of .clang-tidy, over every source file that the given
# builds compile, each with the compile commands of the first build that has it (the project's
# headers are checked through the sources that include them); then clang-format-14 --dry-run
# -Werror over every C++ file of the tree. Any finding of either fails, after all of them are shown.
#   lint.sh JOBS BUILD_DIR...
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$1
shift
builds=("$@")

for tool in clang-tidy-14 clang-format-14; do
  if ! command -v "$tool" > /dev/null; then
    echo "lint: $tool not found: install Debian's $tool" >&2
    exit 1
  fi
done
for build in "${builds[@]}"; do
  if [[ ! -f $build/compile_commands.json ]]; then
    echo "lint: $build/compile_commands.json not found: configure with CMAKE_EXPORT_COMPILE_COMMANDS" >&2
    exit 1
  fi
done

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# "build source" pairs, each source once, with the first build that compiles it.
declare -A seen=()
pairs=()
for build in "${builds[@]}"; do
  while IFS= read -r source; do
    [[ -n ${seen[$source]:-} ]] && continue
    seen[$source]=1
    pairs+=("$build" "$source")
  done < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    LC_ALL=C sort -u)
done
sources=$((${#pairs[@]} / 2))
# Each file's findings go to a log of their own, so that parallel runs do not interleave them; a
# file whose run fails leaves a mark beside its log. As each file is done, one line counts it,
# under a lock so that the count and the lines keep their order.
echo "lint: clang-tidy-14 over $sources sources, $jobs at a time"
printf '%s\n' "${pairs[@]}" | xargs -d '\n' -n 2 -P "$jobs" sh -c '
  log="$0/$(printf %s "$3" | tr / _)"
  result=clean
  clang-tidy-14 -p "$2" --quiet --warnings-as-errors="*" "$3" > "$log" 2>&1 ||
    { touch "$log.failed"; result=findings; }
  exec 9>> "$0/done"
  flock 9
  echo >&9
  echo "lint: [$(wc -l < "$0/done")/$1] ${3#"$PWD"/}: $result"
' "$logs" "$sources"
tidy_failures=0
for mark in "$logs"/*.failed; do
  [[ -e $mark ]] || continue
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings' \
    "${mark%.failed}" || true
  tidy_failures=$((tidy_failures + 1))
done

mapfile -t cxx < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cc' '*.hpp')
format_failed=0
echo "lint: clang-format-14 over ${#cxx[@]} files"
clang-format-14 --dry-run -Werror "${cxx[@]}" || format_failed=1

echo "lint: clang-tidy: $sources sources, $tidy_failures with findings;" \
  "clang-format: ${#cxx[@]} files, $([[ $format_failed == 0 ]] && echo clean || echo 'not clean')"
((tidy_failures == 0 && format_failed == 0))
