#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace p3 {

// Where a byte stands in the input: its offset from 0, and its line and column from 1.
struct Position {
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
};

// What stopped the tokenizer. It knows bytes and numbers, not what a number means: the caller says
// what it expected from how many numbers were read before.
struct ReadError {
  enum class Kind {
    unexpected,  // no number starts here; `detail` describes what stands there instead
    too_large,   // the number does not fit a signed 32-bit integer
    io,          // the input could not be read; `detail` is the system's reason
  };
  Kind kind;
  Position at;
  std::string detail;
};

// Splits P3 text into decimal numbers. A number is any run of the six whitespace characters
// (possibly empty), an optional sign and one or more decimal digits; it ends at the first byte that
// is not a digit, which stays unread. The input comes through a fixed window that the caller owns
// (one byte of it is kept for a sentinel that ends every scan), refilled as it is consumed, so a
// file of any size takes no more memory than the window.
class Tokenizer {
 public:
  // Reads from an open file descriptor, which stays the caller's to close.
  Tokenizer(int fd, std::span<char> window);
  // Reads from text in memory, handed through the window as a file would be.
  Tokenizer(std::string_view text, std::span<char> window);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Takes the next `n` bytes verbatim, whatever they are; returns how many there were.
  std::size_t bytes(char* out, std::size_t n);

  // The next number. Throws ReadError.
  std::int32_t number() {
    const unsigned char* p = pos_;
    while (is_space(*p)) ++p;
    pos_ = p;
    // The common case: up to nine digits, ended inside the window. Everything else (a sign, a
    // longer number, a number cut by the window's edge, an error) takes the careful path.
    unsigned digit = static_cast<unsigned>(*p) - '0';
    if (digit < 10) {
      std::uint32_t value = digit;
      const unsigned char* q = p + 1;
      while ((digit = static_cast<unsigned>(*q) - '0') < 10 && q - p < 9) {
        value = value * 10 + digit;
        ++q;
      }
      if (digit >= 10 && q != end_) {
        pos_ = q;
        ++numbers_;
        return static_cast<std::int32_t>(value);
      }
    }
    return number_carefully();
  }

  // How many numbers have been read so far.
  std::uint64_t numbers_read() const { return numbers_; }
  // How many bytes have been consumed so far.
  std::uint64_t offset() const { return window_offset_ + static_cast<std::uint64_t>(pos_ - buf_); }
  // The input's whole size, where it is known in advance (a regular file, text in memory).
  std::optional<std::uint64_t> size() const { return size_; }

  static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

 private:
  std::int32_t number_carefully();
  bool refill();
  Position position_of(const unsigned char* at) const;
  [[noreturn]] void fail(ReadError::Kind kind, const unsigned char* at, std::string detail) const;

  int fd_ = -1;
  std::string_view text_;  // the part of in-memory input not yet in the window
  unsigned char* buf_;
  std::size_t capacity_;  // window bytes, without the sentinel
  const unsigned char* pos_;
  const unsigned char* end_;
  bool at_end_ = false;
  std::uint64_t numbers_ = 0;
  std::optional<std::uint64_t> size_;
  // Where the window stands in the input, for positions in error reports.
  std::uint64_t window_offset_ = 0;
  std::uint64_t lines_before_ = 0;  // newlines before the window
  std::uint64_t line_start_ = 0;    // offset of the first byte after the last of those newlines
};

// How a byte reads in a message: 'x', or its code for a byte that does not print.
std::string describe_byte(unsigned char c);

}  // namespace p3
