#include "team_writer.h"

#include <cerrno>
#include <span>

#include "output_buffer.h"

namespace p3 {
namespace {

// The characters of a level in decimal: a minus sign and its digits.
std::uint64_t level_chars(std::int32_t level) {
  const std::uint64_t magnitude = level < 0 ? static_cast<std::uint64_t>(-std::int64_t{level})
                                            : static_cast<std::uint64_t>(level);
  std::uint64_t chars = 1 + static_cast<std::uint64_t>(level < 0);
  for (std::uint64_t power = 10; power <= 1000000000; power *= 10) {
    chars += static_cast<std::uint64_t>(magnitude >= power);
  }
  return chars;
}

// A block's text never reaches the end of its room (kBlockSlack), so its Output is never drained;
// a drain would be a fault here, and fails as a write that the system refuses.
ssize_t refuse_drain(void* /*context*/, int /*fd*/, const void* /*bytes*/, std::size_t /*count*/) {
  errno = EOVERFLOW;
  return -1;
}

}  // namespace

std::uint64_t levels_text_length(bool gray_form, const std::int32_t* levels, std::size_t count) {
  std::uint64_t chars = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::int32_t level = levels[k];
    // Levels 0 to 65535 by comparisons alone; the rest, rare, digit by digit.
    chars +=
        static_cast<std::uint32_t>(level) <= 65535
            ? 2 + static_cast<std::uint64_t>(level > 9) + static_cast<std::uint64_t>(level > 99) +
                  static_cast<std::uint64_t>(level > 999) + static_cast<std::uint64_t>(level > 9999)
            : level_chars(level) + 1;
  }
  return gray_form ? chars : kColourCopies * chars;
}

BlockTables block_tables(bool gray_form, std::int32_t maxval, std::int32_t pixels) {
  BlockTables tables{gray_form, {}, {}};
  if (gray_form) {
    tables.gray = level_table<kGrayCopies>(maxval, pixels);
  } else {
    tables.colour = level_table<kColourCopies>(maxval, pixels);
  }
  return tables;
}

std::size_t put_levels(char* at, std::size_t length, const BlockTables& tables,
                       const std::int32_t* levels, std::int32_t count) {
  Output out(-1, std::span<char>(at, length + kBlockSlack), refuse_drain);
  const auto level = [levels](std::ptrdiff_t k) { return levels[k]; };
  if (tables.gray_form) {
    writegrays<kGrayCopies>(out, count, level, tables.gray);
  } else {
    writegrays<kColourCopies>(out, count, level, tables.colour);
  }
  return static_cast<std::size_t>(out.position() - at);
}

}  // namespace p3
