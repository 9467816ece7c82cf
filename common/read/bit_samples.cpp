/*
 * Turns a bitmap's raster into levels of 0 and 1, taking as many pixels per call as the caller
 * asks for. Both readers fill the red array from the window, refilling it as needed, and copy red
 * to green and blue once all pixels are in, so a failure leaves those two untouched. Between calls
 * only the window's cursor carries the place in the raster. Calls must therefore follow raster
 * order, with `first` matching the pixels already taken.
 */
#include "bit_samples.h"

#include <algorithm>
#include <string>

#include "failure.h"
#include "tokenizer.h"

namespace p3 {
namespace {

void copy_level(const std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                std::int32_t count) {
  std::copy(red, red + count, green);
  std::copy(red, red + count, blue);
}

[[noreturn]] void refuse_bit(const ByteWindow& input, const Header& header, std::int32_t pixel) {
  const unsigned char* const at = input.cursor();
  // The sentinel at the end is itself a readable byte, so the end is told by address, not by
  // value.
  throw Failure{
      "", place(input.position()) + "expected the bit ('0' or '1') of pixel " +
              std::to_string(pixel + 1) + " of " + std::to_string(header.pixels) + ", found " +
              (at == input.end() ? std::string("the end of the file") : describe_byte(*at))};
}

}  // namespace

void read_text_bits(ByteWindow& input, const Header& header, std::int32_t* red, std::int32_t* green,
                    std::int32_t* blue, std::int32_t count, std::int32_t first) {
  const std::int32_t total = std::max(count, 0);
  std::int32_t done = 0;
  // A call stops right after a pixel, never inside a comment, so this need not outlive the call.
  bool comment = false;  // within a comment, which may go on through windows
  while (done < total) {
    const unsigned char* p = input.cursor();
    const unsigned char* const end = input.end();
    while (p != end && done < total) {
      const unsigned char c = *p;
      if (comment) {
        comment = c != '\n' && c != '\r';
      } else if (c == '0' || c == '1') {
        red[done++] = '1' - c;
      } else if (c == '#') {
        comment = true;
      } else if (!Tokenizer::is_space(c)) {
        // The message takes its position from the cursor, which must stand on the refused byte
        // first.
        input.advance_to(p);
        refuse_bit(input, header, first + done);
      }
      ++p;
    }
    input.advance_to(p);
    // Refills only while pixels are missing, so input that ends right after the last one is no
    // error.
    if (done < total && p == end && !input.refill()) refuse_bit(input, header, first + done);
  }
  copy_level(red, green, blue, total);
}

void read_packed_bits(ByteWindow& input, const Header& header, std::int32_t* red,
                      std::int32_t* green, std::int32_t* blue, std::int32_t count,
                      std::int32_t first) {
  // read_header refuses negative dimensions with a positive product, so the width is positive when
  // there are pixels to read.
  const auto width = static_cast<std::uint64_t>(header.width);
  const std::uint64_t row_bytes = (width + 7) / 8;
  const std::int32_t total = std::max(count, 0);
  std::int32_t done = 0;
  while (done < total) {
    const std::span<const unsigned char> bytes = input.rest();
    if (bytes.empty()) {
      const std::uint64_t expected = row_bytes * static_cast<std::uint64_t>(header.height);
      throw Failure{"", "byte offset " + std::to_string(input.offset()) + ": expected " +
                            std::to_string(expected) + " bytes of bits (" +
                            std::to_string(header.height) + " rows of " +
                            std::to_string(row_bytes) + "), found the end of the file after " +
                            std::to_string(input.offset() - header.raster_offset)};
    }
    std::size_t used = 0;
    while (done < total && used < bytes.size()) {
      // The pixel's column, and the bits of its byte that are pixels of the row.
      const std::uint64_t x = (static_cast<std::uint64_t>(first) + done) % width;
      const unsigned byte = bytes[used];
      auto bit = static_cast<unsigned>(x % 8);
      // With a width of 10, column 8 has bit 0 and last 2: two pixels, then six bits of padding.
      const auto last = static_cast<unsigned>(std::min<std::uint64_t>(8, width - (x - bit)));
      for (; bit < last && done < total; ++bit) {
        red[done++] = static_cast<std::int32_t>(((byte >> (7 - bit)) & 1u) ^ 1u);
      }
      if (bit == last) ++used;
    }
    input.consume(used);
  }
  copy_level(red, green, blue, total);
}

}  // namespace p3
