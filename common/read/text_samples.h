#pragma once

#include <cstdint>

#include "tokenizer.h"

namespace p3 {

// Reads `count` pixels of a plain image, the next numbers of the tokenizer, into the three channel
// arrays: red, green and blue of each pixel in turn, none compared with the maximum. Throws
// ReadError where the input cannot give them; what was read before is stored.
void read_text_pixels(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                      std::int32_t count);

}  // namespace p3
