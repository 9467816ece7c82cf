/*
 * Runs a writer on an Output over a real file descriptor, then returns what reached the file, read
 * back by its path after the flush.
 */
#include "captured_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "temp_dir.h"

namespace p3::testing {

std::string captured_output(const std::function<void(Output&)>& write, std::size_t buffer_size) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "out";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + file.string());
  {
    // Declared before `out`, which works on it, so that it is destroyed after it.
    std::vector<char> buffer(buffer_size);
    Output out(fd, buffer);
    write(out);
    out.flush();
  }
  ::close(fd);
  return read_file(file);
}

}  // namespace p3::testing
