#include "byte_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace p3 {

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
        throw ReadError{ReadError::Kind::io, position_of(buf_), system_reason(error)};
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

Position ByteWindow::position_back_to(std::uint64_t offset) const {
  // The byte may have stood in an earlier window, but no newline stands between it and the first
  // byte not consumed (a sign or the digits of a number), so it is on that byte's line.
  Position at = position_of(pos_);
  at.column -= at.offset - offset;
  at.offset = offset;
  return at;
}

}  // namespace p3
