// The rules of reading a P3 or P6 image, written out plainly over the reference's numbers of the
// plain text: each rule where it applies, no window, no lookahead. Slow and obvious on purpose;
// the suite's reader is neither.
#include <optional>
#include <vector>

#include "gray_text.h"
#include "p3_input.h"
#include "plain_numbers.h"
#include "reading.h"

namespace p3::fuzz {
namespace {

using reference::found;
using reference::is_whitespace;
using reference::Token;

// What a number read after `count` others stands for.
std::string item(std::uint64_t count, std::int64_t pixels) {
  if (count == 0) return "the width (first header number)";
  if (count == 1) return "the height (second header number)";
  if (count == 2) return "the maximum sample value";
  const std::uint64_t sample = count - 3;
  const char* const channel = sample % 3 == 0 ? "red" : sample % 3 == 1 ? "green" : "blue";
  return std::string("the ") + channel + " sample of pixel " + std::to_string(sample / 3 + 1) +
         " of " + std::to_string(pixels);
}

// How a message names the number read after `count` others, whose value is `value`.
std::string named(std::uint64_t count, std::int32_t value) {
  std::string name;
  if (count == 0) {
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
    const auto width = number();
    if (!width) return reading_;
    reading_.width = *width;
    const auto height = number();
    if (!height) return reading_;
    reading_.height = *height;
    const auto maxval = number();
    if (!maxval) return reading_;
    reading_.maxval = *maxval;
    const bool raw = reading_.magic == "P6";
    pixels_ = std::int64_t{*width} * std::int64_t{*height};
    if (pixels_ > 2147483647 || pixels_ < -2147483648) {
      // Told where the width starts.
      reading_.message = place(width_start_) + "the pixel count " +
                         std::to_string(*width) + " times " + std::to_string(*height) +
                         " does not fit a signed 32-bit integer";
      return reading_;
    }
    if (raw) return read_raw();
    for (std::int64_t pixel = 0; pixel < pixels_; ++pixel) {
      const auto red = number();
      if (!red) return reading_;
      const auto green = number();
      if (!green) return reading_;
      const auto blue = number();
      if (!blue) return reading_;
      reading_.red.push_back(*red);
      reading_.green.push_back(*green);
      reading_.blue.push_back(*blue);
    }
    reading_.read_whole = true;
    reading_.consumed = numbers_.at();
    return reading_;
  }

 private:
  // The raw form after the header's numbers: a maximum from 1 to 65535, exactly one whitespace
  // byte, then the samples, one byte each below 256 and two from 256 on, the first the high one.
  // Its refusals are told in their message alone, with no line and column of their own.
  Reading read_raw() {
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
    ++at;
    const std::size_t width = maxval < 256 ? 1 : 2;
    const std::uint64_t samples = pixels_ > 0 ? 3 * static_cast<std::uint64_t>(pixels_) : 0;
    const std::size_t left = text_.size() - at;
    if (left < samples * width) {
      reading_.message = "byte offset " + std::to_string(text_.size()) + ": expected " +
                         std::to_string(samples) + " samples of " +
                         (width == 1 ? "one byte" : "two bytes") +
                         " each, found the end of the file after " + std::to_string(left / width) +
                         (left % width != 0 ? " and one byte" : "");
      return reading_;
    }
    for (std::uint64_t k = 0; k < samples; ++k) {
      std::int32_t sample = static_cast<unsigned char>(text_[at++]);
      if (width == 2) sample = sample << 8 | static_cast<unsigned char>(text_[at++]);
      std::vector<std::int32_t>& channel = k % 3 == 0   ? reading_.red
                                           : k % 3 == 1 ? reading_.green
                                                        : reading_.blue;
      channel.push_back(sample);
    }
    // The converters write the gray levels of a raw image as the plain form, under its magic.
    reading_.magic = "P3";
    reading_.read_whole = true;
    reading_.consumed = at;
    return reading_;
  }

  std::string expected() const {
    return "expected " + item(reading_.numbers_read, pixels_) + ", found ";
  }

  // The next number, or nothing once the reading is refused.
  std::optional<std::int32_t> number() {
    const Token token = numbers_.next();
    if (token.kind == Token::Kind::unexpected) {
      std::string what = expected() + token.found;
      if (token.glued) what += " right after " + named(reading_.numbers_read - 1, last_);
      refuse(token.offset, what);
      return std::nullopt;
    }
    if (token.kind == Token::Kind::too_large) {
      refuse(token.offset,
             item(reading_.numbers_read, pixels_) + " does not fit a signed 32-bit integer");
      return std::nullopt;
    }
    if (reading_.numbers_read == 0) width_start_ = token.offset;
    if (reading_.numbers_read == 2) maxval_start_ = token.offset;
    ++reading_.numbers_read;
    last_ = token.value;
    return last_;
  }

  // Refuses the input at byte `offset`, saying `what` and, for a magic of another Netpbm form, why.
  void refuse(std::size_t offset, const std::string& what) {
    reading_.message = place(offset, &reading_.line, &reading_.column) + what;
    const std::string& magic = reading_.magic;
    if (magic[0] == 'P' && std::string_view("12457").find(magic[1]) != std::string_view::npos) {
      // Which magics get a hint is decided here; its wording is the suite's own table.
      reading_.message += " (" + magic_hint(magic.c_str()) + ")";
    }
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
  Reading reading_;
};

}  // namespace

Reading reference_reading(std::string_view text) {
  return Reader(text).read();
}

std::string reference_gray(const Reading& image, bool gray_form) {
  const std::string magic = gray_form ? "P2" : image.magic.substr(0, image.magic.find('\0'));
  return reference::gray_text(magic, image.width, image.height, image.maxval, image.red,
                              image.green, image.blue, gray_form ? 1 : 3);
}

}  // namespace p3::fuzz
