// The rules of reading an image of every netpbm form (P1 to P7, and any other magic as P3),
// written out plainly over the reference's numbers of the plain text: each rule where it applies,
// no window, no lookahead. Slow and obvious on purpose; the suite's reader is neither.
#include <optional>
#include <vector>

#include "gray_text.h"
#include "p3_input.h"
#include "plain_numbers.h"
#include "quoted_name.h"
#include "reading.h"

namespace p3::fuzz {
namespace {

using reference::found;
using reference::is_whitespace;
using reference::Token;

// What a number read after `count` others stands for.
std::string item(std::uint64_t count, std::int64_t pixels, bool gray) {
  if (count == 0) return "the width (first header number)";
  if (count == 1) return "the height (second header number)";
  if (count == 2) return "the maximum sample value";
  const std::uint64_t sample = count - 3;
  if (gray)
    return "the gray sample of pixel " + std::to_string(sample + 1) + " of " +
           std::to_string(pixels);
  const char* const channel = sample % 3 == 0 ? "red" : sample % 3 == 1 ? "green" : "blue";
  return std::string("the ") + channel + " sample of pixel " + std::to_string(sample / 3 + 1) +
         " of " + std::to_string(pixels);
}

// How a message names the number read after `count` others, whose value is `value`.
std::string named(std::uint64_t count, std::int32_t value, bool gray) {
  std::string name;
  if (count >= 3 && gray) {
    name = "the gray sample";
  } else if (count == 0) {
    name = "the width";
  } else if (count == 1) {
    name = "the height";
  } else if (count == 2) {
    name = "the maximum sample value";
  } else {
    const std::uint64_t sample = count - 3;
    name = std::string("the ") +
           (sample % 3 == 0   ? "red"
            : sample % 3 == 1 ? "green"
                              : "blue") +
           " sample";
  }
  return name + " " + std::to_string(value);
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text), numbers_(text, 2) {}

  Reading read() {
    reading_.detailed = true;
    reading_.magic = std::string(text_.substr(0, 2));
    reading_.magic.resize(2, '\0');
    if (text_.size() < 2) {
      refuse(text_.size(), "expected the magic number (two bytes), found the end of the file");
      return reading_;
    }
    const std::string& magic = reading_.magic;
    if (magic == "P7") return read_pam();
    if (!read_header_numbers(magic == "P1" || magic == "P4")) return reading_;
    if (magic == "P1") return read_plain_bits();
    if (magic == "P4") return read_packed_bits();
    if (magic == "P6" || magic == "P5") return read_raw(magic == "P6" ? 3 : 1);
    gray_ = magic == "P2";
    return read_plain_samples();
  }

 private:
  // The width, the height and, but for a bitmap, the maximum; false once refused.
  bool read_header_numbers(bool bitmap) {
    const auto width = number();
    if (!width) return false;
    reading_.width = *width;
    const auto height = number();
    if (!height) return false;
    reading_.height = *height;
    reading_.maxval = 1;
    if (!bitmap) {
      const auto maxval = number();
      if (!maxval) return false;
      reading_.maxval = *maxval;
    }
    pixels_ = std::int64_t{*width} * std::int64_t{*height};
    if (pixels_ > 2147483647 || pixels_ < -2147483648) {
      reading_.message = place(width_start_) + "the pixel count " + std::to_string(*width) +
                         " times " + std::to_string(*height) +
                         " does not fit a signed 32-bit integer";
      return false;
    }
    return true;
  }

  // The plain forms' samples: three a pixel, or one for gray.
  Reading read_plain_samples() {
    for (std::int64_t pixel = 0; pixel < pixels_; ++pixel) {
      std::int32_t samples[3];
      for (int k = 0; k < (gray_ ? 1 : 3); ++k) {
        const auto got = number();
        if (!got) return reading_;
        samples[k] = *got;
      }
      if (gray_) samples[1] = samples[2] = samples[0];
      add(samples);
    }
    return whole(numbers_.at());
  }

  void add(const std::int32_t (&samples)[3]) {
    reading_.red.push_back(samples[0]);
    reading_.green.push_back(samples[1]);
    reading_.blue.push_back(samples[2]);
  }

