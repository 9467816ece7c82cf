#pragma once

#include <cstdint>
#include <string>

#include "byte_window.h"
#include "tokenizer.h"

namespace p3 {

// The header of an image as the converters read it: the first two bytes verbatim as the magic
// (the third byte ends the text), then three numbers. The magic "P6" marks the raw form, whose
// samples are bytes; any other, the plain form's "P3" among them, is read as the plain form,
// whose samples are text. Beyond that nothing is compared with anything: any magic, any maximum
// value of the plain form and negative dimensions are taken as they stand.
struct Header {
  char magic[3] = {0, 0, 0};
  std::int32_t width = 0;   // first header number
  std::int32_t height = 0;  // second header number
  std::int32_t maxval = 0;  // third header number
  // width times height; zero or less means no pixel follows. Two negative dimensions give a
  // positive count, as their product does.
  std::int32_t pixels = 0;
  // The bytes of each raw sample: 1 for a maximum below 256, 2 from 256 on; 0 in the plain form.
  int sample_bytes = 0;
  // Where a raw image's samples start: the offset of the byte after the one whitespace byte that
  // ends its header.
  std::uint64_t raster_offset = 0;
};

// Reads the header into `header`, item by item, so that what was read stays there when a later item
// fails. Throws ReadError where the input cannot give it, and Failure where the pixel count does
// not fit a signed 32-bit integer. A raw header goes on to its maximum, which must be from 1 to
// 65535, and to the one whitespace byte after it, and throws Failure where either is wrong.
void read_header(Tokenizer& input, Header& header);

// Reads the header and returns it; throws as the above.
inline Header read_header(Tokenizer& input) {
  Header header;
  read_header(input, header);
  return header;
}

// How a message names a place in the input, before what stands there: "line L, column C: ".
std::string place(const Position& at);

// Why an input with this magic cannot be read, for the magics of the Netpbm forms that are not
// colour images ("P1", "P2", "P4", "P5", "P7"); empty for any other, the colour forms' "P3" and
// "P6" among them.
std::string magic_hint(const char* magic);

}  // namespace p3
