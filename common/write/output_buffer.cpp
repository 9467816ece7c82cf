#include "output_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "failure.h"
#include "quoted_name.h"

namespace p3 {

void Output::drain() {
  const char* from = begin_;
  while (from < pos_) {
    const ssize_t wrote = write_call_(context_, fd_, from, static_cast<std::size_t>(pos_ - from));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write that takes nothing sets no errno: whatever errno holds is an earlier call's.
      const int error = wrote < 0 ? errno : ENOSPC;
      pos_ = begin_;  // nothing more of this block can be delivered
      throw Failure{file_ == nullptr ? "" : quoted_name(file_),
                    "write error: " + system_reason(error)};
    }
    from += wrote;
  }
  pos_ = begin_;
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
