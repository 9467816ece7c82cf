#pragma once

#include <cstdint>
#include <string>

#include "byte_window.h"
#include "tokenizer.h"

namespace p3 {

// How an image's samples follow its header.
enum class Raster {
  text,         // decimal numbers, `depth` a pixel: P3 (and any magic that is no other form), P2
  bytes,        // binary samples of `sample_bytes` bytes, `depth` a pixel: P6, P5, P7
  text_bits,    // one character '0' or '1' a pixel: P1
  packed_bits,  // eight pixels a byte, the first the most significant bit, rows padded: P4
};

// The header of an image as the converters read it: the first two bytes verbatim as the magic
// (the third byte ends the text), then the header's numbers: width, height and maximum, the
// bitmaps' maximum being 1 without a number, and PAM's the values of its header lines. The
// magic tells the form: "P3" and any magic that is no other netpbm form is read as the plain
// colour form, whose maximum value and dimensions are taken as they stand, negative ones too.
struct Header {
  char magic[3] = {0, 0, 0};
  std::int32_t width = 0;   // first header number
  std::int32_t height = 0;  // second header number
  std::int32_t maxval = 0;  // third header number; 1 for a bitmap
  // width times height; zero or less means no pixel follows. Two negative dimensions give a
  // positive count, as their product does.
  std::int32_t pixels = 0;
  Raster raster = Raster::text;
  // The samples of a pixel: 3 for colour, 1 for gray and bitmaps, and PAM's DEPTH, whose
  // samples after the first three (colour) or the first one (gray) are alpha, read and left out.
  int depth = 3;
  // The bytes of each binary sample: 1 for a maximum below 256, 2 from 256 on; 0 in the other
  // rasters.
  int sample_bytes = 0;
  // Where a binary raster starts (bytes and packed bits): the offset of the byte after the one
  // whitespace byte that ends its header, or after the newline of PAM's ENDHDR.
  std::uint64_t raster_offset = 0;
};

// Reads the header into `header`, item by item, so that what was read stays there when a later item
// fails. Throws ReadError where the input cannot give a number, and Failure where the pixel count
// does not fit a signed 32-bit integer. A binary header goes on to its maximum, which must be from
// 1 to 65535 (the bitmap's has none), and to the one whitespace byte after it; PAM's header is its
// lines up to ENDHDR. Both throw Failure where they are wrong, saying where.
void read_header(Tokenizer& input, Header& header);

// Reads the header and returns it; throws as the above.
inline Header read_header(Tokenizer& input) {
  Header header;
  read_header(input, header);
  return header;
}

// How a message names a place in the input, before what stands there: "line L, column C: ".
std::string place(const Position& at);

}  // namespace p3