  // Read whole up to `consumed`, under the magic that the converters write: "P3" for every netpbm
  // form, the input's own for any other.
  Reading whole(std::size_t consumed) {
    const std::string& magic = reading_.magic;
    if (magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7') reading_.magic = "P3";
    reading_.read_whole = true;
    reading_.consumed = consumed;
    return reading_;
  }

  // P1: '0' (white, level 1) or '1' (black, level 0) a pixel, whitespace and comments between
  // them or not.
  Reading read_plain_bits() {
    std::size_t at = numbers_.at();
    for (std::int64_t pixel = 0; pixel < pixels_; ++pixel) {
      for (;;) {
        if (at < text_.size() && is_whitespace(text_[at])) {
          ++at;
        } else if (at < text_.size() && text_[at] == '#') {
          while (at < text_.size() && text_[at] != '\n' && text_[at] != '\r') ++at;
        } else {
          break;
        }
      }
      if (at >= text_.size() || (text_[at] != '0' && text_[at] != '1')) {
        reading_.message = place(at) + "expected the bit ('0' or '1') of pixel " +
                           std::to_string(pixel + 1) + " of " + std::to_string(pixels_) +
                           ", found " + found(text_, at);
        return reading_;
      }
      const std::int32_t level = text_[at] == '1' ? 0 : 1;
      add({level, level, level});
      ++at;
    }
    return whole(at);
  }

  // P4: rows of whole bytes, eight pixels a byte, the first the most significant bit.
  Reading read_packed_bits() {
    if (pixels_ > 0 && reading_.width < 0) {
      reading_.message = place(width_start_) + "the dimensions " + std::to_string(reading_.width) +
                         " and " + std::to_string(reading_.height) +
                         " of a raw bitmap are negative: it has no rows to read";
      return reading_;
    }
    std::size_t at = numbers_.at();
    if (at >= text_.size() || !is_whitespace(text_[at])) {
      reading_.message =
          place(at) + "expected one whitespace byte after the height, found " + found(text_, at);
      return reading_;
    }
    ++at;
    if (pixels_ <= 0) return whole(at);
    const std::uint64_t row_bytes = (static_cast<std::uint64_t>(reading_.width) + 7) / 8;
    const std::uint64_t bytes = row_bytes * static_cast<std::uint64_t>(reading_.height);
    const std::size_t start = at;
    for (std::int64_t pixel = 0; pixel < pixels_; ++pixel) {
      const auto row = static_cast<std::uint64_t>(pixel / reading_.width);
      const auto column = static_cast<std::uint64_t>(pixel % reading_.width);
      const std::uint64_t byte = start + row * row_bytes + column / 8;
      if (byte >= text_.size()) {
        reading_.message = "byte offset " + std::to_string(text_.size()) + ": expected " +
                           std::to_string(bytes) + " bytes of bits (" +
                           std::to_string(reading_.height) + " rows of " +
                           std::to_string(row_bytes) + "), found the end of the file after " +
                           std::to_string(text_.size() - start);
        return reading_;
      }
      const int bit = (static_cast<unsigned char>(text_[byte]) >> (7 - column % 8)) & 1;
      add({1 - bit, 1 - bit, 1 - bit});
      at = byte + 1;
    }
    return whole(at);
  }

  // PAM's header so far.
  struct Pam {
    std::int64_t values[4] = {0, 0, 0, 0};  // WIDTH, HEIGHT, DEPTH, MAXVAL
    std::size_t value_at[4] = {0, 0, 0, 0};
    bool seen[4] = {false, false, false, false};
    std::string tuple_type;
    bool tuple_seen = false;
    std::size_t tuple_at = 0;
    std::size_t end_at = 0;  // where ENDHDR stands
  };

  static std::size_t skip_blanks(std::string_view line, std::size_t k) {
    while (k < line.size() && is_whitespace(line[k])) ++k;
    return k;
  }

  // Refuses anything but blanks in `line` (at `line_at`) after `what`, from `from` on.
  bool only_blanks(std::string_view line, std::size_t line_at, std::size_t from,
                   const std::string& what) {
    from = skip_blanks(line, from);
    if (from == line.size()) return true;
    refuse_plainly(line_at + from, "expected the end of the line after " + what + ", found " +
                                       found(text_, line_at + from));
    return false;
  }

  // A TUPLTYPE line's value, from `from` on.
  bool pam_tuple_type(std::string_view line, std::size_t line_at, std::size_t from, Pam& pam) {
    from = skip_blanks(line, from);
    std::size_t to = line.size();
    while (to > from && is_whitespace(line[to - 1])) --to;
    if (from == to) {
      refuse_plainly(line_at + from,
                     "expected a tuple type after TUPLTYPE, found the end of the line");
      return false;
    }
    if (!pam.tuple_seen) pam.tuple_at = line_at + from;
    if (pam.tuple_seen) pam.tuple_type += ' ';
    pam.tuple_type += line.substr(from, to - from);
    // Held to the length of a header line, however many lines make it.
    if (pam.tuple_type.size() > 256) pam.tuple_type.resize(256);
    pam.tuple_seen = true;
    return true;
  }

  // The decimal number of line `which` (WIDTH, HEIGHT, DEPTH, MAXVAL), from `from` on.
  bool pam_number(std::string_view line, std::size_t line_at, std::size_t from, int which,
                  Pam& pam) {
    static const char* const kNumbers[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    const std::string name = kNumbers[which];
    std::size_t d = skip_blanks(line, from);
    pam.value_at[which] = line_at + d;
    if (d == line.size()) {
      refuse_plainly(line_at + d,
                     "expected a number after " + name + ", found the end of the line");
      return false;
    }
    std::int64_t value = 0;
    for (; d < line.size() && !is_whitespace(line[d]); ++d) {
      if (!reference::is_digit(line[d])) {
        refuse_plainly(line_at + d, "expected a digit of the number after " + name + ", found " +
                                        found(text_, line_at + d));
        return false;
      }
      value = value * 10 + (line[d] - '0');
      if (value > 2147483647) {
        refuse_plainly(pam.value_at[which],
                       "the value of " + name + " does not fit a signed 32-bit integer");
        return false;
      }
    }
    if (!only_blanks(line, line_at, d, name + " " + std::to_string(value))) return false;
    pam.values[which] = value;
    pam.seen[which] = true;
    return true;
  }

  // One header line at `line_at`; false once refused, and `end` set at ENDHDR.
  bool pam_line(std::string_view line, std::size_t line_at, Pam& pam, bool& end) {
    const std::size_t k = skip_blanks(line, 0);
    if (k == line.size() || line[0] == '#') return true;
    std::size_t e = k;
    while (e < line.size() && !is_whitespace(line[e])) ++e;
    const std::string_view keyword = line.substr(k, e - k);
    if (keyword == "ENDHDR") {
      pam.end_at = line_at + k;
      end = true;
      return only_blanks(line, line_at, e, "ENDHDR");
    }
    if (keyword == "TUPLTYPE") return pam_tuple_type(line, line_at, e, pam);
    const std::string_view numbers[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    for (int which = 0; which < 4; ++which) {
      if (keyword != numbers[which]) continue;
      if (pam.seen[which]) {
        refuse_plainly(line_at + k, "a second " + std::string(keyword) + " line in the PAM header");
        return false;
      }
      return pam_number(line, line_at, e, which, pam);
    }
    refuse_plainly(line_at + k, "an unknown PAM header line " + quoted_value(keyword) +
                                    "; the lines are WIDTH, HEIGHT, DEPTH, MAXVAL, TUPLTYPE and "
                                    "ENDHDR");
    return false;
  }

  // PAM: "P7", a newline, then header lines up to ENDHDR's, then the samples.
  Reading read_pam() {
    if (text_.size() < 3 || text_[2] != '\n') {
      return refuse_plainly(2,
                            "expected a newline after the magic \"P7\", found " + found(text_, 2));
    }
    Pam pam;
    std::size_t at = 3;
    for (bool end = false; !end;) {
      const std::size_t newline = text_.find('\n', at);
      const std::size_t length = (newline == std::string_view::npos ? text_.size() : newline) - at;
      if (length > 256) return refuse_plainly(at, "a PAM header line longer than 256 bytes");
      if (newline == std::string_view::npos) {
        return refuse_plainly(text_.size(),
                              "expected a PAM header line, found the end of the file before "
                              "ENDHDR");
      }
      const std::size_t line_at = at;
      at = newline + 1;
      if (!pam_line(text_.substr(line_at, length), line_at, pam, end)) return reading_;
    }
    return check_pam(pam, at);
  }

  // The depth of a tuple type read, 0 for any other.
  static int depth_of(const std::string& type) {
    if (type == "RGB") return 3;
    if (type == "RGB_ALPHA") return 4;
    if (type == "GRAYSCALE" || type == "BLACKANDWHITE") return 1;
    if (type == "GRAYSCALE_ALPHA" || type == "BLACKANDWHITE_ALPHA") return 2;
    return 0;
  }

  // The header's values against each other, then the samples from `at` on.
  Reading check_pam(const Pam& pam, std::size_t at) {
    static const char* const kNumbers[] = {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL"};
    for (int n = 0; n < 4; ++n) {
      if (!pam.seen[n]) {
        return refuse_plainly(pam.end_at,
                              std::string("the PAM header has no ") + kNumbers[n] + " line");
      }
    }
    const std::string types =
        "RGB, RGB_ALPHA, GRAYSCALE, GRAYSCALE_ALPHA, BLACKANDWHITE and BLACKANDWHITE_ALPHA";
    if (!pam.tuple_seen) {
      return refuse_plainly(pam.end_at,
                            "the PAM header has no TUPLTYPE line; these programs read " + types);
    }
    const std::string& type = pam.tuple_type;
    const int depth = depth_of(type);
    if (depth == 0) {
      return refuse_plainly(pam.tuple_at, "the tuple type " + quoted_value(type) +
                                              " is not one these programs read: " + types);
    }
    reading_.width = static_cast<std::int32_t>(pam.values[0]);
    reading_.height = static_cast<std::int32_t>(pam.values[1]);
    reading_.maxval = static_cast<std::int32_t>(pam.values[3]);
    if (pam.values[2] != depth) {
      return refuse_plainly(pam.value_at[2], "the depth " + std::to_string(pam.values[2]) +
                                                 " does not match the tuple type " + type +
                                                 ", whose depth is " + std::to_string(depth));
    }
    const std::string maxval = "the maximum sample value " + std::to_string(pam.values[3]);
    if (pam.values[3] < 1 || pam.values[3] > 65535) {
      return refuse_plainly(pam.value_at[3], maxval + " of a PAM image is not from 1 to 65535");
    }
    if (type.rfind("BLACKANDWHITE", 0) == 0 && pam.values[3] != 1) {
      return refuse_plainly(pam.value_at[3], maxval + " of a " + type + " image is not 1");
    }
    pixels_ = pam.values[0] * pam.values[1];
    if (pixels_ > 2147483647) {
      return refuse_plainly(pam.value_at[0], "the pixel count " + std::to_string(pam.values[0]) +
                                                 " times " + std::to_string(pam.values[1]) +
                                                 " does not fit a signed 32-bit integer");
    }
    return read_samples(at, depth);
  }

  // A refusal told in its message alone, with no line and column of its own.
  Reading refuse_plainly(std::size_t offset, const std::string& what) {
    reading_.message = place(offset) + what;
    return reading_;
  }

  // The raw form after the header's numbers: a maximum from 1 to 65535, exactly one whitespace
  // byte, then the samples.
  Reading read_raw(int depth) {
    const std::int32_t maxval = reading_.maxval;
    if (maxval < 1 || maxval > 65535) {
      reading_.message = place(maxval_start_) + "the maximum sample value " +
                         std::to_string(maxval) + " of a raw image is not from 1 to 65535";
      return reading_;
    }
    std::size_t at = numbers_.at();
    if (at >= text_.size() || !is_whitespace(text_[at])) {
      reading_.message = place(at) +
                         "expected one whitespace byte after the maximum sample value, found " +
                         found(text_, at);
      return reading_;
    }
    return read_samples(at + 1, depth);
  }

  // The binary samples from `at` on, `depth` a pixel, one byte each below 256 and two from 256
  // on, the first the high one: a colour pixel's first three, a gray pixel's first, the rest
  // alpha, left out. Their refusal is told in its message alone.
  Reading read_samples(std::size_t at, int depth) {
    const std::int32_t maxval = reading_.maxval;
    const std::size_t width = maxval < 256 ? 1 : 2;
    const std::uint64_t samples =
        pixels_ > 0 ? static_cast<std::uint64_t>(depth) * static_cast<std::uint64_t>(pixels_) : 0;
    const std::size_t left = text_.size() - at;
    if (left < samples * width) {
      reading_.message = "byte offset " + std::to_string(text_.size()) + ": expected " +
                         std::to_string(samples) + " samples of " +
                         (width == 1 ? "one byte" : "two bytes") +
                         " each, found the end of the file after " + std::to_string(left / width) +
                         (left % width != 0 ? " and one byte" : "");
      return reading_;
    }
    for (std::int64_t pixel = 0; pixel < pixels_; ++pixel) {
      std::int32_t tuple[4] = {0, 0, 0, 0};
      for (int k = 0; k < depth; ++k) {
        std::int32_t sample = static_cast<unsigned char>(text_[at++]);
        if (width == 2) sample = sample << 8 | static_cast<unsigned char>(text_[at++]);
        tuple[k] = sample;
      }
      if (depth < 3) {
        add({tuple[0], tuple[0], tuple[0]});
      } else {
        add({tuple[0], tuple[1], tuple[2]});
      }
    }
    return whole(at);
  }

  std::string expected() const {
    return "expected " + item(reading_.numbers_read, pixels_, gray_) + ", found ";
  }

  // The next number, or nothing once the reading is refused.
  std::optional<std::int32_t> number() {
    const Token token = numbers_.next();
    if (token.kind == Token::Kind::unexpected) {
      std::string what = expected() + token.found;
      if (token.glued) what += " right after " + named(reading_.numbers_read - 1, last_, gray_);
      refuse(token.offset, what);
      return std::nullopt;
    }
    if (token.kind == Token::Kind::too_large) {
      refuse(token.offset,
             item(reading_.numbers_read, pixels_, gray_) + " does not fit a signed 32-bit integer");
      return std::nullopt;
    }
    if (reading_.numbers_read == 0) width_start_ = token.offset;
    if (reading_.numbers_read == 2) maxval_start_ = token.offset;
    ++reading_.numbers_read;
    last_ = token.value;
    return last_;
  }

  // Refuses the input at byte `offset`, saying `what`.
  void refuse(std::size_t offset, const std::string& what) {
    reading_.message = place(offset, &reading_.line, &reading_.column) + what;
  }

  // "line L, column C: " for the byte at `offset`, its line and column also stored where asked.
  std::string place(std::size_t offset, std::uint64_t* line_out = nullptr,
                    std::uint64_t* column_out = nullptr) const {
    const reference::Place where = reference::place(text_, offset);
    if (line_out != nullptr) *line_out = where.line;
    if (column_out != nullptr) *column_out = where.column;
    return "line " + std::to_string(where.line) + ", column " + std::to_string(where.column) + ": ";
  }

  std::string_view text_;
  reference::PlainNumbers numbers_;
  std::size_t width_start_ = 0;   // where the width starts
  std::size_t maxval_start_ = 0;  // where the maximum starts
  std::int64_t pixels_ = 0;
  std::int32_t last_ = 0;  // the last number read
  bool gray_ = false;      // a plain gray image (P2): one sample a pixel
  Reading reading_;
};

}  // namespace

Reading reference_reading(std::string_view text) {
  return Reader(text).read();
}

Reading reference_file_reading(std::string_view text) {
  Reading reading = reference_reading(text);
  if (reading.read_whole) return reading;
  // A refused file that starts as one of another format does is told as that format, with the
  // recipe that converts it.
  struct Format {
    std::string_view start;
    const char* message;
  };
  using namespace std::string_view_literals;
  static const Format kFormats[] = {
      {"\x89PNG\r\n\x1a\n"sv, "a PNG image, not a netpbm one; convert it with pngtopnm FILE"},
      {"\xff\xd8\xff"sv, "a JPEG image, not a netpbm one; convert it with jpegtopnm FILE"},
      {"GIF87a"sv, "a GIF image, not a netpbm one; convert it with giftopnm FILE"},
      {"GIF89a"sv, "a GIF image, not a netpbm one; convert it with giftopnm FILE"},
      {"II*\0"sv, "a TIFF image, not a netpbm one; convert it with tifftopnm FILE"},
      {"MM\0*"sv, "a TIFF image, not a netpbm one; convert it with tifftopnm FILE"},
      {"BM"sv, "a BMP image, not a netpbm one; convert it with bmptopnm FILE"},
      {"<?xml"sv, "an SVG or XML document, not a netpbm image; convert it with convert FILE ppm:-"},
      {"<svg"sv, "an SVG or XML document, not a netpbm image; convert it with convert FILE ppm:-"},
      {"\xef\xbb\xbf<?xml"sv,
       "an SVG or XML document, not a netpbm image; convert it with convert FILE ppm:-"},
      {"\xef\xbb\xbf<svg"sv,
       "an SVG or XML document, not a netpbm image; convert it with convert FILE ppm:-"},
      {"%PDF-"sv, "a PDF document, not a netpbm image; convert it with convert FILE ppm:-"},
      {"\x1f\x8b"sv, "a gzip-compressed file, not a netpbm image; uncompress it with zcat FILE"},
      {"\x28\xb5\x2f\xfd"sv,
       "a zstd-compressed file, not a netpbm image; uncompress it with zstdcat FILE"},
  };
  for (const Format& format : kFormats) {
    if (text.substr(0, format.start.size()) == format.start) {
      reading.message = format.message;
      return reading;
    }
  }
  if (text.size() >= 12 && text.substr(0, 4) == "RIFF" && text.substr(8, 4) == "WEBP") {
    reading.message = "a WebP image, not a netpbm one; convert it with convert FILE ppm:-";
  }
  return reading;
}

std::string reference_gray(const Reading& image, bool gray_form) {
  const std::string magic = gray_form ? "P2" : image.magic.substr(0, image.magic.find('\0'));
  return reference::gray_text(magic, image.width, image.height, image.maxval, image.red,
                              image.green, image.blue, gray_form ? 1 : 3);
}

}  // namespace p3::fuzz
