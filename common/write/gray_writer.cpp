#include "gray_writer.h"

#include <string.h>  // NOLINT(modernize-deprecated-headers): strnlen is POSIX's, not <cstring>'s

#include <charconv>
#include <cstring>
#include <string_view>

namespace p3 {
namespace detail {

template <int Copies>
void writegray_outside(Output& out, std::int32_t level) {
  // The number once, then copied: a minus sign, ten digits and a blank, `Copies` times.
  char* const start = out.room(std::size_t{12} * Copies);
  char* end = std::to_chars(start, start + 11, level).ptr;
  *end++ = ' ';
  const auto length = static_cast<std::size_t>(end - start);
  for (int copy = 1; copy < Copies; ++copy) std::memcpy(start + copy * length, start, length);
  out.advance(Copies * length);
}

template void writegray_outside<kColourCopies>(Output& out, std::int32_t level);
template void writegray_outside<kGrayCopies>(Output& out, std::int32_t level);

template <int Copies>
void fill_level_table(LevelEntry<Copies>* entries, std::uint32_t from, std::uint32_t limit) {
  for (std::uint32_t value = from; value <= limit; ++value) {
    char scratch[kWideRoom<Copies>];
    LevelEntry<Copies>& entry = entries[value];
    const std::size_t length = put_wide<Copies>(scratch, value);
    std::memcpy(entry.text, scratch, sizeof entry.text);
    entry.length = static_cast<std::uint8_t>(length);
  }
}

template void fill_level_table(LevelEntry<kColourCopies>* entries, std::uint32_t from,
                               std::uint32_t limit);
template void fill_level_table(LevelEntry<kGrayCopies>* entries, std::uint32_t from,
                               std::uint32_t limit);

}  // namespace detail

// A table pays for itself once the image has enough pixels for each of its entries: a level from
// the table takes some 2.5 ns less than the wide way, and the first build, which faults in the
// table's pages, took 17 to 31 ns an entry (maxima 9999 and 1023, colour form).
inline constexpr std::int64_t kPixelsPerEntry = 16;

// The header's maximum decides, not the largest level: it is known before the first level is
// computed (grayseq computes each level in its writing loop), and finding the largest would take a
// pass over the levels or the samples, some 0.35 ms for 2 million levels, more than a build. A
// level above it comes only from samples above the maximum; it ends the table's loop, and the rest
// of the image is written the wide way, with the same bytes.
template <int Copies>
LevelTable<Copies> level_table(std::int32_t maxval, std::int32_t pixels) {
  if (maxval <= detail::kNarrowLimit || maxval > kTableLimit ||
      pixels < kPixelsPerEntry * (std::int64_t{maxval} + 1)) {
    return {};
  }
  // The entries of the levels 0 to kTableLimit, filled as far as an image has needed: those below
  // `built`.
  static detail::LevelEntry<Copies> entries[kTableLimit + 1];
  static std::uint32_t built = 0;
  const auto limit = static_cast<std::uint32_t>(maxval);
  if (limit >= built) {
    detail::fill_level_table(entries, built, limit);
    built = limit + 1;
  }
  return {entries, limit};
}

template LevelTable<kColourCopies> level_table(std::int32_t maxval, std::int32_t pixels);
template LevelTable<kGrayCopies> level_table(std::int32_t maxval, std::int32_t pixels);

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
