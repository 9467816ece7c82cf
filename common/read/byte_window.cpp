#include "byte_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace p3 {
namespace {

// The last byte from `from` to `to` that ends a line (a newline, or a carriage return where
// `returns`), or null where none does.
const unsigned char* last_line_end(const unsigned char* from, const unsigned char* to,
                                   bool returns) {
  if (!returns) {
    return static_cast<const unsigned char*>(
        ::memrchr(from, '\n', static_cast<std::size_t>(to - from)));
  }
  for (const unsigned char* p = to; p != from; --p) {
    if (p[-1] == '\n' || p[-1] == '\r') return p - 1;
  }
  return nullptr;
}

}  // namespace

ByteWindow::ByteWindow(std::span<char> window) : capacity_(window.size() - kPadding) {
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

ByteWindow::ByteWindow(int fd, std::span<char> window) : ByteWindow(window) {
  fd_ = fd;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
}

ByteWindow::ByteWindow(std::string_view text, std::span<char> window) : ByteWindow(window) {
  text_ = text;
  size_ = text.size();
}

bool ByteWindow::refill() {
  if (at_end_) return false;
  // Keep count of the lines that leave the window, so that an error can say where it stands: the
  // reader counted those it classified, and the rest are counted here.
  const auto filled = static_cast<std::size_t>(end_ - buf_);
  lines_before_ += window_lines_ + line_ends(counted_, end_);
  if (const unsigned char* last = last_line_end(buf_, end_, returns_)) {
    line_start_ = window_offset_ + static_cast<std::uint64_t>(last + 1 - buf_);
  }
  // A newline at the start of the next window may end the line that this one's last carriage
  // return ended: the byte before the window says so to the count.
  buf_[-1] = filled != 0 && end_[-1] == '\r' ? '\r' : ' ';
  window_offset_ += filled;
  window_lines_ = 0;

  const std::size_t got = read_into(buf_, capacity_);
  pos_ = counted_ = buf_;
  end_ = buf_ + got;
  buf_[got] = kSentinel;
  at_end_ = got == 0;
  // One quick look for a carriage return, so that a window without one is counted by newlines.
  returns_ = buf_[-1] == '\r' || (got != 0 && std::memchr(buf_, '\r', got) != nullptr);
  return !at_end_;
}

std::size_t ByteWindow::read_into(unsigned char* to, std::size_t room) {
  if (fd_ < 0) {
    // An empty view may have no bytes at all behind it, not even a valid pointer to copy from.
    const std::size_t got = std::min(room, text_.size());
    if (got != 0) std::memcpy(to, text_.data(), got);
    text_.remove_prefix(got);
    return got;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, to, room);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      const int error = errno;
      pos_ = end_ = counted_ = buf_;
      buf_[0] = kSentinel;
      at_end_ = true;
      throw ReadError{ReadError::Kind::io, position_of(buf_), system_reason(error)};
    }
  }
}

std::span<const unsigned char> ByteWindow::lead(std::size_t n) {
  if (window_offset_ == 0 && pos_ == buf_) {
    auto held = static_cast<std::size_t>(end_ - buf_);
    while (held < n && !at_end_) {
      const std::size_t got = read_into(buf_ + held, capacity_ - held);
      at_end_ = got == 0;
      held += got;
    }
    end_ = buf_ + held;
    buf_[held] = kSentinel;
    returns_ = held != 0 && std::memchr(buf_, '\r', held) != nullptr;
  }
  return {pos_, std::min(static_cast<std::size_t>(end_ - pos_), n)};
}

std::size_t ByteWindow::bytes(char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n && (pos_ != end_ || refill())) out[got++] = static_cast<char>(*pos_++);
  return got;
}

std::span<const unsigned char> ByteWindow::rest() {
  if (pos_ == end_) refill();
  counted_ = end_;
  return {pos_, end_};
}

Position ByteWindow::position_of(const unsigned char* at) const {
  Position where;
  where.offset = window_offset_ + static_cast<std::uint64_t>(at - buf_);
  where.line = lines_before_ + 1 + line_ends(buf_, at);
  std::uint64_t line_start = line_start_;
  if (const unsigned char* last = last_line_end(buf_, at, returns_)) {
    line_start = window_offset_ + static_cast<std::uint64_t>(last + 1 - buf_);
  }
  where.column = where.offset - line_start + 1;
  return where;
}

std::uint64_t ByteWindow::line_ends_with_returns(const unsigned char* from,
                                                 const unsigned char* to) {
  // The byte before `from` is readable: in the window, or the one kept before the window's first.
  std::uint64_t ends = 0;
  for (const unsigned char* p = from; p < to; ++p) {
    ends += static_cast<std::uint64_t>(*p == '\r' || (*p == '\n' && p[-1] != '\r'));
  }
  return ends;
}

Position ByteWindow::position_back_to(std::uint64_t offset) const {
  // The byte may have stood in an earlier window, but no newline stands between it and the first
  // byte not consumed (a sign or the digits of a number), so it is on that byte's line.
  Position at = position_of(pos_);
  at.column -= at.offset - offset;
  at.offset = offset;
  return at;
}

}  // namespace p3
