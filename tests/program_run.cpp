#include "program_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace p3::testing {

namespace {

// A size in bytes as setrlimit takes it; one beyond what rlim_t holds (on a 32-bit system) is no
// limit.
rlim_t as_limit(std::uint64_t bytes) {
  return bytes < RLIM_INFINITY ? static_cast<rlim_t>(bytes) : RLIM_INFINITY;
}

// The words of a line parted by blanks.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> result;
  while (!line.empty()) {
    const std::size_t end = std::min(line.find(' '), line.size());
    if (end != 0) result.emplace_back(line.substr(0, end));
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  return result;
}

// The emulator's words, from the build (tests/CMakeLists.txt), with its path first; none in a
// native build.
const std::vector<std::string>& emulator() {
  static const std::vector<std::string> kWords = words(P3_EMULATOR);
  return kWords;
}

bool emulated() {
  return !emulator().empty();
}

// This process's environment with the changes of `env` made in order: a NAME=value pair replaces
// NAME's entry or is added, and a NAME alone takes NAME's entry out. Made before fork, since the
// test process has threads (FifoWriter) and a child of one may call only async-signal-safe
// functions until it execs, which putenv and unsetenv are not.
std::vector<std::string> child_environment(const std::vector<std::string>& env) {
  std::vector<std::string> entries;
  // environ, the process's environment, comes from unistd.h.
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const std::string& change : env) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(entries, [&name](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
             entry[name.size()] == '=';
    });
    if (change.size() > name.size()) entries.push_back(change);
  }
  return entries;
}

// The pointers that execve takes to `words`, ended by a null pointer.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> result;
  result.reserve(words.size() + 1);
  for (std::string& word : words) result.push_back(word.data());
  result.push_back(nullptr);
  return result;
}

// Waits for the child `pid`, the leader of its own process group, to end, and returns its wait
// status. Once it has ended, and while it is not yet reaped (so that its process id, which names
// the group, cannot be taken by another process), the rest of its group is killed.
int end_group(pid_t pid) {
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  ::kill(-pid, SIGKILL);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return wstatus;
}

}  // namespace

std::filesystem::path program(const std::string& name) {
  return std::filesystem::path(P3_BIN_DIR) / name;
}

std::vector<std::string> command(const std::string& name, std::uint64_t memory_limit) {
  std::vector<std::string> result = emulator();
  if (emulated() && memory_limit != 0) {
    result.emplace_back(P3_EMULATOR_MEMORY_OPTION);
    result.push_back(std::to_string(memory_limit));
  }
  result.push_back(program(name).string());
  return result;
}

std::string command_line(const std::string& name, std::uint64_t memory_limit) {
  std::string line;
  for (const std::string& word : command(name, memory_limit)) {
    line += (line.empty() ? "" : " ") + word;
  }
  return line;
}

