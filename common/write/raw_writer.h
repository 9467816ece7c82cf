#pragma once

#include <cstdint>
#include <string>

#include "output_buffer.h"

// The gray image in the raw form (--raw): after the header, each level as a binary sample, three
// times (P6) or once (P5), of one byte where the maximum is below 256 and of two from 256 to
// 65535, the most significant first whatever the processor. A sample holds 0 to the maximum and
// nothing else, so an image is checked whole before the first byte of it is written.

namespace p3 {

// The largest maximum that a raw image can have.
inline constexpr std::int32_t kRawMaxvalLimit = 65535;

// The magic of the raw gray image: P5 in the gray form, P6 in the colour form.
inline const char* raw_magic(bool gray_form) {
  return gray_form ? "P5" : "P6";
}

// Why the raw form cannot hold an image of the maximum `maxval` and the levels `levels[0]` to
// `levels[count - 1]`: a maximum outside 1 to 65535, or the first level outside 0 to the maximum,
// named as "pixel N of COUNT" with its level; empty (and no heap memory taken) where it can.
std::string raw_refusal(std::int32_t maxval, const std::int32_t* levels, std::int32_t count);

// Stores `level(k)` into `levels[k]` for k from 0 to `count - 1` and returns whether the raw form
// can hold the image, of the maximum `maxval`: raw_refusal's answer, without a second pass over
// the levels where it can (the comparison rides along the loop, without a branch).
template <class Level>
bool store_raw_levels(std::int32_t* levels, std::int32_t count, std::int32_t maxval, Level level) {
  const auto limit = static_cast<std::uint32_t>(maxval);
  bool outside = false;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t gray = level(k);
    levels[k] = gray;
    outside |= static_cast<std::uint32_t>(gray) > limit;
  }
  return !outside && maxval >= 1 && maxval <= kRawMaxvalLimit;
}

// Writes `levels[0]` to `levels[count - 1]` as raw samples, once each where `gray_form` is set
// and three times otherwise, of the width that the maximum `maxval` gives. Every level must lie
// within 0 to `maxval`, and `maxval` within 1 to 65535 (raw_refusal).
void write_raw_levels(Output& out, bool gray_form, std::int32_t maxval, const std::int32_t* levels,
                      std::int32_t count);

}  // namespace p3
