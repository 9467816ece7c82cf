#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output_buffer.h"

// The gray levels as text. A level is written in one of four ways, by its value:
//
// - 0 to 255: the narrow table, built at compile time, one entry copied a pixel (kNarrowTable,
//   put_text);
// - 256 to the image's maximum, where that is at most kTableLimit (9999) and the image has pixels
//   enough to pay for it: the image's own table, built on the first image that needs it
//   (level_table, fill_level_table, put_text);
// - up to 65535, the wide way: four-digit groups put together in a 64-bit word (kDigitQuads,
//   put_wide, writegray_wide, writegrays_wide);
// - below 0 or above 65535: the number alone, by std::to_chars (writegray_outside).
//
// A table is a LevelTable, the LevelEntry of each level from 0 to its limit: the level's text and
// length. writegrays takes the levels from the table it is given until one lies beyond it, and the
// rest of the image the wide way.

namespace p3 {

// A pixel's gray level: the mean of its three samples, truncated toward zero. The sum is taken in
// 64 bits, so no three 32-bit samples overflow it and the mean always fits 32 bits again.
inline std::int32_t graylevel(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return static_cast<std::int32_t>((std::int64_t{red} + green + blue) / 3);
}

// Writes the gray image's header: the magic as text (up to its first zero byte), a newline, the two
// dimensions parted by a blank, a newline, the maximum value and a newline.
void writeheader(Output& out, const char* magic, std::int32_t width, std::int32_t height,
                 std::int32_t maxval);

// How many times each gray level is written, each time followed by one blank: three times in the
// colour form (P3, a gray pixel as three equal samples), once in the gray form (P2).
inline constexpr int kColourCopies = 3;
inline constexpr int kGrayCopies = 1;

namespace detail {

// The text of a gray level from 0 to 9999, `Copies` times "d " (at most 15 bytes), and its length
// in the entry's last byte, so that a pixel is one copy of its whole entry: the bytes after the
// text are scratch, overwritten by the next pixel or left beyond the written end. 16 bytes for
// three copies, 8 for one.
template <int Copies>
struct alignas(Copies == 1 ? 8 : 16) LevelEntry {
  char text[Copies == 1 ? 7 : 15];
  std::uint8_t length;
};
static_assert(sizeof(LevelEntry<kColourCopies>) == 16 && sizeof(LevelEntry<kGrayCopies>) == 8);

template <int Copies>
constexpr LevelEntry<Copies> level_entry(int level) {
  LevelEntry<Copies> entry{};
  char digits[4] = {};
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + level % 10);
    level /= 10;
  } while (level > 0);
  std::uint8_t length = 0;
  for (int copy = 0; copy < Copies; ++copy) {
    for (int d = n - 1; d >= 0; --d) entry.text[length++] = digits[d];
    entry.text[length++] = ' ';
  }
  entry.length = length;
  return entry;
}

// The levels 0 to 255, which the narrow loop takes from here whatever the image.
inline constexpr int kNarrowLimit = 255;

template <int Copies>
constexpr std::array<LevelEntry<Copies>, kNarrowLimit + 1> narrow_table() {
  std::array<LevelEntry<Copies>, kNarrowLimit + 1> entries{};
  for (int level = 0; level <= kNarrowLimit; ++level) entries[level] = level_entry<Copies>(level);
  return entries;
}

template <int Copies>
inline constexpr std::array<LevelEntry<Copies>, kNarrowLimit + 1> kNarrowTable =
    narrow_table<Copies>();

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;
static_assert(kLittleEndian || std::endian::native == std::endian::big);

// Text for one fixed-size copy is put together in a 64-bit word, whose first byte in memory is its
// lowest on a little-endian processor and its highest on a big-endian one. Returns `field` (the
// `width` bytes of some text, as a word of that width holds them) placed at the word's byte `k`.
constexpr std::uint64_t at_byte(std::uint64_t field, int width, int k) {
  return kLittleEndian ? field << (8 * k) : field << (8 * (8 - width - k));
}

// "0000" to "9999": the four digits of every number below 10000 as a 32-bit field in memory order,
// so that a level from 0 to 65535 becomes text with one division by 10000 and one look-up. The
// table's 40 KB stay in the second-level cache beside the arrays a converter streams; two look-ups
// in a table of digit pairs (200 bytes) cost two more divisions and wrote 1.3 to 1.6 times slower.
constexpr std::array<std::uint32_t, 10000> digit_quads() {
  std::array<std::uint32_t, 10000> quads{};
  for (int n = 0; n < 10000; ++n) {
    std::uint32_t quad = 0;
    for (int k = 0, rest = n; k < 4; ++k, rest /= 10) {
      const auto digit = static_cast<std::uint32_t>('0' + rest % 10);  // byte 3 - k in memory
      quad |= kLittleEndian ? digit << (8 * (3 - k)) : digit << (8 * k);
    }
    quads[n] = quad;
  }
  return quads;
}

