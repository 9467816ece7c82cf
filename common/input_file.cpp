#include "input_file.h"

#include <fcntl.h>

#include <cerrno>

#include "failure.h"

namespace p3 {

int open_input(const char* name) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure{name, "cannot open: " + system_reason(errno)};
  return fd;
}

}  // namespace p3
