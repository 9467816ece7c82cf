#include "gray_writer.h"

#include <charconv>

namespace p3 {
namespace detail {
void writegray_wide(Output& out, std::int32_t level) {
  char* const start = out.room(36);
  char* p = start;
  for (int copy = 0; copy < 3; ++copy) {
    p = std::to_chars(p, p + 11, level).ptr;
    *p++ = ' ';
  }
  out.advance(static_cast<std::size_t>(p - start));
}

}  // namespace detail

void writeheader(Output& out, const char* magic, std::int32_t width, std::int32_t height,
                 std::int32_t maxval) {
  char text[48];
  char* p = text;
  for (const char* m = magic; *m != '\0' && p < text + 2; ++m) *p++ = *m;
  *p++ = '\n';
  p = std::to_chars(p, text + sizeof text, width).ptr;
  *p++ = ' ';
  p = std::to_chars(p, text + sizeof text, height).ptr;
  *p++ = '\n';
  p = std::to_chars(p, text + sizeof text, maxval).ptr;
  *p++ = '\n';
  out.write({text, static_cast<std::size_t>(p - text)});
}

}  // namespace p3
