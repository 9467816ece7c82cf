/*
 * Opens a named input and runs the caller's parsing function over it through a fixed window,
 * rethrowing errors as a Failure that names the file.
 */
#include "input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"
#include "p3_input.h"

namespace p3 {

int open_input(const char* name) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure{name, "cannot open: " + system_reason(errno)};
  return fd;
}

void read_input(const char* name, void (*read)(Tokenizer&), std::int32_t (*pixels)()) {
  // Static, so all calls share one window and must not overlap.
  static char window[(1 << 18) + Tokenizer::kPadding];
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } const file{open_input(name)};
  Tokenizer input(file.fd, window);
  try {
    read(input);
  } catch (const ReadError& error) {
    // `pixels` is called only here, after `read` has stopped, so it sees the state left at the
    // error.
    throw Failure{name, describe(error, input.numbers_read(), pixels())};
  } catch (Failure& failure) {
    failure.file = name;
    throw;
  }
}

}  // namespace p3
