#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace p3 {

// Buffered writing to a file descriptor through a fixed buffer that the caller owns, so that the
// programs write their images in large blocks and take no heap memory for it. A short write is
// continued; a failed one throws a Failure that names the system's reason, and the file, where one
// was named; a write that takes no byte at all, which no reason comes with, throws one for a full
// device.
class Output {
 public:
  // The call that hands bytes to the descriptor: write(2), unless a test stands in for it with
  // results that no real descriptor gives at will. `context` is the stand-in's own state, given
  // back to it on every call; write(2) has none.
  using WriteCall = ssize_t (*)(void* context, int fd, const void* bytes, std::size_t count);

  Output(int fd, std::span<char> buffer, WriteCall write_call = system_write,
         void* context = nullptr)
      : fd_(fd),
        write_call_(write_call),
        context_(context),
        begin_(buffer.data()),
        pos_(begin_),
        end_(begin_ + buffer.size()) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Returns a place to put at least `n` bytes; `advance` commits them. The writers of this suite
  // ask for at most 36 bytes at a time (a pixel of three wide numbers), so a buffer must hold that.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - pos_) < n) drain();
    return pos_;
  }
  void advance(std::size_t n) { pos_ += n; }

  // For a loop that keeps the write position in a local of its own, which no store of the output's
  // bytes can alias (see writegrays): where the next byte goes and where the room ends; `commit`
  // hands the position back, and `drain_at` hands it back, drains the buffer and returns the new
  // position. Draining keeps the buffer, so the end stays where it was.
  char* position() const { return pos_; }
  char* end() const { return end_; }
  void commit(char* position) { pos_ = position; }
  char* drain_at(char* position) {
    pos_ = position;
    drain();
    return pos_;
  }

  void write(std::string_view text);
  void put(char c) { *room(1) = c, advance(1); }
  // Writes `value` in plain decimal: a minus sign for a negative, no filling to a width.
  void number(std::int32_t value);

  // Hands everything buffered to the file descriptor.
  void flush() { drain(); }

  // Hands everything buffered to the file descriptor, then `bytes` straight from where they stand,
  // with the same handling of short and failed writes.
  void send(std::span<const char> bytes);

  // Names the file that the descriptor writes, in the messages of a failed write; `file` must
  // outlive the output. Without a name, a message names no file (standard output).
  void name_file(const char* file) { file_ = file; }

 private:
  static ssize_t system_write(void* /*context*/, int fd, const void* bytes, std::size_t count) {
    return ::write(fd, bytes, count);
  }
  void drain();
  // Writes the bytes from `from` to `to` through the write call.
  void deliver(const char* from, const char* to);
  // The failure of a write, for the system's reason `error`.
  [[noreturn]] void fail(int error) const;

  int fd_;
  const char* file_ = nullptr;
  WriteCall write_call_;
  void* context_;
  char* begin_;
  char* pos_;
  char* end_;
};

// The process-wide buffer on standard output, with static storage.
Output& standard_output();

}  // namespace p3