inline constexpr std::array<std::uint32_t, 10000> kDigitQuads = digit_quads();

// Any level below 0 or above 65535, `Copies` times.
template <int Copies>
void writegray_outside(Output& out, std::int32_t level);

// The most bytes that `put_wide` touches: the texts of six bytes before the last, and its 8-byte
// copy.
template <int Copies>
inline constexpr std::size_t kWideRoom = (Copies - 1) * 6 + 8;

// Puts the text of a level from 0 to 65535 at `at`, which has room for kWideRoom bytes; returns how
// many of them the pixel takes. The level becomes five digits with leading zeros and a blank in one
// 64-bit word, the word is shifted to drop the leading zeros, and `Copies` 8-byte copies of it
// follow one another, each overwriting the spare bytes of the one before. Built in a register
// rather than in memory, so that no copy waits for the bytes it reads.
template <int Copies>
inline std::size_t put_wide(char* at, std::uint32_t value) {
  const std::uint64_t padded = at_byte('0' + value / 10000, 1, 0) |
                               at_byte(kDigitQuads[value % 10000], 4, 1) | at_byte(' ', 1, 5);
  const unsigned zeros = static_cast<unsigned>(value < 10000) +
                         static_cast<unsigned>(value < 1000) + static_cast<unsigned>(value < 100) +
                         static_cast<unsigned>(value < 10);
  const std::uint64_t text = kLittleEndian ? padded >> (8 * zeros) : padded << (8 * zeros);
  const std::size_t length = 6 - zeros;
  for (int copy = 0; copy < Copies; ++copy) std::memcpy(at + copy * length, &text, 8);
  return Copies * length;
}

// Writes one gray pixel of any level, most quickly for 0 to 65535.
template <int Copies>
inline void writegray_wide(Output& out, std::int32_t level) {
  if (static_cast<std::uint32_t>(level) > 65535) {
    writegray_outside<Copies>(out, level);
    return;
  }
  char* const at = out.room(kWideRoom<Copies>);
  out.advance(put_wide<Copies>(at, static_cast<std::uint32_t>(level)));
}

// Puts the text of the level `value` from `entries` at `at`, which has room for the whole entry;
// returns how many of its bytes the pixel takes. An 8-byte entry is one 64-bit word, whose length
// byte (the entry's last in memory: the word's highest byte on a little-endian processor, its
// lowest on a big-endian one) is taken from the word itself rather than loaded again.
template <int Copies>
inline std::size_t put_text(char* at, const LevelEntry<Copies>* entries, std::uint32_t value) {
  const LevelEntry<Copies>& entry = entries[value];
  if constexpr (sizeof entry == sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, &entry, sizeof word);
    std::memcpy(at, &word, sizeof word);
    return static_cast<std::size_t>(kLittleEndian ? word >> 56 : word & 0xff);
  } else {
    std::memcpy(at, &entry, sizeof entry);
    return entry.length;
  }
}

// Fills entries `from` to `limit` (at most kTableLimit) of an image's table with the texts of those
// levels, each put together the wide way in a scratch buffer that has room for its copies
// and moved into its entry: a few nanoseconds a level.
template <int Copies>
void fill_level_table(LevelEntry<Copies>* entries, std::uint32_t from, std::uint32_t limit);

// Where a pass over the pixels from k on, of `count`, ends so that it surely fits the room left
// after `at`, each pixel taking at most `most` bytes; where not even one fits, the buffer is
// drained first, which leaves room for many.
inline std::ptrdiff_t pass_end(Output& out, char*& at, std::ptrdiff_t k, std::ptrdiff_t count,
                               std::ptrdiff_t most) {
  std::ptrdiff_t fit = (out.end() - at) / most;
  if (fit == 0) {
    at = out.drain_at(at);
    fit = (out.end() - at) / most;
  }
  return count - k <= fit ? count : k + fit;
}

// The rest of `writegrays` from pixel k on, once a level outside its table has been met: an image
// of wide samples has most of its levels above 255. Each pass runs over as many pixels as surely
// fit the room left, as the table's loop does. Every level from 0 to 65535 takes the wide way
// here, which costs a level in the table a little more than its entry but spares a branch that
// levels on both sides of the table's end would mispredict; a level outside 0 to 65535 is written
// alone.
template <int Copies, class Level>
void writegrays_wide(Output& out, std::ptrdiff_t k, std::ptrdiff_t count, Level& level) {
  constexpr auto kMost = static_cast<std::ptrdiff_t>(kWideRoom<Copies>);
  char* at = out.position();
  while (k < count) {
    const std::ptrdiff_t stop = pass_end(out, at, k, count, kMost);
    for (; k < stop; ++k) {
      const std::int32_t gray = level(k);
      const auto value = static_cast<std::uint32_t>(gray);
      const std::size_t length = value <= 65535 ? put_wide<Copies>(at, value) : 0;
      if (length == 0) {
        out.commit(at);
        writegray_outside<Copies>(out, gray);
        at = out.position();
        ++k;
        break;
      }
      at += length;
    }
  }
  out.commit(at);
}

}  // namespace detail

