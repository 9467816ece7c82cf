#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "byte_window.h"
#include "kernel_choice.h"
#include "kernels/kernel.h"

namespace p3 {

// Splits P3 text into decimal numbers. A number is any run of the six whitespace characters and
// comments (possibly empty), an optional sign and one or more decimal digits; it ends at the first
// byte that is not a digit, which stays unread. A comment is a '#' and everything after it up to
// the next newline or carriage return; it stands wherever whitespace may, and a '#' right after a
// number ends that number. The input comes through a ByteWindow over a buffer that the caller
// owns, refilled as it is consumed, so a file of any size takes no more memory than the window.
//
// The easy case, numbers parted by whitespace, goes through a kernel (kernel.h): it finds the ends
// of the numbers in a stretch of the window and converts them in batches. Anything else (a
// comment, an error, a number of more than ten digits, a number cut by the window's edge) it hands
// back to the one careful path here, which reads a number byte by byte and knows the rules.
class Tokenizer {
 public:
  // Bytes of the window that hold no input (ByteWindow::kPadding).
  static constexpr std::size_t kPadding = ByteWindow::kPadding;

  // Reads from an open file descriptor, which stays the caller's to close, through the kernel
  // given or the one that P3GRAY_KERNEL chooses (which throws a Failure when it cannot be had).
  // The window may hold any bytes, those of an earlier input too (see ByteWindow).
  Tokenizer(int fd, std::span<char> window, const kernel::Kernel& kernel = kernel::chosen());
  // Reads from text in memory, handed through the window as a file would be.
  Tokenizer(std::string_view text, std::span<char> window,
            const kernel::Kernel& kernel = kernel::chosen());
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // Takes the next `n` bytes verbatim, whatever they are; returns how many there were.
  std::size_t bytes(char* out, std::size_t n) {
    drop_found();
    return window_.bytes(out, n);
  }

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
  Position position() const { return window_.position(); }
  // How many bytes have been consumed so far.
  std::uint64_t offset() const { return window_.offset(); }
  // The input's whole size, where it is known in advance (a regular file, text in memory).
  std::optional<std::uint64_t> size() const { return window_.size(); }

  // The window itself, for a reader of another form over the same input, which takes the bytes
  // from where the tokenizer stopped: the numbers found and not yet taken are dropped.
  ByteWindow& window() {
    drop_found();
    return window_;
  }
  // The kernel this tokenizer reads through.
  const kernel::Kernel& kernel() const { return kernel_; }

  static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

 private:
  // Reads `count` numbers, number k of them into `out[k % 3][k / 3]`.
  void take(std::int32_t* const out[3], std::uint64_t count);
  bool find();
  void drop_found() { next_end_ = found_ = 0; }
  // The window refilled, the numbers found in it dropped.
  bool refill() {
    drop_found();
    return window_.refill();
  }
  std::int32_t number_carefully();
  void skip_separators();
  void skip_comment();
  // Refuses the sign at `offset`, which no digit follows (the first byte not consumed).
  [[noreturn]] void fail_sign(unsigned char sign, std::uint64_t offset) const;
  // Refuses the first byte not consumed where a number should start; `glued` when it stands
  // right after the last digit of the number before.
  [[noreturn]] void fail_unexpected(bool glued) const;

  const kernel::Kernel& kernel_;
  ByteWindow window_;
  std::uint64_t numbers_ = 0;     // numbers read
  std::int32_t last_ = 0;         // the value of the last of them
  std::uint64_t last_start_ = 0;  // where the last that the careful path read starts

  // The numbers the kernel found and the tokenizer has yet to take: the offsets of their last
  // digits from `base_`, `next_end_` the first not taken.
  const unsigned char* base_ = nullptr;
  std::size_t next_end_ = 0;
  std::size_t found_ = 0;
  bool signs_ = false;  // whether a sign may start one of them
  std::uint16_t ends_[kernel::kEndsRoom];
};

// How a byte reads in a message: the six whitespace bytes in words ("a blank", "a vertical tab"),
// 'x' for one that prints, and its code for any other.
std::string describe_byte(unsigned char c);

}  // namespace p3
