/*
 * Reads a P3 image from one Tokenizer in two steps, the header and then the samples; the second
 * goes on where the first stopped, so read_header has to run before read_pixels. When a read
 * throws ReadError, describe builds the message, telling the item that was due from the count of
 * numbers read before it.
 */
#include "p3_input.h"

#include "failure.h"

namespace p3 {

Header read_header(Tokenizer& input) {
  Header header;
  if (input.bytes(header.magic, 2) < 2) {
    throw ReadError{ReadError::Kind::unexpected, input.position(), "the end of the file"};
  }
  header.width = input.number();
  header.height = input.number();
  header.maxval = input.number();
  // Widened before multiplying: 65536 times 65536 is 4294967296, which a 32-bit product cannot
  // hold.
  const std::int64_t pixels = std::int64_t{header.width} * header.height;
  if (pixels > INT32_MAX || pixels < INT32_MIN) {
    throw Failure{"", "the pixel count " + std::to_string(header.width) + " times " +
                          std::to_string(header.height) + " does not fit a signed 32-bit integer"};
  }
  header.pixels = static_cast<std::int32_t>(pixels);
  return header;
}

void read_pixels(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                 std::int32_t count) {
  input.triples(red, green, blue, count);
}

namespace {

std::string expected_item(std::uint64_t numbers_read, std::int32_t pixels, bool magic) {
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
  static const char* const kChannels[] = {"red", "green", "blue"};
  // The cases above leave at least 3 here, so the unsigned subtraction cannot wrap. With 7 numbers
  // read, sample is 4: 4 % 3 picks green and 4 / 3 + 1 gives pixel 2.
  const std::uint64_t sample = numbers_read - 3;
  return std::string("the ") + kChannels[sample % 3] + " sample of pixel " +
         std::to_string(sample / 3 + 1) + " of " + std::to_string(pixels);
}

}  // namespace

std::string describe(const ReadError& error, std::uint64_t numbers_read, std::int32_t pixels) {
  // Returns first because this message uses neither position nor expected item.
  if (error.kind == ReadError::Kind::io) return "cannot read: " + error.detail;
  // Only the magic can fail before two bytes have been consumed.
  const bool magic = numbers_read == 0 && error.at.offset < 2;
  std::string where = "line " + std::to_string(error.at.line) + ", column " +
                      std::to_string(error.at.column) + ": ";
  const std::string item = expected_item(numbers_read, pixels, magic);
  if (error.kind == ReadError::Kind::too_large) {
    return where + item + " does not fit a signed 32-bit integer";
  }
  return where + "expected " + item + ", found " + error.detail;
}

}  // namespace p3
