#include "header.h"

#include <cstring>
#include <string_view>

#include "failure.h"
#include "quoted_name.h"

namespace p3 {
namespace {

// The forms by their magic's digit; any other magic is read as the plain colour form.
bool has_magic(const Header& header, char digit) {
  return header.magic[0] == 'P' && header.magic[1] == digit;
}

std::string found_byte(bool got, char byte) {
  return got ? describe_byte(static_cast<unsigned char>(byte)) : std::string("the end of the file");
}

// A binary raster's maximum, from 1 to 65535, whose size gives the samples'.
void check_binary_maxval(const Header& header, const Position& maxval_at, const char* image) {
  if (header.maxval < 1 || header.maxval > 65535) {
    throw Failure{"", place(maxval_at) + "the maximum sample value " +
                          std::to_string(header.maxval) + " of " + image +
                          " is not from 1 to 65535"};
  }
}

// The end of a binary header (P6, P5, P4): exactly one whitespace byte after its last number,
// after which the raster starts.
void read_binary_header_end(ByteWindow& input, Header& header, const char* last_number) {
  const Position after = input.position();
  char byte;
  const bool got = input.bytes(&byte, 1) != 0;
  if (!got || !Tokenizer::is_space(static_cast<unsigned char>(byte))) {
    throw Failure{"", place(after) + "expected one whitespace byte after " + last_number +
                          ", found " + found_byte(got, byte)};
  }
  header.raster_offset = input.offset();
}

void check_pixel_count(Header& header, const Position& width_at) {
  const std::int64_t pixels = std::int64_t{header.width} * header.height;
  if (pixels > INT32_MAX || pixels < INT32_MIN) {
    // Told where the dimensions start, in every form.
    throw Failure{"", place(width_at) + "the pixel count " + std::to_string(header.width) +
                          " times " + std::to_string(header.height) +
                          " does not fit a signed 32-bit integer"};
  }
  header.pixels = static_cast<std::int32_t>(pixels);
}

// PAM's header: after "P7" and its newline, lines up to ENDHDR's, each a keyword and its value or
// a comment ('#' first) or blank. Every line is held whole in a fixed buffer, so that no heap is
// taken; a longer line than any real header has is refused.
constexpr std::size_t kLongestPamLine = 256;

struct PamLine {
  char text[kLongestPamLine];
  std::size_t size = 0;
  Position at;  // where its first byte stands
};

// Reads the next line, its newline left out.
void read_pam_line(ByteWindow& input, PamLine& line) {
  line.at = input.position();
  line.size = 0;
  for (;;) {
    char byte;
    if (input.bytes(&byte, 1) == 0) {
      throw Failure{"", place(input.position()) +
                            "expected a PAM header line, found the end of the file before ENDHDR"};
    }
    if (byte == '\n') return;
    if (line.size == kLongestPamLine) {
      throw Failure{"", place(line.at) + "a PAM header line longer than " +
                            std::to_string(kLongestPamLine) + " bytes"};
    }
    line.text[line.size++] = byte;
  }
}

// Where byte `index` of the line stands: no newline is in it, but a carriage return ends a line.
Position position_in(const PamLine& line, std::size_t index) {
  Position at = line.at;
  for (std::size_t k = 0; k < index; ++k) {
    if (line.text[k] == '\r') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  at.offset += index;
  return at;
}

bool is_blank(char c) {
  return Tokenizer::is_space(static_cast<unsigned char>(c));
}

std::size_t skip_blanks(const PamLine& line, std::size_t k) {
  while (k < line.size && is_blank(line.text[k])) ++k;
  return k;
}

std::size_t token_end(const PamLine& line, std::size_t k) {
  while (k < line.size && !is_blank(line.text[k])) ++k;
  return k;
}

std::string found_in(const PamLine& line, std::size_t k) {
  return k < line.size ? describe_byte(static_cast<unsigned char>(line.text[k]))
                       : std::string("the end of the line");
}

// Nothing but blanks from `k` on, after `what`.
void expect_line_end(const PamLine& line, std::size_t k, const std::string& what) {
  k = skip_blanks(line, k);
  if (k < line.size) {
    throw Failure{"", place(position_in(line, k)) + "expected the end of the line after " + what +
                          ", found " + found_in(line, k)};
  }
}

// The tuple types read, with their depth, and whether a sample of 0 is black in each.
struct TupleType {
  const char* name;
  int depth;
  bool bitmap;  // BLACKANDWHITE: a maximum of 1
};
constexpr TupleType kTupleTypes[] = {
    {"RGB", 3, false},          {"RGB_ALPHA", 4, false},
    {"GRAYSCALE", 1, false},    {"GRAYSCALE_ALPHA", 2, false},
    {"BLACKANDWHITE", 1, true}, {"BLACKANDWHITE_ALPHA", 2, true},
};
constexpr const char* kTupleTypeList =
    "RGB, RGB_ALPHA, GRAYSCALE, GRAYSCALE_ALPHA, BLACKANDWHITE and BLACKANDWHITE_ALPHA";

// The numbers of PAM's header lines, in the order of their keywords.
constexpr const char* kPamNumbers[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};

struct PamFields {
  std::int32_t value[4] = {0, 0, 0, 0};
  bool seen[4] = {false, false, false, false};
  Position value_at[4];
  // The tuple type, the values of all TUPLTYPE lines parted by blanks, held to a line's length.
  char tuple_type[kLongestPamLine] = {};
  std::size_t tuple_size = 0;
  bool tuple_seen = false;
  Position tuple_at;
};

// The decimal number from `k` on, the value of the line's `keyword`, and nothing after it.
std::int32_t pam_number(const PamLine& line, std::size_t k, const char* keyword) {
  const std::size_t end = token_end(line, k);
  if (k == end) {
    throw Failure{"", place(position_in(line, k)) + "expected a number after " + keyword +
                          ", found " + found_in(line, k)};
  }
  std::int64_t value = 0;
  for (std::size_t d = k; d < end; ++d) {
    const char c = line.text[d];
    if (c < '0' || c > '9') {
      throw Failure{"", place(position_in(line, d)) + "expected a digit of the number after " +
                            keyword + ", found " + found_in(line, d)};
    }
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) {
      throw Failure{"", place(position_in(line, k)) + "the value of " + keyword +
                            " does not fit a signed 32-bit integer"};
    }
  }
  expect_line_end(line, end, std::string(keyword) + " " + std::to_string(value));
  return static_cast<std::int32_t>(value);
}

// Takes one header line into `fields`; true for ENDHDR.
bool take_pam_line(const PamLine& line, PamFields& fields) {
  const std::size_t start = skip_blanks(line, 0);
  if (start == line.size) return false;  // a blank line means nothing
  if (line.text[0] == '#') return false;
  const std::size_t end = token_end(line, start);
  const std::string_view keyword(line.text + start, end - start);
  if (keyword == "ENDHDR") {
    expect_line_end(line, end, "ENDHDR");
    return true;
  }
  if (keyword == "TUPLTYPE") {
    // The rest of the line, without the blanks around it; a second line adds a blank and its own.
    const std::size_t from = skip_blanks(line, end);
    std::size_t to = line.size;
    while (to > from && is_blank(line.text[to - 1])) --to;
    if (from == to) {
      throw Failure{"", place(position_in(line, from)) +
                            "expected a tuple type after TUPLTYPE, found the end of the line"};
    }
    if (!fields.tuple_seen) fields.tuple_at = position_in(line, from);
    if (fields.tuple_seen && fields.tuple_size < kLongestPamLine) {
      fields.tuple_type[fields.tuple_size++] = ' ';
    }
    const std::size_t room = kLongestPamLine - fields.tuple_size;
    const std::size_t n = std::min(room, to - from);
    std::memcpy(fields.tuple_type + fields.tuple_size, line.text + from, n);
    fields.tuple_size += n;
    fields.tuple_seen = true;
    return false;
  }
  for (std::size_t k = 0; k < std::size(kPamNumbers); ++k) {
    if (keyword != kPamNumbers[k]) continue;
    if (fields.seen[k]) {
      throw Failure{"", place(position_in(line, start)) + "a second " + kPamNumbers[k] +
                            " line in the PAM header"};
    }
    const std::size_t value_from = skip_blanks(line, end);
    fields.value_at[k] = position_in(line, value_from);
    fields.value[k] = pam_number(line, value_from, kPamNumbers[k]);
    fields.seen[k] = true;
    return false;
  }
  throw Failure{"", place(position_in(line, start)) + "an unknown PAM header line " +
                        quoted_value(keyword) +
                        "; the lines are WIDTH, HEIGHT, DEPTH, MAXVAL, TUPLTYPE and ENDHDR"};
}

void read_pam_header(ByteWindow& input, Header& header) {
  {
    const Position after = input.position();
    char byte;
    const bool got = input.bytes(&byte, 1) != 0;
    if (!got || byte != '\n') {
      throw Failure{"", place(after) + "expected a newline after the magic \"P7\", found " +
                            found_byte(got, byte)};
    }
  }
  PamFields fields;
  PamLine line;
  do {
    read_pam_line(input, line);
  } while (!take_pam_line(line, fields));
  const Position end_at = position_in(line, skip_blanks(line, 0));
  for (std::size_t k = 0; k < std::size(kPamNumbers); ++k) {
    if (!fields.seen[k]) {
      throw Failure{"", place(end_at) + "the PAM header has no " + kPamNumbers[k] + " line"};
    }
  }
  if (!fields.tuple_seen) {
    throw Failure{"", place(end_at) + "the PAM header has no TUPLTYPE line; these programs read " +
                          kTupleTypeList};
  }
  const std::string_view name(fields.tuple_type, fields.tuple_size);
  const TupleType* type = nullptr;
  for (const TupleType& known : kTupleTypes) {
    if (name == known.name) type = &known;
  }
  if (type == nullptr) {
    throw Failure{"", place(fields.tuple_at) + "the tuple type " + quoted_value(name) +
                          " is not one these programs read: " + kTupleTypeList};
  }
  header.width = fields.value[0];
  header.height = fields.value[1];
  header.depth = fields.value[2];
  header.maxval = fields.value[3];
  if (header.depth != type->depth) {
    throw Failure{"", place(fields.value_at[2]) + "the depth " + std::to_string(header.depth) +
                          " does not match the tuple type " + type->name + ", whose depth is " +
                          std::to_string(type->depth)};
  }
  check_binary_maxval(header, fields.value_at[3], "a PAM image");
  if (type->bitmap && header.maxval != 1) {
    throw Failure{"", place(fields.value_at[3]) + "the maximum sample value " +
                          std::to_string(header.maxval) + " of a " + type->name +
                          " image is not 1"};
  }
  check_pixel_count(header, fields.value_at[0]);
  header.raster = Raster::bytes;
  header.sample_bytes = header.maxval < 256 ? 1 : 2;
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
  if (has_magic(header, '7')) {
    read_pam_header(input.window(), header);
    return;
  }
  Position width_at;
  header.width = input.number(width_at);
  header.height = input.number();
  const bool bitmap = has_magic(header, '1') || has_magic(header, '4');
  if (bitmap) {
    // A bitmap's maximum is 1, a level of 0 (black) or 1 (white) for each pixel.
    header.maxval = 1;
    header.depth = 1;
    check_pixel_count(header, width_at);
    if (has_magic(header, '1')) {
      header.raster = Raster::text_bits;
      return;
    }
    if (header.pixels > 0 && header.width < 0) {
      throw Failure{"", place(width_at) + "the dimensions " + std::to_string(header.width) +
                            " and " + std::to_string(header.height) +
                            " of a raw bitmap are negative: it has no rows to read"};
    }
    header.raster = Raster::packed_bits;
    read_binary_header_end(input.window(), header, "the height");
    return;
  }
  Position maxval_at;
  header.maxval = input.number(maxval_at);
  const bool gray = has_magic(header, '2') || has_magic(header, '5');
  if (gray) header.depth = 1;
  check_pixel_count(header, width_at);
  if (has_magic(header, '6') || has_magic(header, '5')) {
    check_binary_maxval(header, maxval_at, "a raw image");
    header.raster = Raster::bytes;
    header.sample_bytes = header.maxval < 256 ? 1 : 2;
    read_binary_header_end(input.window(), header, "the maximum sample value");
  }
}

}  // namespace p3
