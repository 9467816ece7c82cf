#pragma once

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

}  // namespace p3
