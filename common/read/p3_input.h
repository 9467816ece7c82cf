#pragma once

#include <cstdint>
#include <string>

#include "header.h"
#include "tokenizer.h"

namespace p3 {

// Reads `count` pixels of the image that `header` begins into the three channel arrays, red, green
// and blue of each pixel in turn: the one choice between the forms' readers, text numbers in the
// plain form (text_samples.h) and raw bytes in the raw form (raw_samples.h).
// Throws ReadError, and Failure where a raw image ends before its samples do.
void read_pixels(Tokenizer& input, const Header& header, std::int32_t* red, std::int32_t* green,
                 std::int32_t* blue, std::int32_t count);

// The least bytes that a pixel of this image takes in its input: the raw form's three samples,
// and in the plain form a digit and a separator for each sample.
std::uint64_t least_pixel_bytes(const Header& header);

// The magic that the converters write over the gray image: the input's, or "P3" for a raw image,
// whose gray levels are written as text.
const char* written_magic(const Header& header);

// The message for a ReadError, saying where it happened and what was expected there: the magic,
// a header number or a sample, told from how many numbers had been read before. `header` is what
// the header gave before the error: its pixel count numbers the pixels, and a magic of another
// Netpbm form adds why such an input cannot be read.
std::string describe(const ReadError& error, std::uint64_t numbers_read, const Header& header);

}  // namespace p3
