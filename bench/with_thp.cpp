// Runs a program with transparent huge pages allowed or refused, so that bench/run.sh can time the
// same converter binary both ways, side by side in one hyperfine run, without a switch in the
// programs themselves. `no` sets PR_SET_THP_DISABLE, which the kernel keeps across execve: the
// program's madvise(MADV_HUGEPAGE) then gets ordinary pages. `yes` changes nothing, and is there
// so that both ways pay for the same extra exec.
//
// Usage: with_thp yes|no PROGRAM [ARG]...
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "yes") != 0 && std::strcmp(argv[1], "no") != 0)) {
    std::fprintf(stderr, "usage: with_thp yes|no PROGRAM [ARG]...\n");
    return 2;
  }
  if (std::strcmp(argv[1], "no") == 0 && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    std::fprintf(stderr, "with_thp: cannot refuse huge pages: %s\n", std::strerror(errno));
    return 1;
  }
  ::execvp(argv[2], argv + 2);
  std::fprintf(stderr, "with_thp: %s: %s\n", argv[2], std::strerror(errno));
  return 127;
}
