#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_window.h"
#include "header.h"
#include "kernels/kernel.h"

namespace p3 {

// Reads `count` pixels of the raw image that `header` begins, the next samples of its raster,
// into the three channel arrays: each sample one byte or two (the most significant first), none
// compared with the maximum; a colour pixel's red, green and blue in turn, a gray pixel's one
// sample into all three arrays, and an alpha sample (PAM's depth 2 and 4) left out. The samples
// are copied, not parsed: for colour, `kernel` widens whole pixels in the window into the arrays,
// and the portable kernel the pixels it leaves and a pixel that the window's end cuts, put
// together byte by byte; the other depths go through a loop of their own. Throws
// Failure, saying how many samples the raster should hold and how many it had, where the input ends
// before the pixels do; ReadError where it cannot be read.
void read_raw_pixels(ByteWindow& input, const kernel::Kernel& kernel, const Header& header,
                     std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                     std::int32_t count);

// Widens the `pixels` whole pixels at `from` of the raster that `header` begins into `out[0]`,
// `out[1]` and `out[2]`, as read_raw_pixels does: for colour the kernel as many as its steps
// take and the portable kernel the rest, the other depths by their own loop. The bytes after the
// last sample are readable as far as the kernel reads (kRawAhead).
void widen_raw(const kernel::Kernel& kernel, const Header& header, const unsigned char* from,
               std::size_t pixels, std::int32_t* const out[3]);

}  // namespace p3
