#pragma once

#include <cstdint>
#include <string>

#include "tokenizer.h"

namespace p3 {

// The header of a P3 image as the converters read it: the first two bytes verbatim as the magic
// (the third byte ends the text), then three numbers. Nothing is compared with anything: any
// magic, any maximum value and negative dimensions are taken as they stand.
struct Header {
  char magic[3] = {0, 0, 0};
  std::int32_t width = 0;   // first header number
  std::int32_t height = 0;  // second header number
  std::int32_t maxval = 0;  // third header number
  // width times height; zero or less means no pixel follows. Two negative dimensions give a
  // positive count, as their product does.
  std::int32_t pixels = 0;
};

// Reads the header into `header`, item by item, so that what was read stays there when a later item
// fails. Throws ReadError where the input cannot give it, and Failure where the pixel count does
// not fit a signed 32-bit integer.
void read_header(Tokenizer& input, Header& header);

// Reads the header and returns it; throws as the above.
inline Header read_header(Tokenizer& input) {
  Header header;
  read_header(input, header);
  return header;
}

// Reads `count` sample triples into the three channel arrays, red, green and blue of each pixel
// in turn. Throws ReadError.
void read_pixels(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                 std::int32_t count);

// The message for a ReadError, saying where it happened and what was expected there: the magic,
// a header number or a sample, told from how many numbers had been read before. `header` is what
// the header gave before the error: its pixel count numbers the pixels, and a magic of another
// Netpbm form adds why such an input cannot be read.
std::string describe(const ReadError& error, std::uint64_t numbers_read, const Header& header);

// Why an input with this magic cannot be read, for the magics of the other Netpbm forms ("P1",
// "P2", "P4" to "P7"); empty for any other.
std::string magic_hint(const char* magic);

}  // namespace p3
