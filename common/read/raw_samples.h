#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_window.h"
#include "header.h"
#include "kernels/kernel.h"

namespace p3 {

// Reads `count` pixels of the raw image that `header` begins, the next samples of its raster,
// into the three channel arrays: each sample one byte or two (the most significant first), red,
// green and blue of each pixel in turn, none compared with the maximum. The samples are copied,
// not parsed: `kernel` widens whole pixels in the window into the arrays, and the portable kernel
// the pixels it leaves and a pixel that the window's end cuts, put together byte by byte. Throws
// Failure, saying how many samples the raster should hold and how many it had, where the input ends
// before the pixels do; ReadError where it cannot be read.
void read_raw_pixels(ByteWindow& input, const kernel::Kernel& kernel, const Header& header,
                     std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                     std::int32_t count);

// Widens the `pixels` whole pixels of samples of `sample_bytes` bytes each (1 or 2) at `from` into
// `out[0]`, `out[1]` and `out[2]`: the kernel as many as its steps take, the portable kernel the
// rest. The bytes after the last sample are readable as far as the kernel reads (kRawAhead).
void widen_raw(const kernel::Kernel& kernel, int sample_bytes, const unsigned char* from,
               std::size_t pixels, std::int32_t* const out[3]);

}  // namespace p3
