// The tests' runner of programs ends what a run leaves behind: the helpers that a shell started in
// the background, whatever state they are in when the program ends (a FIFO's writer blocked in
// open for a reader that never came, a sleeper, one that ignores SIGTERM), and a program that
// never ends, at its time limit.
#include "program_run.h"

#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace p3::testing {
namespace {

// Whether the process `pid` has ended: it is gone, or a zombie that no one has reaped yet (an
// orphan waits for its new parent, which in a container may never reap it).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  if (!(stat >> field)) return true;
  // pid (comm) state ...: the name may hold blanks, so the state follows its last ')'.
  std::string rest;
  std::getline(stat, rest);
  const std::string line = field + rest;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || line.compare(close, 3, ") Z") == 0;
}

// Waits up to five seconds for `pid` to end: the kill is sent before the run returns, and the
// kernel takes a moment to carry it out.
bool ends_soon(pid_t pid) {
  for (int k = 0; k < 500 && !ended(pid); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ended(pid);
}

TEST(ProgramRun, EndsTheHelpersThatTheProgramLeavesBehind) {
  struct Case {
    const char* name;
    std::string helper;  // started in the background; the shell then exits with status 3
  };
  const std::vector<Case> cases = {
      {"a FIFO's writer, blocked in open", "mkfifo never.fifo; { printf x; } > never.fifo &"},
      {"a sleeper", "sleep 300 &"},
      {"one that ignores SIGTERM and SIGHUP", "(trap '' TERM HUP; sleep 300) &"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunOptions options;
    options.args = {"-c", c.helper + " echo $! > helper.pid; exit 3"};
    const auto result = run("/bin/sh", dir.path(), options);
    EXPECT_EQ(result.status, 3) << result.err;
    const auto helper = static_cast<pid_t>(std::stol(read_file(dir.path() / "helper.pid")));
    EXPECT_TRUE(ends_soon(helper)) << "the helper " << helper << " outlived the run";
  }
}

// A coverage build's runtime reports on standard error at exit, under the same file-size limit as
// the program's own output: its lines are left out of Run::err wherever the limit cuts the last
// of them, and the program's own lines are kept, even one that names the runtime.
TEST(ProgramRun, LeavesOutTheCoverageRuntimesLinesWhereverTheFileSizeLimitCutsThem) {
  const std::string own = "grayseq: out.ppm: write error: File too large\n";
  const std::string coverage =
      "libgcov profiling error:/build/common/write/output_file.gcda:"
      "Error writing\n";
  struct Case {
    const char* name;
    std::string err;      // what the program writes on standard error, one write a line
    std::uint64_t limit;  // the file-size limit, which cuts it
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"whole lines", own + coverage + coverage, kOutputLimit, own},
      {"cut within the first words", own + coverage, own.size() + 22, own},
      {"cut after the first words", own + coverage, own.size() + 24, own},
      {"cut within the file's name", own + coverage, own.size() + 40, own},
      {"cut before the newline", own + coverage, own.size() + coverage.size() - 1, own},
      {"cut within the second", own + coverage + coverage, own.size() + coverage.size() + 3, own},
      {"the program's own line that names the runtime", own + "grayseq: libgcov profiling error:\n",
       kOutputLimit, own + "grayseq: libgcov profiling error:\n"},
      {"a whole last line that begins as the runtime's does", own + "libgcov\n", kOutputLimit,
       own + "libgcov\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("err", c.err);
    RunOptions options;
    options.args = {"-c", "cat err >&2; exit 1"};
    options.output_limit = c.limit;
    options.file_size_signal_ignored = true;
    const p3::testing::Run ran = p3::testing::run("/bin/sh", dir.path(), options);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, c.expected);
  }
}

TEST(ProgramRun, StopsAProgramThatNeverEndsAtItsTimeLimit) {
  TempDir dir;
  RunOptions options;
  options.args = {"-c", "sleep 300 & echo $! > helper.pid; wait"};
  options.time_limit = 1;
  const auto started = std::chrono::steady_clock::now();
  const auto result = run("/bin/sh", dir.path(), options);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(result.status, 128 + SIGALRM);
  EXPECT_LT(took, std::chrono::seconds(30));
  const auto helper = static_cast<pid_t>(std::stol(read_file(dir.path() / "helper.pid")));
  EXPECT_TRUE(ends_soon(helper)) << "the helper " << helper << " outlived the run";
}

// The child's environment is this process's with the run's changes made in order: a NAME=value
// pair added or put in place of NAME's entry, a NAME alone taken out, the last change winning.
TEST(ProgramRun, GivesTheChildTheEnvironmentWithTheRunsChanges) {
  ::setenv("P3_RUN_KEPT", "kept", 1);
  ::setenv("P3_RUN_GONE", "here", 1);
  ::setenv("P3_RUN_CHANGED", "old", 1);
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string expected;  // the values of P3_RUN_KEPT, _GONE, _CHANGED and _NEW, '-' for unset
  };
  const std::vector<Case> cases = {
      {"no change", {}, "kept here old -"},
      {"added", {"P3_RUN_NEW=new"}, "kept here old new"},
      {"replaced", {"P3_RUN_CHANGED=new"}, "kept here new -"},
      {"taken out", {"P3_RUN_GONE"}, "kept - old -"},
      {"the last change wins",
       {"P3_RUN_NEW=a", "P3_RUN_NEW", "P3_RUN_GONE", "P3_RUN_GONE=b"},
       "kept b old -"},
      {"a name that begins another's", {"P3_RUN"}, "kept here old -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunOptions options;
    options.env = c.env;
    options.args = {"-c",
                    "echo ${P3_RUN_KEPT--} ${P3_RUN_GONE--} ${P3_RUN_CHANGED--} ${P3_RUN_NEW--}"};
    const auto result = run("/bin/sh", dir.path(), options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected + "\n");
  }
  for (const char* name : {"P3_RUN_KEPT", "P3_RUN_GONE", "P3_RUN_CHANGED"}) ::unsetenv(name);
}

}  // namespace
}  // namespace p3::testing
