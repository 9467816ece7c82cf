#pragma once

#include <cstdint>
#include <string>

#include "header.h"
#include "tokenizer.h"

namespace p3 {

// Reads `count` pixels of the image that `header` begins, from pixel `first` of the image on,
// into the three channel arrays: the one choice between the forms' readers by the header's
// raster, text numbers (text_samples.h), binary samples (raw_samples.h) and bits
// (bit_samples.h). A colour pixel's samples go to red, green and blue in turn; a gray pixel's
// sample, and a bitmap's level, to all three. Throws ReadError, and Failure where a binary raster
// ends before its samples do or a bitmap holds what is no bit.
void read_pixels(Tokenizer& input, const Header& header, std::int32_t* red, std::int32_t* green,
                 std::int32_t* blue, std::int32_t count, std::int32_t first = 0);

// The most pixels of this image that `bytes` bytes of its raster can hold: the bytes over the
// least a pixel takes (a binary pixel's samples, a digit and a separator for each plain sample,
// one character of a plain bitmap), or eight a byte of a raw bitmap.
std::uint64_t most_pixels(const Header& header, std::uint64_t bytes);

// The magic that the converters write over the gray image: "P3" for an image of any netpbm form
// (P1 to P7), whose gray levels are written as plain colour text, and the input's own for any
// other.
const char* written_magic(const Header& header);

// The message for a ReadError, saying where it happened and what was expected there: the magic,
// a header number or a sample, told from how many numbers had been read before. `header` is what
// the header gave before the error: its pixel count numbers the pixels, and its depth tells a
// gray sample from a colour one.
std::string describe(const ReadError& error, std::uint64_t numbers_read, const Header& header);

}  // namespace p3
