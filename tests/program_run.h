#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.h"

namespace p3::testing {

// How a run of one of the built programs ended.
struct Run {
  int status = -1;  // exit status, or 128 plus the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

// The most that a program run by the tests may write into any one file, its standard output
// included: far more than any real output of the suite (the largest, stripegen's picture, is 7.4
// MB), so that a program that writes without end is stopped by SIGXFSZ within a second instead of
// filling the disk.
inline constexpr std::uint64_t kOutputLimit = std::uint64_t{64} << 20;

// The longest that a program run by the tests may take, in seconds: far more than any run of the
// suite needs, under the sanitizers and the emulator too, so that a program that never ends is
// stopped by SIGALRM instead of holding the test until its own time limit.
inline constexpr unsigned kTimeLimit = 120;

struct RunOptions {
  std::vector<std::string> args;   // arguments after the program's name
  std::string input;               // standard input
  std::vector<std::string> env;    // NAME=value pairs added to the environment; NAME takes it out
  std::string stdout_path;         // where standard output goes instead (e.g. /dev/full)
  std::uint64_t memory_limit = 0;  // a limit on the address space in bytes, when not 0
  // The most bytes that any one file it writes may hold (RLIMIT_FSIZE).
  std::uint64_t output_limit = kOutputLimit;
  // Whether the program starts with SIGXFSZ ignored, so that a write past `output_limit` fails
  // with EFBIG, as on a full device, instead of ending the program.
  bool file_size_signal_ignored = false;
  unsigned time_limit = kTimeLimit;  // seconds until SIGALRM ends it
};

// Whether this build runs under AddressSanitizer, whose shadow memory no address-space limit fits.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The path of a program of the suite in the build tree; an absolute path stands for itself.
std::filesystem::path program(const std::string& name);

// The words that start the program `name` of the suite: its path, after the emulator's words in a
// cross build for another processor (qemu-user, from the toolchain file), so that a foreign
// program needs no help from the kernel (binfmt_misc). Under the emulator a `memory_limit` other
// than 0 is the emulator's own limit on the program's address space (qemu-user's -R): qemu-user
// accepts setrlimit(RLIMIT_AS) from the programs it runs and enforces nothing, and a limit on the
// emulator itself would bind its own memory. Natively the limit is not part of the command:
// RunOptions::memory_limit sets it.
std::vector<std::string> command(const std::string& name, std::uint64_t memory_limit = 0);

// The same words as one line for /bin/sh.
std::string command_line(const std::string& name, std::uint64_t memory_limit = 0);

// Runs `name` from the build tree with `dir` as its working directory, by its command(); an
// absolute path in `name` runs that program instead (such as a tool that runs one of the suite's
// programs in turn), natively. The program runs in a process group of its own, and whatever of
// that group is left when the program ends (a shell's background helpers, such as a FIFO's writer
// that waits for a reader who never came) is killed then, so that no process outlives the run.
Run run(const std::string& name, const std::filesystem::path& dir, const RunOptions& options = {});

// A program started as `run` starts it, but in the background, with a pipe for its standard input
// (RunOptions::input is not used) that the test feeds at its own pace, so that the program can be
// caught in the middle of its run, such as by a signal. A program still running when the object
// goes is killed and waited for, whatever ended the test.
class Started {
 public:
  Started(const std::string& name, const std::filesystem::path& dir, const RunOptions& options);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // Writes `bytes` to its standard input; false if the program has closed it.
  bool feed(std::string_view bytes) const;
  // Sends it the signal `number`.
  void signal(int number) const;
  // Closes its standard input, so that it reads the end of it.
  void end_input();
  // Waits for its end, its standard input left as it is, and returns how it ended and what it
  // wrote; one still running after `limit` is killed (status 128 + SIGKILL), so that a program
  // that waits for ever fails the test instead of stalling it.
  Run wait(std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  TempDir streams_;  // its standard output and error
  pid_t pid_ = -1;   // until it has been waited for
  int input_ = -1;   // the pipe's end that feeds its standard input, until closed
  bool out_there_;   // whether its standard output is in `streams_`
};

}  // namespace p3::testing
