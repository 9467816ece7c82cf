#pragma once

#include <algorithm>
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

// What stopped a reader of the input. The window knows bytes, the tokenizer bytes and numbers, not
// what a number means: the caller says what it expected from how many numbers were read before.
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

// The input's bytes, from an open file descriptor or from text in memory, through a fixed window
// that the caller owns, refilled as it is consumed, so that an input of any size takes no more
// memory than the window. The window lays its input out as the kernels read it (kernel.h): the
// text on a block boundary with readable bytes before it, then a sentinel that is neither digit
// nor whitespace, then readable padding. It keeps where its bytes stand in the input (offset, line
// and column) for the messages of those who read it: the tokenizer, which reads numbers in place,
// and the raw reader, which takes bytes verbatim.
class ByteWindow {
 public:
  // Bytes of the window that hold no input: room to align the text for the kernels, a sentinel
  // that ends every scan, and room for reading whole blocks around it.
  static constexpr std::size_t kPadding = kernel::kBefore + kernel::kBlock + kernel::kAfter;
  // No number starts with it, so a scan that reaches the end of the window stops there.
  static constexpr unsigned char kSentinel = 0;

  // Reads from an open file descriptor, which stays the caller's to close. The window may hold
  // any bytes, those of an earlier input too: every byte that is read before the input fills it
  // (the blanks before the text, the sentinel) is written first.
  ByteWindow(int fd, std::span<char> window);
  // Reads from text in memory, handed through the window as a file would be.
  ByteWindow(std::string_view text, std::span<char> window);
  ByteWindow(const ByteWindow&) = delete;
  ByteWindow& operator=(const ByteWindow&) = delete;

  // Takes the next `n` bytes verbatim, whatever they are; returns how many there were.
  std::size_t bytes(char* out, std::size_t n);

  // The bytes of the window not yet consumed, refilled from the input when none are left, empty at
  // its end. Throws ReadError when the input cannot be read. The bytes are not counted as lines:
  // nothing after them is told by line.
  std::span<const unsigned char> rest();
  // The input's first `n` bytes, or all it has if fewer, without consuming them: the window is
  // filled as far as that takes, before anything is consumed (and at most `n` of the bytes not
  // consumed afterwards). Throws ReadError when the input cannot be read.
  std::span<const unsigned char> lead(std::size_t n);
  // Consumes the first `n` bytes that `rest` gave.
  void consume(std::size_t n) { pos_ += n; }

  // The first byte not consumed, and the sentinel after the input in the window.
  const unsigned char* cursor() const { return pos_; }
  const unsigned char* end() const { return end_; }
  // Consumes the bytes up to `at`, in the window from the cursor to the end.
  void advance_to(const unsigned char* at) { pos_ = at; }
  // Fills the window with the next bytes of the input, the bytes not consumed being dropped; false
  // at the end of the input, when the window is empty. Throws ReadError when it cannot be read.
  bool refill();

  // Counts the line ends of the window before `at` that are not counted yet.
  void count_lines_to(const unsigned char* at) {
    if (counted_ < at) {
      window_lines_ += line_ends(counted_, at);
      counted_ = at;
    }
  }
  // Takes the count of a reader that counted the `newlines` from `from` up to `limit`, those it
  // counted again before the bytes already counted left out. A reader counts newlines alone, so
  // in a window that holds a carriage return the window counts its line ends itself.
  void take_line_count(const unsigned char* from, const unsigned char* limit,
                       std::uint64_t newlines) {
    if (returns_) {
      count_lines_to(limit);
      return;
    }
    window_lines_ +=
        newlines - static_cast<std::uint64_t>(std::count(from, std::min(counted_, limit), '\n'));
    counted_ = std::max(counted_, limit);
  }

  // Where the first byte not consumed stands.
  Position position() const { return position_of(pos_); }
  // Where the byte at `at`, in the window, stands.
  Position position_of(const unsigned char* at) const;
  // Where the byte at `offset` stands, which is on the line of the first byte not consumed.
  Position position_back_to(std::uint64_t offset) const;
  // How many bytes have been consumed so far.
  std::uint64_t offset() const { return window_offset_ + static_cast<std::uint64_t>(pos_ - buf_); }
  // The input's whole size, where it is known in advance (a regular file, text in memory).
  std::optional<std::uint64_t> size() const { return size_; }

 private:
  explicit ByteWindow(std::span<char> window);
  // Reads up to `room` bytes of the input to `to`; 0 at its end. Throws ReadError.
  std::size_t read_into(unsigned char* to, std::size_t room);
  // The line ends from `from` to `to`, in the window: each newline, and each carriage return,
  // which ends a line by itself too; a newline right after a carriage return ends the same line.
  std::uint64_t line_ends(const unsigned char* from, const unsigned char* to) const {
    if (!returns_) return static_cast<std::uint64_t>(std::count(from, to, '\n'));
    return line_ends_with_returns(from, to);
  }
  // The same, counted byte by byte, for a window that holds a carriage return.
  static std::uint64_t line_ends_with_returns(const unsigned char* from, const unsigned char* to);

  int fd_ = -1;
  std::string_view text_;     // the part of in-memory input not yet in the window
  unsigned char* buf_;        // the window's first byte of input, on a block boundary
  std::size_t capacity_;      // window bytes for input, without the padding
  const unsigned char* pos_;  // the first byte not consumed
  const unsigned char* end_;  // the sentinel after the input in the window
  bool at_end_ = false;
  std::optional<std::uint64_t> size_;

  // Where the window stands in the input, for positions in error reports. A line ends at a
  // newline, a carriage return, or the pair of both.
  std::uint64_t window_offset_ = 0;
  std::uint64_t lines_before_ = 0;  // line ends before the window
  std::uint64_t line_start_ = 0;    // offset of the first byte after the last of them
  // The line ends of the window are counted as its reader classifies it, not again at each
  // refill: `window_lines_` of them before `counted_`.
  const unsigned char* counted_;
  std::uint64_t window_lines_ = 0;
  // Whether a carriage return stands in the window or right before it (the byte before the
  // window's first, kept there for the count): only then are line ends counted byte by byte.
  bool returns_ = false;
};

}  // namespace p3
