#include "output_file.h"

#include <fcntl.h>
#include <limits.h>  // NOLINT(modernize-deprecated-headers): PATH_MAX and NAME_MAX are POSIX's
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction and sigprocmask are POSIX's
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkstemp is POSIX's, not <cstdlib>'s
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "failure.h"
#include "quoted_name.h"

namespace p3 {
namespace {

// The signals that end a program by default and that a user, a shell or a tool (timeout, a
// limit on time or file size) sends; SIGKILL cannot be caught, and a crash is the program's fault.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGABRT};

// The most links followed from FILE to the file it names, as the kernel's own limit on a path.
constexpr int kMostLinks = 40;

const char* chosen = nullptr;  // FILE of -o, or null for standard output
char target[PATH_MAX];         // FILE with its links followed: the name that the image replaces
char fresh[PATH_MAX];          // the new file beside `target`, while `fresh_exists`
volatile std::sig_atomic_t fresh_exists = 0;
bool replacing = false;  // whether standard output is the new file, to be renamed onto `target`
bool existed = false;    // whether `target` was there, with the mode, owner and group below
mode_t mode = 0;
uid_t owner = 0;
gid_t group = 0;

[[noreturn]] void fail(const char* what, int error) {
  throw Failure{quoted_name(chosen), std::string(what) + system_reason(error)};
}

// Removes the new file and ends the program by the signal, as it would have ended without this
// handler: SA_RESETHAND has put back the default action and SA_NODEFER leaves the signal
// unblocked, so that raising it again ends the program at once. Both calls are async-signal-safe.
extern "C" void remove_and_end(int signal) {
  if (fresh_exists != 0) ::unlink(fresh);
  ::raise(signal);
}

// Puts the handler on every ending signal, except those that the program was started with
// ignored (by nohup, or a shell for a background job), which stay ignored.
void handle_ending_signals() {
  struct sigaction handler {};
  handler.sa_handler = remove_and_end;
  handler.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&handler.sa_mask);
  for (const int signal : kEndingSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handler, nullptr);
  }
}

// Copies `text` to `to` after the `at` bytes already there; false when it does not fit with its
// terminating zero.
bool append(char* to, std::size_t at, const char* text, std::size_t size) {
  if (at + size >= PATH_MAX) return false;
  std::memcpy(to + at, text, size);
  to[at + size] = '\0';
  return true;
}

// Follows FILE's symbolic links into `target`, as opening it would, and says whether the file
// there exists, with its status in `status`. A relative link is read from the folder of the link.
bool follow_links(struct stat& status) {
  if (!append(target, 0, chosen, std::strlen(chosen))) fail("cannot create: ", ENAMETOOLONG);
  for (int links = 0;; ++links) {
    if (::lstat(target, &status) != 0) {
      if (errno == ENOENT) return false;
      fail("cannot create: ", errno);
    }
    if (!S_ISLNK(status.st_mode)) return true;
    if (links == kMostLinks) fail("cannot create: ", ELOOP);
    char link[PATH_MAX];
    const ssize_t size = ::readlink(target, link, sizeof link);
    if (size < 0) fail("cannot create: ", errno);
    if (static_cast<std::size_t>(size) >= sizeof link) fail("cannot create: ", ENAMETOOLONG);
    const char* const slash = std::strrchr(target, '/');
    const std::size_t folder = link[0] == '/' || slash == nullptr ? 0 : slash + 1 - target;
    if (!append(target, folder, link, static_cast<std::size_t>(size))) {
      fail("cannot create: ", ENAMETOOLONG);
    }
  }
}