namespace {

std::string stdout_path(const TempDir& streams, const RunOptions& options) {
  return options.stdout_path.empty() ? (streams.path() / "out").string() : options.stdout_path;
}

// Starts `name` (see `run`) with `dir` as its working directory, standard input from `in`, and
// standard output and error into files of `streams` (standard output where the options say), under
// the options' limits and environment; returns the child's process id.
pid_t spawn(const std::string& name, const std::filesystem::path& dir, const RunOptions& options,
            int in, const TempDir& streams) {
  const std::string out_path = stdout_path(streams, options);
  const std::string err_path = (streams.path() / "err").string();
  const bool host_program = std::filesystem::path(name).is_absolute();
  std::vector<std::string> words =
      host_program ? std::vector<std::string>{name} : command(name, options.memory_limit);
  words.insert(words.end(), options.args.begin(), options.args.end());
  // execve searches no path: the program, the emulator or a host program, is named in full.
  const std::string& exe = words.front();
  if (!std::filesystem::path(exe).is_absolute()) {
    throw std::runtime_error("not a full path to run: " + exe);
  }
  // Everything the child needs is made here, before fork, so that the child only calls
  // async-signal-safe functions up to execve.
  std::vector<char*> argv = pointers(words);
  std::vector<std::string> environment = child_environment(options.env);
  std::vector<char*> envp = pointers(environment);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid != 0) {
    // Set from both sides, so that the group exists whichever runs first.
    ::setpgid(pid, pid);
    return pid;
  }
  // A group of its own, which its helpers join, so that they can be ended with it.
  ::setpgid(0, 0);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  // Under the emulator, a program of the suite has its limit from the emulator (command()).
  if (options.memory_limit != 0 && (host_program || !emulated())) {
    const rlimit limit{as_limit(options.memory_limit), as_limit(options.memory_limit)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  }
  const rlimit written{as_limit(options.output_limit), as_limit(options.output_limit)};
  if (::setrlimit(RLIMIT_FSIZE, &written) != 0) ::_exit(126);
  // A closed pipe, a file grown to the bound, or a signal that the test sends must end the program
  // as it would from a shell, even where the test runner was started with the signal ignored,
  // which a child would inherit.
  for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  if (options.file_size_signal_ignored) std::signal(SIGXFSZ, SIG_IGN);
  // A pending alarm survives execve: it ends a program that never does.
  ::alarm(options.time_limit);
  ::execve(exe.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

// Standard error without the lines of a coverage build's runtime, which writes its counters at
// exit and reports there when it cannot, such as under a file-size limit that a test sets for the
// program's output: those lines are the build's, not the program's. The same limit bounds the
// standard error file, so the last of them can be cut anywhere, even within its first words
// ("libgcov profiling erro"): an unended last line that those words begin with is one too.
std::string without_coverage_lines(const std::string& err) {
  constexpr std::string_view kCoverage = "libgcov profiling error:";
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    const std::string_view line(err.data() + at, end - at);
    const bool cut = end == err.size() && line.back() != '\n';
    const bool coverage = line.starts_with(kCoverage) || (cut && kCoverage.starts_with(line));
    if (!coverage) kept += line;
    at = end;
  }
  return kept;
}

// How a child ended, by its wait status, with what it wrote into `streams`: its standard error,
// and its standard output where `out_there` (RunOptions::stdout_path was empty).
Run collect(int wstatus, const TempDir& streams, bool out_there) {
  Run result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (out_there) result.out = read_file(streams.path() / "out");
  result.err = without_coverage_lines(read_file(streams.path() / "err"));
  return result;
}

}  // namespace

Run run(const std::string& name, const std::filesystem::path& dir, const RunOptions& options) {
  // Standard streams go through files, not pipes, so that no output size can stall the child.
  TempDir streams;
  const std::string in_path = streams.write("in", options.input).string();
  const int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::runtime_error("cannot open " + in_path);
  pid_t pid;
  try {
    pid = spawn(name, dir, options, in, streams);
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
  const int wstatus = end_group(pid);
  return collect(wstatus, streams, options.stdout_path.empty());
}

Started::Started(const std::string& name, const std::filesystem::path& dir,
                 const RunOptions& options)
    : out_there_(options.stdout_path.empty()) {
  // A program that closes its standard input early must not end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  try {
    pid_ = spawn(name, dir, options, ends[0], streams_);
  } catch (...) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw;
  }
  ::close(ends[0]);
  input_ = ends[1];
}

Started::~Started() {
  end_input();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    end_group(pid_);
  }
}

bool Started::feed(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(input_, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

void Started::signal(int number) const {
  ::kill(pid_, number);
}

void Started::end_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

Run Started::wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int wstatus = 0;
  pid_t ended;
  while ((ended = ::waitpid(pid_, &wstatus, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid_, SIGKILL);
      wstatus = end_group(pid_);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Whatever of its group outlived it goes with it.
  if (ended > 0) ::kill(-pid_, SIGKILL);
  pid_ = -1;
  return collect(wstatus, streams_, out_there_);
}

}  // namespace p3::testing
