#include "tokenizer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "failure.h"

namespace p3 {
namespace {

// No number starts with it, so a scan that reaches the end of the window stops there.
constexpr unsigned char kSentinel = 0;

bool is_digit(unsigned char c) {
  return static_cast<unsigned>(c) - '0' < 10;
}

}  // namespace

Tokenizer::Tokenizer(std::span<char> window, const kernel::Kernel& kernel)
    : kernel_(kernel), capacity_(window.size() - kPadding) {
  // The text starts on a block boundary, with room before it for a kernel's reads.
  const auto data = reinterpret_cast<std::uintptr_t>(window.data());
  const std::size_t skip =
      kernel::kBefore +
      (kernel::kBlock - (data + kernel::kBefore) % kernel::kBlock) % kernel::kBlock;
  std::memset(window.data(), ' ', skip);
  buf_ = reinterpret_cast<unsigned char*>(window.data()) + skip;
  // An empty window until the first refill, whatever the caller's bytes: the first scan stops at
  // the sentinel here, not at a byte left from an earlier input.
  pos_ = end_ = counted_ = buf_;
  buf_[0] = kSentinel;
}

Tokenizer::Tokenizer(int fd, std::span<char> window, const kernel::Kernel& kernel)
    : Tokenizer(window, kernel) {
  fd_ = fd;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
}

Tokenizer::Tokenizer(std::string_view text, std::span<char> window, const kernel::Kernel& kernel)
    : Tokenizer(window, kernel) {
  text_ = text;
  size_ = text.size();
}

bool Tokenizer::refill() {
  if (at_end_) return false;
  // Keep count of the lines that leave the window, so that an error can say where it stands: the
  // kernel counted those it classified, and the rest are counted here.
  drop_found();
  const auto filled = static_cast<std::size_t>(end_ - buf_);
  lines_before_ += window_lines_ + static_cast<std::uint64_t>(std::count(counted_, end_, '\n'));
  if (const void* last = ::memrchr(buf_, '\n', filled)) {
    line_start_ = window_offset_ +
                  static_cast<std::uint64_t>(static_cast<const unsigned char*>(last) + 1 - buf_);
  }
  window_offset_ += filled;
  window_lines_ = 0;

  std::size_t got = 0;
  if (fd_ >= 0) {
    for (;;) {
      const ssize_t n = ::read(fd_, buf_, capacity_);
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        break;
      }
      if (errno != EINTR) {
        const int error = errno;
        pos_ = end_ = counted_ = buf_;
        buf_[0] = kSentinel;
        at_end_ = true;
        fail(ReadError::Kind::io, buf_, system_reason(error));
      }
    }
  } else {
    // An empty view may have no bytes at all behind it, not even a valid pointer to copy from.
    got = std::min(capacity_, text_.size());
    if (got != 0) std::memcpy(buf_, text_.data(), got);
    text_.remove_prefix(got);
  }
  pos_ = counted_ = buf_;
  end_ = buf_ + got;
  buf_[got] = kSentinel;
  at_end_ = got == 0;
  return !at_end_;
}

std::size_t Tokenizer::bytes(char* out, std::size_t n) {
  drop_found();
  std::size_t got = 0;
  while (got < n && (pos_ != end_ || refill())) out[got++] = static_cast<char>(*pos_++);
  return got;
}

std::int32_t Tokenizer::number(Position& start) {
  drop_found();
  const std::int32_t value = number_carefully();
  // No newline stands in a number, so its start is on the line of the byte after it.
  start = position_back_to(last_start_);
  return value;
}

