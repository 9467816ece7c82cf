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

#include "temp_dir.h"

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

// The NAME=value pairs of `env` put into the environment, and each NAME alone taken out.
void set_environment(const std::vector<std::string>& env) {
  for (const std::string& pair : env) {
    if (pair.find('=') == std::string::npos) {
      ::unsetenv(pair.c_str());
    } else {
      ::putenv(const_cast<char*>(pair.c_str()));
    }
  }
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

Run run(const std::string& name, const std::filesystem::path& dir, const RunOptions& options) {
  // Standard streams go through files, not pipes, so that no output size can stall the child.
  TempDir streams;
  const std::string in_path = streams.write("in", options.input).string();
  const std::string out_path =
      options.stdout_path.empty() ? (streams.path() / "out").string() : options.stdout_path;
  const std::string err_path = (streams.path() / "err").string();
  const bool host_program = std::filesystem::path(name).is_absolute();
  std::vector<std::string> words =
      host_program ? std::vector<std::string>{name} : command(name, options.memory_limit);
  words.insert(words.end(), options.args.begin(), options.args.end());
  const std::string& exe = words.front();

  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A group of its own, which its helpers join, so that they can be ended with it.
    ::setpgid(0, 0);
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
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
    // A closed pipe, or a file grown to the bound, must end the program as it would from a
    // shell, even where the test runner was started with the signal ignored, which a child would
    // inherit.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    set_environment(options.env);
    // A pending alarm survives execv: it ends a program that never does.
    ::alarm(options.time_limit);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  // Set from both sides, so that the group exists whichever runs first.
  ::setpgid(pid, pid);
  const int wstatus = end_group(pid);
  Run result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (options.stdout_path.empty()) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace p3::testing
