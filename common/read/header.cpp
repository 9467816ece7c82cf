#include "header.h"

#include "failure.h"

namespace p3 {
namespace {

bool is_raw(const char* magic) {
  return magic[0] == 'P' && magic[1] == '6';
}

// The raw form's rest of the header: a maximum from 1 to 65535, whose size gives the samples',
// and exactly one whitespace byte after it, after which the samples start.
void read_raw_header_end(ByteWindow& input, Header& header, const Position& maxval_at) {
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
  header.raster_offset = input.offset();
}

}  // namespace

std::string place(const Position& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": ";
}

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
    // Told where the dimensions start, in every form.
    throw Failure{"", place(width_at) + "the pixel count " +
                          std::to_string(header.width) + " times " + std::to_string(header.height) +
                          " does not fit a signed 32-bit integer"};
  }
  header.pixels = static_cast<std::int32_t>(pixels);
  if (raw) read_raw_header_end(input.window(), header, maxval_at);
}

std::string magic_hint(const char* magic) {
  struct Form {
    char digit;
    const char* what;   // what the magic marks
    const char* tools;  // netpbm's way from it to "P6"
  };
  static const Form kForms[] = {
      {'1', "a plain black-and-white image", "ppmtoppm"},  {'2', "a plain gray image", "ppmtoppm"},
      {'4', "a binary black-and-white image", "ppmtoppm"}, {'5', "a binary gray image", "ppmtoppm"},
      {'7', "a PAM image", "pamtopnm | ppmtoppm"},
  };
  if (magic[0] != 'P') return "";
  for (const Form& form : kForms) {
    if (magic[1] == form.digit) {
      return std::string("the magic \"") + magic + "\" marks " + form.what +
             R"(; these programs read the colour forms "P3" and "P6"; netpbm's )" + form.tools +
             " makes \"P6\" of it, as does ImageMagick's 'convert FILE ppm:-'";
    }
  }
  return "";
}

}  // namespace p3