std::span<const unsigned char> Tokenizer::window_bytes() {
  drop_found();
  if (pos_ == end_) refill();
  counted_ = end_;
  return {pos_, end_};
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
      const std::size_t converted = kernel_.convert(base_, ends_ + next_end_, asked, signs_, here);
      next_end_ += converted;
      numbers_ += converted;
      done += converted;
      if (converted > 0) {
        pos_ = base_ + ends_[next_end_ - 1] + 1;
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
  // A kernel starts at a byte that is not a digit, so that each number it finds starts after it.
  if (is_digit(*pos_)) return false;
  // The newlines up to where the careful path has read, and those the kernel counts again.
  if (counted_ < pos_) {
    window_lines_ += static_cast<std::uint64_t>(std::count(counted_, pos_, '\n'));
    counted_ = pos_;
  }
  const kernel::Found found = kernel_.find(pos_, end_, ends_);
  window_lines_ += found.newlines - static_cast<std::uint64_t>(
                                        std::count(pos_, std::min(counted_, found.limit), '\n'));
  counted_ = std::max(counted_, found.limit);
  base_ = found.base;
  found_ = found.count;
  signs_ = found.signs;
  return found_ > 0;
}

void Tokenizer::skip_comment() {
  // The comment runs to the next newline or carriage return, which stays for the whitespace loop;
  // it may hold any byte, the sentinel's too, and go on through any number of windows.
  for (;;) {
    const unsigned char* p = pos_;
    while (p != end_ && *p != '\n' && *p != '\r') ++p;
    pos_ = p;
    if (p != end_ || !refill()) return;
  }
}

void Tokenizer::skip_separators() {
  // Whitespace and comments, in any mix and across windows, until something else or the end.
  for (;;) {
    while (is_space(*pos_)) ++pos_;
    if (*pos_ == '#' && pos_ != end_) {
      skip_comment();
      continue;
    }
    if (pos_ != end_ || !refill()) return;
  }
}

std::int32_t Tokenizer::number_carefully() {
  // The first byte not consumed stands right after the number before, if there was one; nothing
  // parts the two when no separator follows.
  const std::uint64_t after_last = offset();
  skip_separators();
  const std::uint64_t start = offset();
  last_start_ = start;
  const unsigned char sign = *pos_;  // a sign, or what stands in place of one
  if (sign == '-' || sign == '+') {
    ++pos_;
    if (pos_ == end_) refill();
    if (!is_digit(*pos_)) fail_sign(sign, start);
  } else if (!is_digit(*pos_)) {
    fail_unexpected(numbers_ > 0 && start == after_last);
  }
  // Leading zeros may be many; only the value has a limit, checked digit by digit.
  const std::uint64_t limit = sign == '-' ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (;;) {
    while (is_digit(*pos_)) {
      value = value * 10 + (*pos_ - '0');
      // Reported where the number starts.
      if (value > limit) throw ReadError{ReadError::Kind::too_large, position_back_to(start), ""};
      ++pos_;
    }
    if (pos_ != end_ || !refill()) break;
  }
  ++numbers_;
  last_ = static_cast<std::int32_t>(sign == '-' ? -static_cast<std::int64_t>(value)
                                                : static_cast<std::int64_t>(value));
  return last_;
}

Position Tokenizer::position_of(const unsigned char* at) const {
  Position where;
  where.offset = window_offset_ + static_cast<std::uint64_t>(at - buf_);
  where.line = lines_before_ + 1;
  std::uint64_t line_start = line_start_;
  for (const unsigned char* p = buf_; p < at; ++p) {
    if (*p == '\n') {
      ++where.line;
      line_start = window_offset_ + static_cast<std::uint64_t>(p + 1 - buf_);
    }
  }
  where.column = where.offset - line_start + 1;
  return where;
}

Position Tokenizer::position_back_to(std::uint64_t offset) const {
  // The byte may have stood in an earlier window, but no newline stands between it and the first
  // byte not consumed (a sign or the digits of a number), so it is on that byte's line.
  Position at = position_of(pos_);
  at.column -= at.offset - offset;
  at.offset = offset;
  return at;
}

void Tokenizer::fail(ReadError::Kind kind, const unsigned char* at, std::string detail) const {
  throw ReadError{kind, position_of(at), std::move(detail)};
}

void Tokenizer::fail_sign(unsigned char sign, std::uint64_t offset) const {
  // Reported at the sign itself, which may have stood in the window before.
  throw ReadError{
      ReadError::Kind::unexpected, position_back_to(offset),
      std::string("a sign without digits ('") + static_cast<char>(sign) + "' " +
          (pos_ == end_ ? "at the end of the file" : "followed by " + describe_byte(*pos_)) + ")"};
}

void Tokenizer::fail_unexpected(bool glued) const {
  if (pos_ == end_) fail(ReadError::Kind::unexpected, pos_, "the end of the file");
  // A byte that cannot part a number from the next: the number it follows is named with it.
  std::optional<std::int32_t> after;
  if (glued) after = last_;
  throw ReadError{ReadError::Kind::unexpected, position_of(pos_), describe_byte(*pos_), after};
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
