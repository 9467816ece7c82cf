#pragma once

#include <cstdint>

#include "tokenizer.h"

namespace p3 {

// Reads `count` pixels of a plain colour image, the next numbers of the tokenizer, into the three
// channel arrays: red, green and blue of each pixel in turn, none compared with the maximum.
// Throws ReadError where the input cannot give them; what was read before is stored.
void read_text_pixels(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                      std::int32_t count);

// Reads `count` pixels of a plain gray image (P2), one number each, into all three channel
// arrays, so that each pixel's level is its sample. Throws ReadError as the above.
void read_text_gray(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                    std::int32_t count);

}  // namespace p3
