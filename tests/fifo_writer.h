#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace p3::testing {

// Writes `text` into the FIFO at `path` from a thread of its own, for a reader under test. It
// ends with its owner, whatever the reader does: it waits for a reader without blocking in open,
// so that a reader who never comes leaves no thread stuck there, and a reader who stops early
// ends the writing with EPIPE, not with a SIGPIPE that would end the test.
class FifoWriter {
 public:
  FifoWriter(std::filesystem::path path, std::string text);
  ~FifoWriter();
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  // Waits for the writing to end, or gives up waiting for a reader; whether every byte went in.
  bool finish();

 private:
  void write_all();

  std::filesystem::path path_;
  std::string text_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> delivered_{false};
  std::thread thread_;
};

}  // namespace p3::testing
