#include "gray_writer.h"

#include <string.h>  // NOLINT(modernize-deprecated-headers): strnlen is POSIX's, not <cstring>'s

#include <charconv>
#include <cstring>
#include <string_view>

namespace p3 {
namespace detail {

void writegray_outside(Output& out, std::int32_t level) {
  // The number once, then copied: a minus sign, ten digits and a blank, three times.
  char* const start = out.room(36);
  char* end = std::to_chars(start, start + 11, level).ptr;
  *end++ = ' ';
  const auto length = static_cast<std::size_t>(end - start);
  std::memcpy(end, start, length);
  std::memcpy(end + length, start, length);
  out.advance(3 * length);
}

}  // namespace detail

void writeheader(Output& out, const char* magic, std::int32_t width, std::int32_t height,
                 std::int32_t maxval) {
  out.write(std::string_view(magic, ::strnlen(magic, 2)));
  out.put('\n');
  out.number(width);
  out.put(' ');
  out.number(height);
  out.put('\n');
  out.number(maxval);
  out.put('\n');
}

}  // namespace p3
