#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kernels/kernel.h"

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
  // For an unexpected byte that stands right after the last digit of the number before, with
  // nothing to part them (the 'a' of "12a"): that number's value, so that a message can name it.
  // A sign may follow a number directly, so a sign without digits never has one.
  std::optional<std::int32_t> after = {};
};

// Splits P3 text into decimal numbers. A number is any run of the six whitespace characters and
// comments (possibly empty), an optional sign and one or more decimal digits; it ends at the first
// byte that is not a digit, which stays unread. A comment is a '#' and everything after it up to
// the next newline or carriage return; it stands wherever whitespace may, and a '#' right after a
// number ends that number. The input comes through a fixed window that the caller owns, refilled
// as it is consumed, so a file of any size takes no more memory than the window.
//
// The easy case, numbers parted by whitespace, goes through a kernel (kernel.h): it finds the ends
// of the numbers in a stretch of the window and converts them in batches. Anything else (a
// comment, an error, a number of more than ten digits, a number cut by the window's edge) it hands
// back to the one careful path here, which reads a number byte by byte and knows the rules.
class Tokenizer {
 public:
  // Bytes of the window that hold no input: room to align the text for the kernels, a sentinel
  // that ends every scan, and room for reading whole blocks around it.
  static constexpr std::size_t kPadding = kernel::kBefore + kernel::kBlock + kernel::kAfter;

  // Reads from an open file descriptor, which stays the caller's to close, through the kernel
  // given or the one that P3GRAY_KERNEL chooses (which throws a Failure when it cannot be had).
  // The window may hold any bytes, those of an earlier input too: the tokenizer writes every byte
  // that it reads before its input fills them (the blanks before the text, the sentinel).
  Tokenizer(int fd, std::span<char> window, const kernel::Kernel& kernel = kernel::chosen());
  // Reads from text in memory, handed through the window as a file would be.
  Tokenizer(std::string_view text, std::span<char> window,
            const kernel::Kernel& kernel = kernel::chosen());
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Takes the next `n` bytes verbatim, whatever they are; returns how many there were.
  std::size_t bytes(char* out, std::size_t n);

  // The next number. Throws ReadError.
  std::int32_t number() {
    std::int32_t value;
    std::int32_t* const out[3] = {&value, &value, &value};
    take(out, 1);
    return value;
  }

  // The next number, read by the careful path, and where it starts: its sign or first digit.
  // Throws ReadError.
  std::int32_t number(Position& start);

  // Reads `count` triples of numbers, the three of each into `first`, `second` and `third` at the
  // triple's index. Throws ReadError; what was read before the error is stored.
  void triples(std::int32_t* first, std::int32_t* second, std::int32_t* third, std::int32_t count) {
    std::int32_t* const out[3] = {first, second, third};
    take(out, 3 * static_cast<std::uint64_t>(count > 0 ? count : 0));
  }

  // How many numbers have been read so far.
  std::uint64_t numbers_read() const { return numbers_; }
  // Where the first byte not consumed stands.
  Position position() const { return position_of(pos_); }
  // How many bytes have been consumed so far.
  std::uint64_t offset() const { return window_offset_ + static_cast<std::uint64_t>(pos_ - buf_); }
  // The input's whole size, where it is known in advance (a regular file, text in memory).
  std::optional<std::uint64_t> size() const { return size_; }

  // For a reader of another form over the same input: the bytes of the window not yet consumed,
  // refilled from the input when none are left, empty at its end. Throws ReadError when the input
  // cannot be read. The bytes are not counted as lines: nothing after them is told by line.
  std::span<const unsigned char> window_bytes();
  // Consumes the first `n` bytes that `window_bytes` gave.
  void consume(std::size_t n) { pos_ += n; }
  // The kernel this tokenizer reads through.
  const kernel::Kernel& kernel() const { return kernel_; }

  static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

 private:
  Tokenizer(std::span<char> window, const kernel::Kernel& kernel);

  // Reads `count` numbers, number k of them into `out[k % 3][k / 3]`.
  void take(std::int32_t* const out[3], std::uint64_t count);
  bool find();
  void drop_found() { next_end_ = found_ = 0; }
  std::int32_t number_carefully();
  void skip_separators();
  void skip_comment();
  bool refill();
  Position position_of(const unsigned char* at) const;
  // Where the byte at `offset` stands, which is on the line of the first byte not consumed.
  Position position_back_to(std::uint64_t offset) const;
  [[noreturn]] void fail(ReadError::Kind kind, const unsigned char* at, std::string detail) const;
  // Refuses the sign at `offset`, which no digit follows (the first byte not consumed).
  [[noreturn]] void fail_sign(unsigned char sign, std::uint64_t offset) const;
  // Refuses the first byte not consumed where a number should start; `glued` when it stands
  // right after the last digit of the number before.
  [[noreturn]] void fail_unexpected(bool glued) const;

  const kernel::Kernel& kernel_;
  int fd_ = -1;
  std::string_view text_;     // the part of in-memory input not yet in the window
  unsigned char* buf_;        // the window's first byte of input, on a block boundary
  std::size_t capacity_;      // window bytes for input, without the padding
  const unsigned char* pos_;  // the first byte not consumed
  const unsigned char* end_;  // the sentinel after the input in the window
  bool at_end_ = false;
  std::uint64_t numbers_ = 0;     // numbers read
  std::int32_t last_ = 0;         // the value of the last of them
  std::uint64_t last_start_ = 0;  // where the last that the careful path read starts
  std::optional<std::uint64_t> size_;

  // The numbers the kernel found and the tokenizer has yet to take: the offsets of their last
  // digits from `base_`, `next_end_` the first not taken.
  const unsigned char* base_ = nullptr;
  std::size_t next_end_ = 0;
  std::size_t found_ = 0;
  bool signs_ = false;  // whether a sign may start one of them
  std::uint16_t ends_[kernel::kEndsRoom];

  // Where the window stands in the input, for positions in error reports.
  std::uint64_t window_offset_ = 0;
  std::uint64_t lines_before_ = 0;  // newlines before the window
  std::uint64_t line_start_ = 0;    // offset of the first byte after the last of those newlines
  // The newlines of the window are counted as the kernel classifies it, not again at each refill:
  // `window_lines_` of them before `counted_`.
  const unsigned char* counted_;
  std::uint64_t window_lines_ = 0;
};

// How a byte reads in a message: the six whitespace bytes in words ("a blank", "a vertical tab"),
// 'x' for one that prints, and its code for any other.
std::string describe_byte(unsigned char c);

}  // namespace p3
