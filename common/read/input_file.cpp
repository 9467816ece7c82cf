#include "input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"
#include "kernel_choice.h"
#include "quoted_name.h"
#include "signature.h"

namespace p3 {
namespace {

bool is_standard_input(const char* path) {
  return std::strcmp(path, kStandardInput) == 0;
}

}  // namespace

int open_input(const char* path) {
  if (is_standard_input(path)) return STDIN_FILENO;
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw CannotOpen{{input_name(path), "cannot open: " + system_reason(errno)}};
  return fd;
}

std::string input_name(const char* path) {
  if (is_standard_input(path)) return "standard input";
  return quoted_name(path);
}

namespace {

// Reads the header from `input` and hands both to `read`; whatever is thrown becomes a Failure that
// names the input `path`.
void read_through(const char* path, Tokenizer& input, void (*read)(Tokenizer&, const Header&)) {
  Header header;
  // The first bytes, kept to tell a file of another format by, should it be refused.
  unsigned char lead[kSignatureBytes];
  std::size_t lead_size = 0;
  try {
    try {
      const std::span<const unsigned char> first = input.window().lead(kSignatureBytes);
      lead_size = first.size();
      std::memcpy(lead, first.data(), lead_size);
      read_header(input, header);
      read(input, header);
    } catch (const ReadError& error) {
      // The name is made only here: a run that succeeds takes no heap memory for it.
      throw Failure{input_name(path), describe(error, input.numbers_read(), header)};
    }
  } catch (Failure& failure) {
    if (const ForeignFormat* format = recognise({lead, lead_size})) {
      throw NotNetpbm{
          {input_name(path), foreign_message(*format, is_standard_input(path) ? "FILE" : path)}};
    }
    failure.file = input_name(path);
    throw;
  }
}

char window[(1 << 18) + Tokenizer::kPadding];

}  // namespace

void read_input(const char* path, void (*read)(Tokenizer&, const Header&)) {
  // A kernel that cannot be had is refused before any input is opened.
  const kernel::Kernel& kernel = kernel::chosen();
  struct Closed {
    int fd;
    ~Closed() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } const file{open_input(path)};
  Tokenizer input(file.fd, window, kernel);
  read_through(path, input, read);
}

void read_input_text(const char* path, std::string_view text,
                     void (*read)(Tokenizer&, const Header&)) {
  Tokenizer input(text, window, kernel::chosen());
  read_through(path, input, read);
}

bool header_of_text(std::string_view text, Header& header, std::uint64_t& end) {
  Tokenizer input(text, window, kernel::chosen());
  try {
    read_header(input, header);
  } catch (const ReadError&) {
    return false;
  } catch (const Failure&) {
    return false;
  }
  end = input.offset();
  return true;
}

}  // namespace p3
