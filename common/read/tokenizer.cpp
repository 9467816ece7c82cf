#include "tokenizer.h"

#include <algorithm>
#include <cstdio>

namespace p3 {
namespace {

bool is_digit(unsigned char c) {
  return static_cast<unsigned>(c) - '0' < 10;
}

}  // namespace

Tokenizer::Tokenizer(int fd, std::span<char> window, const kernel::Kernel& kernel)
    : kernel_(kernel), window_(fd, window) {}

Tokenizer::Tokenizer(std::string_view text, std::span<char> window, const kernel::Kernel& kernel)
    : kernel_(kernel), window_(text, window) {}

std::int32_t Tokenizer::number(Position& start) {
  drop_found();
  const std::int32_t value = number_carefully();
  // No newline stands in a number, so its start is on the line of the byte after it.
  start = window_.position_back_to(last_start_);
  return value;
}

void Tokenizer::take(std::int32_t* const out[3], std::uint64_t count) {
  std::uint64_t done = 0;
  while (done < count) {
    // Number `done` goes to channel `done % 3` at `done / 3`; the kernel starts at its channel 0.
    const std::uint64_t phase = done % 3;
    const std::uint64_t at = done / 3;
    std::int32_t* here[3] = {out[phase] + at, out[(phase + 1) % 3] + at + (phase + 1) / 3,
                             out[(phase + 2) % 3] + at + (phase + 2) / 3};
    if (next_end_ < found_ || find()) {
      const std::size_t asked =
          static_cast<std::size_t>(std::min<std::uint64_t>(found_ - next_end_, count - done));
      const std::size_t converted =
          kernel_.convert_numbers(base_, ends_ + next_end_, asked, signs_, here);
      next_end_ += converted;
      numbers_ += converted;
      done += converted;
      if (converted > 0) {
        window_.advance_to(base_ + ends_[next_end_ - 1] + 1);
        last_ = here[(converted - 1) % 3][(converted - 1) / 3];
      }
      if (converted == asked) continue;
      // A number of more than ten digits, or one beyond 31 bits.
      drop_found();
      here[0] = here[converted % 3] + converted / 3;
    }
    // Nothing the kernel can take stands next.
    *here[0] = number_carefully();
    ++done;
  }
}

bool Tokenizer::find() {
  drop_found();
  const unsigned char* const from = window_.cursor();
  // A kernel starts at a byte that is not a digit, so that each number it finds starts after it.
  if (is_digit(*from)) return false;
  // The newlines up to where the careful path has read, and those the kernel counts again.
  window_.count_lines_to(from);
  const kernel::Found found = kernel_.find(from, window_.end(), ends_);
  window_.take_line_count(from, found.limit, found.newlines);
  base_ = found.base;
  found_ = found.count;
  signs_ = found.signs;
  return found_ > 0;
}

void Tokenizer::skip_comment() {
  // The comment runs to the next newline or carriage return, which stays for the whitespace loop;
  // it may hold any byte, the sentinel's too, and go on through any number of windows.
  for (;;) {
    const unsigned char* p = window_.cursor();
    const unsigned char* const end = window_.end();
    while (p != end && *p != '\n' && *p != '\r') ++p;
    window_.advance_to(p);
    if (p != end || !refill()) return;
  }
}

void Tokenizer::skip_separators() {
  // Whitespace and comments, in any mix and across windows, until something else or the end.
  for (;;) {
    const unsigned char* p = window_.cursor();
    while (is_space(*p)) ++p;
    window_.advance_to(p);
    if (*p == '#' && p != window_.end()) {
      skip_comment();
      continue;
    }
    if (p != window_.end() || !refill()) return;
  }
}

std::int32_t Tokenizer::number_carefully() {
  // The first byte not consumed stands right after the number before, if there was one; nothing
  // parts the two when no separator follows.
  const std::uint64_t after_last = offset();
  skip_separators();
  const std::uint64_t start = offset();
  last_start_ = start;
  const unsigned char sign = *window_.cursor();  // a sign, or what stands in place of one
  if (sign == '-' || sign == '+') {
    window_.consume(1);
    if (window_.cursor() == window_.end()) refill();
    if (!is_digit(*window_.cursor())) fail_sign(sign, start);
  } else if (!is_digit(sign)) {
    fail_unexpected(numbers_ > 0 && start == after_last);
  }
  // Leading zeros may be many; only the value has a limit, checked digit by digit.
  const std::uint64_t limit = sign == '-' ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (;;) {
    const unsigned char* p = window_.cursor();
    while (is_digit(*p)) {
      value = value * 10 + (*p - '0');
      if (value > limit) {
        // Reported where the number starts.
        window_.advance_to(p);
        throw ReadError{ReadError::Kind::too_large, window_.position_back_to(start), ""};
      }
      ++p;
    }
    window_.advance_to(p);
    if (p != window_.end() || !refill()) break;
  }
  ++numbers_;
  last_ = static_cast<std::int32_t>(sign == '-' ? -static_cast<std::int64_t>(value)
                                                : static_cast<std::int64_t>(value));
  return last_;
}

void Tokenizer::fail_sign(unsigned char sign, std::uint64_t offset) const {
  // Reported at the sign itself, which may have stood in the window before.
  const unsigned char* const at = window_.cursor();
  throw ReadError{
      ReadError::Kind::unexpected, window_.position_back_to(offset),
      std::string("a sign without digits ('") + static_cast<char>(sign) + "' " +
          (at == window_.end() ? "at the end of the file" : "followed by " + describe_byte(*at)) +
          ")"};
}

void Tokenizer::fail_unexpected(bool glued) const {
  const unsigned char* const at = window_.cursor();
  if (at == window_.end()) {
    throw ReadError{ReadError::Kind::unexpected, window_.position(), "the end of the file"};
  }
  // A byte that cannot part a number from the next: the number it follows is named with it.
  std::optional<std::int32_t> after;
  if (glued) after = last_;
  throw ReadError{ReadError::Kind::unexpected, window_.position(), describe_byte(*at), after};
}

std::string describe_byte(unsigned char c) {
  switch (c) {
    case ' ':
      return "a blank";
    case '\t':
      return "a tab";
    case '\n':
      return "a newline";
    case '\r':
      return "a carriage return";
    case '\v':
      return "a vertical tab";
    case '\f':
      return "a form feed";
    default:
      break;
  }
  char text[16];
  if (c > ' ' && c < 0x7f) {
    std::snprintf(text, sizeof text, "'%c'", c);
  } else {
    std::snprintf(text, sizeof text, "byte 0x%02X", c);
  }
  return text;
}

}  // namespace p3
