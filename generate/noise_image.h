#pragma once

#include <cstdint>

#include "output_buffer.h"

namespace p3 {

// The size of a noise image unless another is asked for.
inline constexpr std::int32_t kNoiseWidth = 800;
inline constexpr std::int32_t kNoiseHeight = 600;
// The maximum of the header, and what every sample is taken modulo, unless another is asked for.
inline constexpr std::int32_t kNoiseMaxval = 255;

// Seeds the standard generator with `seed`, then writes a `width` by `height` noise image: the
// header "P3\n", the width, a blank, the height, " \n " and `maxval` ("P3\n800 600 \n 255" at the
// usual size and maximum), and for each row a newline followed by its pixels. A pixel takes three
// values of `rand`, each modulo `maxval` (1 to 65535), and is written as the third, the second and
// the first of them, each number followed by one blank. The output ends with the blank after the
// last number.
//
// With `raw`, the same image sample for sample in the raw form: the header "P6\n", the width, a
// blank, the height, a newline, `maxval` and a newline, then the samples of each pixel, red, green
// and blue, each one byte, or two (the most significant first) where `maxval` is above 255.
void write_noise_image(Output& out, unsigned seed, std::int32_t width = kNoiseWidth,
                       std::int32_t height = kNoiseHeight, std::int32_t maxval = kNoiseMaxval,
                       bool raw = false);

}  // namespace p3
