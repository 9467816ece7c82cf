#pragma once

#include <cstdint>

#include "byte_window.h"
#include "header.h"

namespace p3 {

// The bitmaps' pixels: a bit of 1 is black, level 0, and a bit of 0 white, level 1, stored in
// all three channel arrays.

// Reads `count` pixels of a plain bitmap (P1) from pixel `first` of the image on, each one
// character '0' or '1', with whitespace and comments ('#' up to the end of the line) between them
// or not. Throws Failure, saying where and which pixel, at any other byte and where the input ends
// first.
void read_text_bits(ByteWindow& input, const Header& header, std::int32_t* red, std::int32_t* green,
                    std::int32_t* blue, std::int32_t count, std::int32_t first);

// Reads `count` pixels of a raw bitmap (P4) from pixel `first` of the image on: eight pixels a
// byte, the first the most significant bit, each row padded to a whole byte, whose unused bits
// are not looked at. A byte stays unconsumed until its last pixel is taken, so that the next call
// goes on from it. Throws Failure, saying how many bytes the raster should hold and how many came,
// where the input ends first.
void read_packed_bits(ByteWindow& input, const Header& header, std::int32_t* red,
                      std::int32_t* green, std::int32_t* blue, std::int32_t count,
                      std::int32_t first);

}  // namespace p3
