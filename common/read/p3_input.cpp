#include "p3_input.h"

#include "failure.h"
#include "raw_input.h"

namespace p3 {

namespace {

// How a message names a place in the input, before what stands there.
std::string place(const Position& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": ";
}

bool is_raw(const char* magic) {
  return magic[0] == 'P' && magic[1] == '6';
}

// The raw form's rest of the header: a maximum from 1 to 65535, whose size gives the samples',
// and exactly one whitespace byte after it, after which the samples start.
void read_raw_header_end(Tokenizer& input, Header& header, const Position& maxval_at) {
  if (header.maxval < 1 || header.maxval > 65535) {
    throw Failure{"", place(maxval_at) + "the maximum sample value " +
                          std::to_string(header.maxval) + " of a raw image is not from 1 to 65535"};
  }
  header.sample_bytes = header.maxval < 256 ? 1 : 2;
  const Position after = input.position();
  char byte;
  const bool got = input.bytes(&byte, 1) != 0;
  if (!got || !Tokenizer::is_space(static_cast<unsigned char>(byte))) {
    throw Failure{"", place(after) +
                          "expected one whitespace byte after the maximum sample value, found " +
                          (got ? describe_byte(static_cast<unsigned char>(byte))
                               : std::string("the end of the file"))};
  }
  header.raster = input.offset();
}

}  // namespace

void read_header(Tokenizer& input, Header& header) {
  if (input.bytes(header.magic, 2) < 2) {
    throw ReadError{ReadError::Kind::unexpected, input.position(), "the end of the file"};
  }
  Position width_at;
  Position maxval_at;
  header.width = input.number(width_at);
  header.height = input.number();
  header.maxval = input.number(maxval_at);
  const bool raw = is_raw(header.magic);
  const std::int64_t pixels = std::int64_t{header.width} * header.height;
  if (pixels > INT32_MAX || pixels < INT32_MIN) {
    // A raw image's refusal says where its dimensions start, as its other refusals say where
    // they stand; the plain form's names no place.
    throw Failure{"", (raw ? place(width_at) : std::string()) + "the pixel count " +
                          std::to_string(header.width) + " times " + std::to_string(header.height) +
                          " does not fit a signed 32-bit integer"};
  }
  header.pixels = static_cast<std::int32_t>(pixels);
  if (raw) read_raw_header_end(input, header, maxval_at);
}

void read_pixels(Tokenizer& input, const Header& header, std::int32_t* red, std::int32_t* green,
                 std::int32_t* blue, std::int32_t count) {
  if (header.sample_bytes != 0) {
    read_raw_pixels(input, header, red, green, blue, count);
  } else {
    input.triples(red, green, blue, count);
  }
}

std::uint64_t least_pixel_bytes(const Header& header) {
  return header.sample_bytes != 0 ? 3 * static_cast<std::uint64_t>(header.sample_bytes) : 6;
}

const char* written_magic(const Header& header) {
  return header.sample_bytes != 0 ? "P3" : header.magic;
}

namespace {

const char* const kChannels[] = {"red", "green", "blue"};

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
  const std::uint64_t sample = numbers_read - 3;
  return std::string("the ") + kChannels[sample % 3] + " sample of pixel " +
         std::to_string(sample / 3 + 1) + " of " + std::to_string(pixels);
}

// How a message names the number read after `numbers_read` others, with its value.
std::string named_number(std::uint64_t numbers_read, std::int32_t value) {
  static const char* const kHeader[] = {"the width", "the height", "the maximum sample value"};
  const std::string name =
      numbers_read < 3 ? kHeader[numbers_read]
                       : std::string("the ") + kChannels[(numbers_read - 3) % 3] + " sample";
  return name + " " + std::to_string(value);
}

}  // namespace

std::string describe(const ReadError& error, std::uint64_t numbers_read, const Header& header) {
  if (error.kind == ReadError::Kind::io) return "cannot read: " + error.detail;
  // Only the magic can fail before two bytes have been consumed.
  const bool magic = numbers_read == 0 && error.at.offset < 2;
  std::string message = place(error.at);
  const std::string item = expected_item(numbers_read, header.pixels, magic);
  if (error.kind == ReadError::Kind::too_large) {
    message += item + " does not fit a signed 32-bit integer";
  } else {
    message += "expected " + item + ", found " + error.detail;
    if (error.after && numbers_read > 0) {
      message += " right after " + named_number(numbers_read - 1, *error.after);
    }
  }
  if (const std::string hint = magic_hint(header.magic); !hint.empty()) {
    message += " (" + hint + ")";
  }
  return message;
}

std::string magic_hint(const char* magic) {
  struct Form {
    char digit;
    const char* what;   // what the magic marks
    const char* tools;  // netpbm's way from it to "P3"
  };
  static const Form kForms[] = {
      {'1', "a plain black-and-white image", "ppmtoppm | pnmtoplainpnm makes of it"},
      {'2', "a plain gray image", "ppmtoppm | pnmtoplainpnm makes of it"},
      {'4', "a binary black-and-white image", "ppmtoppm | pnmtoplainpnm makes of it"},
      {'5', "a binary gray image", "ppmtoppm | pnmtoplainpnm makes of it"},
      {'7', "a PAM image", "pamtopnm | ppmtoppm | pnmtoplainpnm makes of it"},
  };
  if (magic[0] != 'P') return "";
  for (const Form& form : kForms) {
    if (magic[1] == form.digit) {
      return std::string("the magic \"") + magic + "\" marks " + form.what +
             "; these programs read the plain colour form \"P3\", which netpbm's " + form.tools +
             ", as does ImageMagick's 'convert FILE -compress none ppm:-'";
    }
  }
  return "";
}

}  // namespace p3
