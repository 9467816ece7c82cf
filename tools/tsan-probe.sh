#!/usr/bin/env bash
# Whether clang++ can build the race check: it compiles and links a small OpenMP program under
# ThreadSanitizer, which takes clang's ThreadSanitizer runtime and libomp with its omp.h. Exits 0
# where it can; otherwise prints why not on standard output, one line, and exits 1.
#   tsan-probe.sh
if ! command -v clang++ > /dev/null; then
  echo "the race check needs clang++ (Debian: clang)"
  exit 1
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
cat > "$probe/probe.cpp" << 'EOF'
#include <omp.h>
int main() {
  int threads = 0;
#pragma omp parallel reduction(+ : threads)
  threads += omp_get_thread_num() >= 0;
  return threads > 0 ? 0 : 1;
}
EOF
if ! clang++ -fsanitize=thread -fopenmp -o "$probe/probe" "$probe/probe.cpp" 2> "$probe/said"; then
  first=$(grep -m 1 -E 'error|cannot find' "$probe/said" || head -n 1 "$probe/said")
  echo "clang++ does not link a ThreadSanitizer program with libomp" \
    "(Debian: libclang-rt-dev libomp-dev): ${first}"
  exit 1
fi
