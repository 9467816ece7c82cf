#pragma once

#include "output_buffer.h"

namespace p3 {

// Seeds the standard generator with `seed`, then writes the 800 by 600 noise image: the header
// "P3\n800 600 \n 255", and for each row a newline followed by its 800 pixels. A pixel takes three
// values of `rand`, each modulo 255, and is written as the third, the second and the first of
// them, each number followed by one blank. The output ends with the blank after the last number.
void write_noise_image(Output& out, unsigned seed);

}  // namespace p3