// The table that `writegrays` takes the levels of one image from: the entries of the levels 0 to
// `limit`, which are at least the narrow levels 0 to 255 (by default the narrow table itself).
template <int Copies>
struct LevelTable {
  const detail::LevelEntry<Copies>* entries = detail::kNarrowTable<Copies>.data();
  std::uint32_t limit = detail::kNarrowLimit;
};

// The levels that a table of the image's own levels may hold: their texts fit an entry.
inline constexpr std::int32_t kTableLimit = 9999;

// The table for writing `pixels` gray levels of an image whose header gives the maximum `maxval`:
// the narrow table, or, where the maximum is from 256 to kTableLimit and the image has enough
// pixels to pay for building them, a table of the texts of every level up to the maximum, built
// on the first call that needs it (in static storage, so that writing takes no heap memory) and
// kept for later ones. Levels above the maximum are still written right, the wide way. Not to be
// called from two threads at once.
template <int Copies>
LevelTable<Copies> level_table(std::int32_t maxval, std::int32_t pixels);

// Writes one gray pixel: the level `Copies` times, each followed by one blank.
template <int Copies = kColourCopies>
inline void writegray(Output& out, std::int32_t level) {
  if (static_cast<std::uint32_t>(level) <= detail::kNarrowLimit) {
    char* const at = out.room(sizeof(detail::LevelEntry<Copies>));
    out.advance(detail::put_text<Copies>(at, detail::kNarrowTable<Copies>.data(),
                                         static_cast<std::uint32_t>(level)));
  } else {
    detail::writegray_wide<Copies>(out, level);
  }
}

// Writes the gray pixels `level(k)` for k = 0, 1, ..., count - 1, in that order, the bytes that
// `writegray<Copies>` writes for each, taking the texts of levels up to `table.limit` from
// `table`. The write position and the end of the room are locals here, which no store of the
// output's bytes can alias, so that a loop over arrays keeps its pointers and its position in
// registers. The inner loop runs over as many pixels as surely fit the room left, in groups so
// that its count is kept once a group, and calls nothing; the Output is brought up to date before
// a block is drained and at the end. From the first level outside the table on (from the first
// pixel of its group), the rest goes the wide way (`writegrays_wide`), so `level` may be asked for
// the level of a pixel more than once, and must give the same each time.
template <int Copies, class Level>
void writegrays(Output& out, std::int32_t count, Level level, LevelTable<Copies> table) {
  constexpr std::ptrdiff_t kMost = sizeof(detail::LevelEntry<Copies>);  // the bytes a copy touches
  constexpr std::ptrdiff_t kGroup = 4;
  const detail::LevelEntry<Copies>* const entries = table.entries;
  const std::uint32_t limit = table.limit;
  char* at = out.position();
  std::ptrdiff_t k = 0;
  while (k < count) {
    const std::ptrdiff_t stop = detail::pass_end(out, at, k, count, kMost);
    // Whole groups of kGroup pixels, the largest of their levels checked against the table's end,
    // so that a group takes one branch and the loop's own count is kept once a group; then the
    // pixels left, one at a time. A group or pixel with a level outside the table ends the pass at
    // its first pixel, `outside`.
    std::ptrdiff_t outside = -1;
    for (; k + kGroup <= stop; k += kGroup) {
      std::uint32_t values[kGroup];
      std::uint32_t most = 0;
#pragma GCC unroll 4
      for (std::ptrdiff_t j = 0; j < kGroup; ++j) {
        values[j] = static_cast<std::uint32_t>(level(k + j));
        most = values[j] > most ? values[j] : most;
      }
      if (most > limit) {
        outside = k;
        break;
      }
#pragma GCC unroll 4
      for (const std::uint32_t value : values) at += detail::put_text<Copies>(at, entries, value);
    }
    for (; outside < 0 && k < stop; ++k) {
      const auto value = static_cast<std::uint32_t>(level(k));
      if (value > limit) {
        outside = k;
      } else {
        at += detail::put_text<Copies>(at, entries, value);
      }
    }
    if (outside >= 0) {
      out.commit(at);
      detail::writegrays_wide<Copies>(out, outside, count, level);
      return;
    }
  }
  out.commit(at);
}

// Writes the levels of a whole image as `writegrays` does, in the gray form (one copy of each
// level) where `gray_form` is set and in the colour form (three) otherwise, with the table that
// `level_table` gives for the image's maximum `maxval`.
template <class Level>
void write_levels(Output& out, bool gray_form, std::int32_t maxval, std::int32_t count,
                  Level level) {
  if (gray_form) {
    writegrays<kGrayCopies>(out, count, level, level_table<kGrayCopies>(maxval, count));
  } else {
    writegrays<kColourCopies>(out, count, level, level_table<kColourCopies>(maxval, count));
  }
}

}  // namespace p3
