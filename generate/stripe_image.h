#pragma once

#include "output_buffer.h"

namespace p3 {

// The 800 by 800 stripe pattern comes in two steps, so that the program can read the clock between
// them: the header first, then the rows from a generator seeded after it.

// Writes the pattern's 17-byte header "P3\n800 800 \n255 \n", or with `raw` the raw form's 15-byte
// "P6\n800 800\n255\n".
void write_stripe_header(Output& out, bool raw = false);

// Seeds the standard generator with `seed`, then writes the 800 rows of the pattern, one pixel
// line "red green blue \n" per pixel, or with `raw` the three samples' bytes. Each row takes one
// value of `rand`, modulo 100, as its draw: blue is 255 minus the draw, green is 255 minus the row
// number down to 0 and the draw below row 255, and red changes at the start of every band of 100
// columns between the draw and its complement, with the pattern's rule for rows 0, 100, ..., 700.
void write_stripe_rows(Output& out, unsigned seed, bool raw = false);

}  // namespace p3
