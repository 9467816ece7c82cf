#include "output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "failure.h"
#include "quoted_name.h"

namespace p3 {

void Output::fail(int error) const {
  throw Failure{file_ == nullptr ? "" : quoted_name(file_), "write error: " + system_reason(error)};
}

void Output::deliver(const char* from, const char* to) {
  while (from < to) {
    const ssize_t wrote = write_call_(context_, fd_, from, static_cast<std::size_t>(to - from));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write that takes nothing sets no errno: whatever errno holds is an earlier call's.
      const int error = wrote < 0 ? errno : ENOSPC;
      pos_ = begin_;  // nothing more of this block can be delivered
      fail(error);
    }
    from += wrote;
  }
}

void Output::drain() {
  deliver(begin_, pos_);
  pos_ = begin_;
}

void Output::send(std::span<const char> bytes) {
  drain();
  deliver(bytes.data(), bytes.data() + bytes.size());
}

void Output::write(std::string_view text) {
  const auto block = static_cast<std::size_t>(end_ - begin_);
  while (!text.empty()) {
    const std::size_t n = text.size() < block ? text.size() : block;
    std::memcpy(room(n), text.data(), n);
    advance(n);
    text.remove_prefix(n);
  }
}

void Output::number(std::int32_t value) {
  constexpr std::size_t kMostDigits = 11;  // a minus sign and ten digits
  char* const at = room(kMostDigits);
  advance(static_cast<std::size_t>(std::to_chars(at, at + kMostDigits, value).ptr - at));
}

Output& standard_output() {
  static char buffer[1 << 17];
  static Output output(STDOUT_FILENO, buffer);
  return output;
}

}  // namespace p3
