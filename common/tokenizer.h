#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Splits P3 text into decimal numbers. A number is any run of the six whitespace characters and
// comments (possibly empty), an optional sign and one or more decimal digits; it ends at the first
// byte that is not a digit, which stays unread. A comment is a '#' and everything after it up to
// the next newline or carriage return; it stands wherever whitespace may, and a '#' right after a
// number ends that number. The input comes through a fixed window that the caller owns
// (its last kPadding bytes are kept for a sentinel that ends every scan), refilled as it is
// consumed, so a file of any size takes no more memory than the window.
class Tokenizer {
 public:
  // Bytes of the window that hold no input: the sentinel, and room for reading eight bytes at once
  // anywhere before it.
  static constexpr std::size_t kPadding = 8;

  // Reads from an open file descriptor, which stays the caller's to close.
  Tokenizer(int fd, std::span<char> window);
  // Reads from text in memory, handed through the window as a file would be.
  Tokenizer(std::string_view text, std::span<char> window);
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Takes the next `n` bytes verbatim, whatever they are; returns how many there were.
  std::size_t bytes(char* out, std::size_t n);

  // The next number. Throws ReadError.
  std::int32_t number() { return next(pos_, block_, starts_); }

  // Reads `count` triples of numbers, the three of each into `first`, `second` and `third` at the
  // triple's index. Throws ReadError.
  void triples(std::int32_t* first, std::int32_t* second, std::int32_t* third, std::int32_t count) {
    // The cursor stays in registers for the loop.
    const unsigned char* pos = pos_;
    const unsigned char* block = block_;
    std::uint64_t starts = starts_;
    for (std::int32_t k = 0; k < count; ++k) {
      first[k] = next(pos, block, starts);
      second[k] = next(pos, block, starts);
      third[k] = next(pos, block, starts);
    }
    pos_ = pos;
    block_ = block;
    starts_ = starts;
  }

  // How many numbers have been read so far.
  std::uint64_t numbers_read() const {
    return numbers_ - static_cast<std::uint64_t>(std::popcount(starts_));
  }
  // Where the first byte not consumed stands.
  Position position() const { return position_of(pos_); }
  // How many bytes have been consumed so far.
  std::uint64_t offset() const { return window_offset_ + static_cast<std::uint64_t>(pos_ - buf_); }
  // The input's whole size, where it is known in advance (a regular file, text in memory).
  std::optional<std::uint64_t> size() const { return size_; }

  static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

 private:
  // The value of eight decimal digits, one per byte from the lowest byte (the first digit) up, each
  // byte 0 to 9.
  static std::uint32_t eight_digits(std::uint64_t v) {
    v = v * 10 + (v >> 8);
    v = ((v & 0x000000FF000000FFu) * 0x000F424000000064u +
         ((v >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u) >>
        32;
    return static_cast<std::uint32_t>(v);
  }

  // The value of the first `length` (1 to 7) digits of `digits`, as `digit_run` found them.
  static std::int32_t leading_digits(std::uint64_t digits, int length) {
    // Shifted up, the digits after the number fall out and zeros come in as leading digits.
    return static_cast<std::int32_t>(eight_digits(digits << (64 - 8 * length)));
  }

  // How many digits begin the eight bytes `chunk` (0x30 taken off each byte in `digits`), or 8
  // when all are digits. A carry can only spoil the bytes after the first that is not a digit, and
  // those are not looked at.
  static int digit_run(std::uint64_t digits) {
    const std::uint64_t others = ((digits + 0x7676767676767676u) | digits) & 0x8080808080808080u;
    return others == 0 ? 8 : std::countr_zero(others) / 8;
  }

  std::int32_t next(const unsigned char*& pos, const unsigned char*& block, std::uint64_t& starts) {
    if (starts == 0) return synced(pos, block, starts, &Tokenizer::next_block);
    const unsigned char* p = block + std::countr_zero(starts);
    starts &= starts - 1;
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    const std::uint64_t digits = chunk ^ 0x3030303030303030u;  // a digit byte becomes 0 to 9
    const int length = digit_run(digits);
    pos = p;
    if (length == 8) return synced(pos, block, starts, &Tokenizer::number_long);
    pos = p + length;
    return leading_digits(digits, length);
  }

  // Runs a slow path on the tokenizer's own cursor, with the caller's copy handed over and back.
  std::int32_t synced(const unsigned char*& pos, const unsigned char*& block, std::uint64_t& starts,
                      std::int32_t (Tokenizer::*slow)()) {
    pos_ = pos;
    block_ = block;
    starts_ = starts;
    const std::int32_t value = (this->*slow)();
    pos = pos_;
    block = block_;
    starts = starts_;
    return value;
  }

  std::int32_t next_block();
  std::int32_t number_long();
  std::int32_t number_single();
  std::int32_t number_carefully();
  void skip_comment();
  bool classify();
  void drop_classified();
  bool refill();
  Position position_of(const unsigned char* at) const;
  [[noreturn]] void fail(ReadError::Kind kind, const unsigned char* at, std::string detail) const;

  int fd_ = -1;
  std::string_view text_;  // the part of in-memory input not yet in the window
  unsigned char* buf_;
  std::size_t capacity_;  // window bytes for input, without the padding
  // Where reading stands. Numbers are found a block of 64 bytes at a time: `starts_` has a bit for
  // each byte from `block_` on where a number begins that is yet to be taken, and the numbers are
  // then converted independently of each other, which lets the processor overlap them. The three
  // are kept apart: side by side, the compiler may pack two of them into one vector register,
  // which ties each number to the one before.
  const unsigned char* pos_;  // the first byte not consumed
  const unsigned char* end_;
  const unsigned char* block_;
  bool at_end_ = false;
  std::uint64_t numbers_ = 0;  // numbers read, counting those classified but not yet taken
  std::uint64_t starts_ = 0;
  std::optional<std::uint64_t> size_;
  // Where the window stands in the input, for positions in error reports.
  std::uint64_t window_offset_ = 0;
  std::uint64_t lines_before_ = 0;  // newlines before the window
  std::uint64_t line_start_ = 0;    // offset of the first byte after the last of those newlines
};

// How a byte reads in a message: 'x', or its code for a byte that does not print.
std::string describe_byte(unsigned char c);

}  // namespace p3
