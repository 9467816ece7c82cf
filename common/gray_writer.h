#pragma once

#include <array>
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

// "d d d " for a gray level d from 0 to 255, padded to a fixed width so that a pixel is one
// fixed-size copy.
struct GrayText {
  char text[16];
  std::uint8_t length;
};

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

// Writes one gray pixel: the level three times, each followed by one blank.
inline void writegray(Output& out, std::int32_t level) {
  if (static_cast<std::uint32_t>(level) < 256) {
    const detail::GrayText& entry = detail::kGrayTexts[level];
    std::memcpy(out.room(sizeof entry.text), entry.text, sizeof entry.text);
    out.advance(entry.length);
  } else {
    detail::writegray_wide(out, level);
  }
}

}  // namespace p3
