#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace p3::reference {

// The rules of the plain text's numbers, written out plainly: one byte at a time, each rule where
// it applies, no window, no lookahead. Slow and obvious on purpose; the suite's tokenizer is
// neither.

bool is_whitespace(char c);  // blank, tab, newline, vertical tab, form feed, carriage return
bool is_digit(char c);

// How a message names the byte at `at`, or the end of the file there.
std::string found(std::string_view text, std::size_t at);

// Where byte `offset` stands: its line and column, both from 1. A line ends at a newline, a
// carriage return, or the pair of both.
struct Place {
  std::uint64_t line;
  std::uint64_t column;
};
Place place(std::string_view text, std::size_t offset);

// What the next number of the text is, or why there is none.
struct Token {
  enum class Kind {
    number,      // `value`, which starts at `offset`
    unexpected,  // `offset` holds no number: `found` names what stands there
    too_large,   // the number at `offset` does not fit a signed 32-bit integer
  };
  Kind kind = Kind::number;
  std::int32_t value = 0;
  std::size_t offset = 0;
  std::string found;
  // For `unexpected`: the byte right after a digit of the number read before it, which it is
  // glued to.
  bool glued = false;
};

// The numbers of `text` from byte `at` on. Whitespace parts them; a comment runs from '#' up to,
// not including, the next newline or carriage return, or to the end of the file. A number is an
// optional sign and decimal digits.
class PlainNumbers {
 public:
  explicit PlainNumbers(std::string_view text, std::size_t at = 0) : text_(text), at_(at) {}

  // The next number, or the reason there is none (after which reading stops).
  Token next();
  // The byte after the last number read.
  std::size_t at() const { return at_; }

 private:
  void skip_separators();

  std::string_view text_;
  std::size_t at_;
  bool read_one_ = false;  // whether a number was read
};

}  // namespace p3::reference
