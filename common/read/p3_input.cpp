/*
 * Picks the one reader that fits the header's raster, and bounds how many pixels a number of bytes
 * can hold, which readfile uses to size its first arrays. Errors are put into words from a single
 * running count of numbers read: 0 to 2 stand for the header's numbers and 3 onwards for samples.
 */
#include "p3_input.h"

#include "bit_samples.h"
#include "raw_samples.h"
#include "text_samples.h"

namespace p3 {

void read_pixels(Tokenizer& input, const Header& header, std::int32_t* red, std::int32_t* green,
                 std::int32_t* blue, std::int32_t count, std::int32_t first) {
  switch (header.raster) {
    case Raster::bytes:
      read_raw_pixels(input.window(), input.kernel(), header, red, green, blue, count);
      return;
    case Raster::text_bits:
      read_text_bits(input.window(), header, red, green, blue, count, first);
      return;
    case Raster::packed_bits:
      read_packed_bits(input.window(), header, red, green, blue, count, first);
      return;
    // Text leaves the switch because its reader depends on the depth as well.
    case Raster::text:
      break;
  }
  if (header.depth == 3) {
    read_text_pixels(input, red, green, blue, count);
  } else {
    read_text_gray(input, red, green, blue, count);
  }
}

std::uint64_t most_pixels(const Header& header, std::uint64_t bytes) {
  switch (header.raster) {
    case Raster::bytes:
      // Rounds down, so a cut pixel is not counted: 13 bytes of two-byte colour samples give 13 /
      // 6 = 2.
      return bytes / (static_cast<std::uint64_t>(header.depth) *
                      static_cast<std::uint64_t>(header.sample_bytes));
    case Raster::text_bits:
      return bytes;
    case Raster::packed_bits:
      // An upper bound: rows of a raw bitmap end on whole bytes, so a row 10 pixels wide takes 16
      // bits.
      return bytes * 8;
    case Raster::text:
      break;
  }
  // With a separator and one digit a sample, 12 bytes at depth 3 hold at most 12 / 6 = 2 pixels;
  // longer numbers mean fewer.
  return bytes / (2 * static_cast<std::uint64_t>(header.depth));
}

// The result can be the header's own magic, so it must be used while that is alive; read_record
// copies it at once.
const char* written_magic(const Header& header) {
  const bool netpbm = header.magic[0] == 'P' && header.magic[1] >= '1' && header.magic[1] <= '7';
  return netpbm ? "P3" : header.magic;
}

namespace {

const char* const kChannels[] = {"red", "green", "blue"};

std::string expected_item(std::uint64_t numbers_read, const Header& header, bool magic) {
  if (magic) return "the magic number (two bytes)";
  switch (numbers_read) {
    case 0:
      return "the width (first header number)";
    case 1:
      return "the height (second header number)";
    case 2:
      return "the maximum sample value";
    default:
      break;
  }
  // After 7 numbers the sample index is 4: in colour the green sample (4 % 3 = 1) of pixel 2 (4 /
  // 3 + 1), in gray pixel 5.
  const std::uint64_t sample = numbers_read - 3;
  const std::string pixels = " of " + std::to_string(header.pixels);
  if (header.depth == 1) return "the gray sample of pixel " + std::to_string(sample + 1) + pixels;
  return std::string("the ") + kChannels[sample % 3] + " sample of pixel " +
         std::to_string(sample / 3 + 1) + pixels;
}

// How a message names the number read after `numbers_read` others, with its value.
std::string named_number(std::uint64_t numbers_read, std::int32_t value, const Header& header) {
  // The count doubles as the index of the number named: 0 is the width, 3 the first sample.
  static const char* const kHeader[] = {"the width", "the height", "the maximum sample value"};
  const std::string name =
      numbers_read < 3    ? kHeader[numbers_read]
      : header.depth == 1 ? std::string("the gray sample")
                          : std::string("the ") + kChannels[(numbers_read - 3) % 3] + " sample";
  return name + " " + std::to_string(value);
}

}  // namespace

std::string describe(const ReadError& error, std::uint64_t numbers_read, const Header& header) {
  if (error.kind == ReadError::Kind::io) return "cannot read: " + error.detail;
  // Only the magic can fail before two bytes have been consumed.
  const bool magic = numbers_read == 0 && error.at.offset < 2;
  std::string message = place(error.at);
  const std::string item = expected_item(numbers_read, header, magic);
  if (error.kind == ReadError::Kind::too_large) {
    message += item + " does not fit a signed 32-bit integer";
  } else {
    message += "expected " + item + ", found " + error.detail;
    // The check keeps the unsigned `numbers_read - 1` from wrapping. With 4 numbers read, index 3
    // names the red sample just before the failure.
    if (error.after && numbers_read > 0) {
      message += " right after " + named_number(numbers_read - 1, *error.after, header);
    }
  }
  return message;
}

}  // namespace p3
