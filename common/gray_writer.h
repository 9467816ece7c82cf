#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output_buffer.h"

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

namespace detail {

// "d d d " for a gray level d from 0 to 255 (at most 12 bytes), and its length in the last of 16
// bytes, so that a pixel is one 16-byte copy of its entry: the bytes after the text are scratch,
// overwritten by the next pixel or left beyond the written end.
struct alignas(16) GrayText {
  char text[15];
  std::uint8_t length;
};
static_assert(sizeof(GrayText) == 16);

constexpr GrayText gray_text(int level) {
  GrayText entry{};
  char digits[3] = {};
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + level % 10);
    level /= 10;
  } while (level > 0);
  std::uint8_t length = 0;
  for (int copy = 0; copy < 3; ++copy) {
    for (int d = n - 1; d >= 0; --d) entry.text[length++] = digits[d];
    entry.text[length++] = ' ';
  }
  entry.length = length;
  return entry;
}

constexpr std::array<GrayText, 256> gray_texts() {
  std::array<GrayText, 256> texts{};
  for (int level = 0; level < 256; ++level) texts[level] = gray_text(level);
  return texts;
}

inline constexpr std::array<GrayText, 256> kGrayTexts = gray_texts();

void writegray_wide(Output& out, std::int32_t level);

}  // namespace detail

namespace detail {

// Puts the text of a level from 0 to 255 at `at`, which has room for sizeof(GrayText) bytes;
// returns how many of them the pixel takes.
inline std::size_t put_gray(char* at, std::int32_t level) {
  const GrayText& entry = kGrayTexts[static_cast<std::size_t>(level)];
  std::memcpy(at, &entry, sizeof entry);
  return entry.length;
}

}  // namespace detail

// Writes one gray pixel: the level three times, each followed by one blank.
inline void writegray(Output& out, std::int32_t level) {
  if (static_cast<std::uint32_t>(level) < 256) {
    char* const at = out.room(sizeof(detail::GrayText));
    out.advance(detail::put_gray(at, level));
  } else {
    detail::writegray_wide(out, level);
  }
}

// Writes the gray pixels `level(k)` for k = 0, 1, ..., count - 1, in that order, the bytes that
// `writegray` writes for each. The write position and the end of the room are locals here, which
// no store of the output's bytes can alias, so that a loop over arrays keeps its pointers and its
// position in registers. The inner loop runs over as many pixels as surely fit the room left,
// two a pass so that its count is kept once for both, and calls nothing; the Output is brought
// up to date before a block is drained, before a level outside 0 to 255 is written, and at the
// end.
template <class Level>
void writegrays(Output& out, std::int32_t count, Level level) {
  constexpr std::ptrdiff_t kMost = sizeof(detail::GrayText);  // the bytes a copy may touch
  constexpr std::ptrdiff_t kGroup = 4;
  char* at = out.position();
  char* const end = out.end();
  std::int32_t gray = 0;
  // Pixel j, unless its level is outside 0 to 255: then nothing is written and `gray` holds it.
  const auto put = [&](std::ptrdiff_t j) {
    gray = level(j);
    if (static_cast<std::uint32_t>(gray) >= 256) return false;
    at += detail::put_gray(at, gray);
    return true;
  };
  std::ptrdiff_t k = 0;
  while (k < count) {
    const std::ptrdiff_t fit = (end - at) / kMost;
    if (fit == 0) {
      at = out.drain_at(at);
      continue;
    }
    const std::ptrdiff_t stop = count - k <= fit ? count : k + fit;
    // Whole groups of kGroup pixels, so that the loop's own count is kept once a group; then the
    // pixels left. A level outside 0 to 255 ends the pass at its pixel, `wide`.
    std::ptrdiff_t wide = -1;
    for (; wide < 0 && k + kGroup <= stop; k += kGroup) {
#pragma GCC unroll 4
      for (std::ptrdiff_t j = 0; j < kGroup; ++j) {
        if (!put(k + j)) {
          wide = k + j;
          break;
        }
      }
    }
    for (; wide < 0 && k < stop; ++k) {
      if (!put(k)) wide = k;
    }
    if (wide >= 0) {
      out.commit(at);
      detail::writegray_wide(out, gray);
      at = out.position();
      k = wide + 1;
    }
  }
  out.commit(at);
}

}  // namespace p3
