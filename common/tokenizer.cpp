#include "tokenizer.h"

#include <sys/stat.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

Tokenizer::Tokenizer(int fd, std::span<char> window)
    : fd_(fd),
      buf_(reinterpret_cast<unsigned char*>(window.data())),
      capacity_(window.size() - kPadding),
      pos_(buf_),
      end_(buf_),
      block_(buf_) {
  buf_[0] = kSentinel;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
}

Tokenizer::Tokenizer(std::string_view text, std::span<char> window)
    : text_(text),
      buf_(reinterpret_cast<unsigned char*>(window.data())),
      capacity_(window.size() - kPadding),
      pos_(buf_),
      end_(buf_),
      block_(buf_),
      size_(text.size()) {
  buf_[0] = kSentinel;
}

bool Tokenizer::refill() {
  if (at_end_) return false;
  // Keep count of the lines that leave the window, so that an error can say where it stands.
  const std::size_t filled = static_cast<std::size_t>(end_ - buf_);
  lines_before_ += static_cast<std::uint64_t>(std::count(buf_, buf_ + filled, '\n'));
  if (const void* last = ::memrchr(buf_, '\n', filled)) {
    line_start_ = window_offset_ +
                  static_cast<std::uint64_t>(static_cast<const unsigned char*>(last) + 1 - buf_);
  }
  window_offset_ += static_cast<std::uint64_t>(end_ - buf_);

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
        pos_ = end_ = buf_;
        buf_[0] = kSentinel;
        at_end_ = true;
        fail(ReadError::Kind::io, buf_, system_reason(error));
      }
    }
  } else {
    got = std::min(capacity_, text_.size());
    std::memcpy(buf_, text_.data(), got);
    text_.remove_prefix(got);
  }
  pos_ = buf_;
  end_ = buf_ + got;
  buf_[got] = kSentinel;
  at_end_ = got == 0;
  return !at_end_;
}

std::size_t Tokenizer::bytes(char* out, std::size_t n) {
  drop_classified();
  std::size_t got = 0;
  while (got < n && (pos_ != end_ || refill())) out[got++] = static_cast<char>(*pos_++);
  return got;
}

void Tokenizer::drop_classified() {
  numbers_ -= static_cast<std::uint64_t>(std::popcount(starts_));
  starts_ = 0;
}

bool Tokenizer::classify() {
  const unsigned char* const p = pos_;
  if (end_ - p < 64) return false;
  std::uint64_t digit = 0;
  std::uint64_t space = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i four = _mm_set1_epi8('\r' - '\t');
  const __m128i blank = _mm_set1_epi8(' ');
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const __m128i d = _mm_sub_epi8(bytes, zero);
    const __m128i s = _mm_sub_epi8(bytes, tab);
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
    const __m128i is_space =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(s, four), s), _mm_cmpeq_epi8(bytes, blank));
    digit |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_digit))} << (16 * part);
    space |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_space))} << (16 * part);
  }
#else
  for (int k = 0; k < 64; ++k) {
    digit |= std::uint64_t{is_digit(p[k])} << k;
    space |= std::uint64_t{is_space(p[k])} << k;
  }
#endif
  // Numbers are taken up to the first byte that is neither digit nor whitespace (a sign, an error,
  // the sentinel), which then goes the careful way. A run of digits that reaches the block's last
  // byte may go on beyond it, and waits for the next block.
  const std::uint64_t other = ~(digit | space);
  std::uint64_t starts = digit & ~(digit << 1);
  if (other != 0) {
    starts &= (other & (0 - other)) - 1;
  } else if (digit >> 63 != 0 && starts != 0) {
    starts &= ~(std::uint64_t{1} << (63 - std::countl_zero(starts)));
  }
  block_ = p;
  starts_ = starts;
  numbers_ += static_cast<std::uint64_t>(std::popcount(starts));
  return starts != 0;
}

std::int32_t Tokenizer::next_block() {
  if (classify()) return number();
  return number_single();
}

std::int32_t Tokenizer::number_long() {
  // The number at the cursor, whose start was counted with its block.
  drop_classified();
  --numbers_;
  return number_carefully();
}

std::int32_t Tokenizer::number_single() {
  const unsigned char* p = pos_;
  while (is_space(*p)) ++p;
  pos_ = p;
  if (is_digit(*p)) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    const std::uint64_t digits = chunk ^ 0x3030303030303030u;
    const int length = digit_run(digits);
    if (length < 8 && p + length != end_) {
      pos_ = p + length;
      ++numbers_;
      return leading_digits(digits, length);
    }
  }
  return number_carefully();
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

std::int32_t Tokenizer::number_carefully() {
  // Whitespace and comments, in any mix and across windows, until something else or the end.
  for (;;) {
    while (is_space(*pos_)) ++pos_;
    if (*pos_ == '#' && pos_ != end_) {
      skip_comment();
      continue;
    }
    if (pos_ != end_ || !refill()) break;
  }
  const std::uint64_t start = offset();
  const bool negative = *pos_ == '-';
  if (*pos_ == '-' || *pos_ == '+') {
    ++pos_;
    if (pos_ == end_) refill();
  }
  if (!is_digit(*pos_)) {
    fail(ReadError::Kind::unexpected, pos_,
         pos_ == end_ ? "the end of the file" : describe_byte(*pos_));
  }
  // Leading zeros may be many; only the value has a limit, checked digit by digit.
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (;;) {
    while (is_digit(*pos_)) {
      value = value * 10 + (*pos_ - '0');
      if (value > limit) {
        // Report the number where it starts; it may have begun in an earlier window, but it holds
        // no newline, so it starts on the line of this digit.
        Position at = position_of(pos_);
        at.column -= at.offset - start;
        at.offset = start;
        throw ReadError{ReadError::Kind::too_large, at, ""};
      }
      ++pos_;
    }
    if (pos_ != end_ || !refill()) break;
  }
  ++numbers_;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                            : static_cast<std::int64_t>(value));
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

void Tokenizer::fail(ReadError::Kind kind, const unsigned char* at, std::string detail) const {
  throw ReadError{kind, position_of(at), std::move(detail)};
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
