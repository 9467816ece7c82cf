// The OpenMP runtime's settings that the parallel converters take where the user has chosen none:
// idle threads that wait passively (OMP_WAIT_POLICY=passive) and a small stack for each thread of
// the team (OMP_STACKSIZE=256K). A setting that the user has made, even an empty or a wrong one,
// is left exactly as given: the wait policy counts as chosen when OMP_WAIT_POLICY or GOMP_SPINCOUNT
// is set, the stack when OMP_STACKSIZE or GOMP_STACKSIZE is (and, with libomp, its own
// KMP_BLOCKTIME, KMP_LIBRARY and KMP_STACKSIZE).
//
// Why: after the team's one region the main thread writes the whole image alone, and by libgomp's
// own default the idle threads spin for some milliseconds beside it, taking processors that the
// writer and the machine's other work need; at the image sizes these programs are built for that
// made the default team slower than one thread. The region itself needs only a few hundred bytes
// of stack, and a team of 32 threads with the usual 8 MiB each reserves 256 MiB of address space,
// more than a modest limit (ulimit -v) allows.
//
// How: libgomp reads its environment once, in a constructor of its own, so the variables must be
// in place before that constructor runs. The build links libgomp statically into these programs
// (convert/CMakeLists.txt), which puts its constructor into the program's own list, where this
// one, of a lower priority number, runs first. libomp reads its environment at the first OpenMP
// call, which `settle_team_environment` makes. Afterwards the environment is put back as the user
// gave it.
#include "team_defaults.h"

#include <omp.h>

#include <cstdlib>

namespace {

// The variables by which a user chooses how idle threads wait and how large a thread's stack is:
// the standard ones, libgomp's and, in a build with LLVM's libomp (whose omp.h defines
// KMP_VERSION_MAJOR), libomp's own.
#if defined(KMP_VERSION_MAJOR)
const char* const kWaitChoices[] = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "KMP_BLOCKTIME",
                                    "KMP_LIBRARY", nullptr};
const char* const kStackChoices[] = {"OMP_STACKSIZE", "GOMP_STACKSIZE", "KMP_STACKSIZE", nullptr};
#else
const char* const kWaitChoices[] = {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", nullptr};
const char* const kStackChoices[] = {"OMP_STACKSIZE", "GOMP_STACKSIZE", nullptr};
#endif

struct Default {
  const char* name;           // the variable set here
  const char* value;          // its value here
  const char* const* chosen;  // the variables whose presence means the user has chosen
  bool set_here = false;
};

Default defaults[] = {
    {"OMP_WAIT_POLICY", "passive", kWaitChoices},
    {"OMP_STACKSIZE", "256K", kStackChoices},
};

bool chosen(const Default& entry) {
  for (const char* const* name = entry.chosen; *name != nullptr; ++name) {
    if (std::getenv(*name) != nullptr) return true;
  }
  return false;
}

// Priority 101, the first one free for programs: before the constructors of default priority,
// among them libgomp's, which reads the environment.
__attribute__((constructor(101))) void take_team_defaults() {
  for (Default& entry : defaults) {
    if (!chosen(entry)) entry.set_here = ::setenv(entry.name, entry.value, 0) == 0;
  }
}

}  // namespace

namespace p3 {

void settle_team_environment() {
  // libgomp has read its settings before main; libomp reads them here, at its first call.
  static_cast<void>(omp_get_max_threads());
  for (Default& entry : defaults) {
    if (entry.set_here) ::unsetenv(entry.name);
    entry.set_here = false;
  }
}

}  // namespace p3