// Makes the new file's name in `fresh`, ".NAME.PROGRAM-XXXXXX" in the folder of `target`, with
// NAME cut short where the whole would be longer than a file system's longest name.
void name_fresh(const char* program) {
  const char* const slash = std::strrchr(target, '/');
  const std::size_t folder = slash == nullptr ? 0 : slash + 1 - target;
  const char* const name = target + folder;
  const std::size_t own = std::strlen(program);
  constexpr char kRandom[] = "-XXXXXX";
  const std::size_t room = NAME_MAX - 2 - own - (sizeof kRandom - 1);
  const std::size_t kept = std::min(std::strlen(name), room);
  std::size_t at = folder;
  std::memcpy(fresh, target, folder);
  if (!append(fresh, at, ".", 1) || !append(fresh, at += 1, name, kept) ||
      !append(fresh, at += kept, ".", 1) || !append(fresh, at += 1, program, own) ||
      !append(fresh, at + own, kRandom, sizeof kRandom - 1)) {
    fail("cannot create a file in its folder: ", ENAMETOOLONG);
  }
}

// Puts `fd` on standard output's descriptor.
void onto_standard_output(int fd) {
  if (fd == STDOUT_FILENO) return;
  if (::dup2(fd, STDOUT_FILENO) < 0) {
    const int error = errno;
    ::close(fd);
    fail("cannot open: ", error);
  }
  ::close(fd);
}

// Creates the new file beside `target`. The ending signals stay blocked from before the file is
// there until its name is known to the handler, so that no signal in between leaves it behind.
void create_fresh(const char* program) {
  name_fresh(program);
  sigset_t ending;
  sigset_t before;
  sigemptyset(&ending);
  for (const int signal : kEndingSignals) sigaddset(&ending, signal);
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  handle_ending_signals();
  // mkstemp creates the file with O_EXCL, which no link planted under that name can redirect,
  // and readable and writable by its owner alone until it is whole.
  const int fd = ::mkstemp(fresh);
  const int error = errno;
  if (fd >= 0) fresh_exists = 1;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) fail("cannot create a file in its folder: ", error);
  replacing = true;
  onto_standard_output(fd);
}

}  // namespace

void choose_output(const char* path) {
  chosen = path != nullptr && std::strcmp(path, "-") == 0 ? nullptr : path;
}

const char* open_output(const char* program) {
  if (chosen == nullptr) return nullptr;
  // The empty name is no file's, and one that ends in a slash can only be a folder's, as for
  // `> FILE`.
  const std::size_t length = std::strlen(chosen);
  if (length == 0) fail("cannot create: ", ENOENT);
  if (chosen[length - 1] == '/') fail("cannot create: ", EISDIR);
  struct stat status {};
  existed = follow_links(status);
  if (existed && S_ISDIR(status.st_mode)) fail("cannot create: ", EISDIR);
  if (existed && !S_ISREG(status.st_mode)) {
    int fd;
    do {
      fd = ::open(target, O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("cannot open: ", errno);
    onto_standard_output(fd);
    return chosen;
  }
  if (existed) {
    // A file that `> FILE` could not write is not replaced either.
    if (::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) fail("cannot replace: ", errno);
    mode = status.st_mode & 07777;
    owner = status.st_uid;
    group = status.st_gid;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  create_fresh(program);
  return chosen;
}

void close_output() {
  if (!replacing) {
    // EBADF: standard output was closed from the start, and nothing was written to it.
    if (::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) {
      throw Failure{chosen == nullptr ? "" : quoted_name(chosen),
                    "write error: " + system_reason(errno)};
    }
    return;
  }
  // The owner first, since a change of owner clears the set-user-ID and set-group-ID bits; where
  // the user may not give the file its owner, at least its group. Neither is an error: `mv` and
  // `sed -i` leave a file of the user's own in the same case.
  if (existed && ::fchown(STDOUT_FILENO, owner, group) != 0) {
    static_cast<void>(::fchown(STDOUT_FILENO, static_cast<uid_t>(-1), group));
  }
  if (::fchmod(STDOUT_FILENO, mode) != 0) fail("cannot set the permissions: ", errno);
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) fail("write error: ", errno);
  if (::rename(fresh, target) != 0) fail("cannot replace: ", errno);
  fresh_exists = 0;
}

void discard_output() noexcept {
  if (fresh_exists == 0) return;
  ::unlink(fresh);
  fresh_exists = 0;
}

}  // namespace p3
