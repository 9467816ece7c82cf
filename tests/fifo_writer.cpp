#include "fifo_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <utility>

namespace p3::testing {

FifoWriter::FifoWriter(std::filesystem::path path, std::string text)
    : path_(std::move(path)), text_(std::move(text)), thread_([this] { write_all(); }) {}

FifoWriter::~FifoWriter() {
  finish();
}

bool FifoWriter::finish() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return delivered_;
}

void FifoWriter::write_all() {
  // A write to a FIFO whose reader has gone fails with EPIPE in this thread alone.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  // Without a reader, a non-blocking open fails with ENXIO at once: tried again until one comes,
  // or until the owner stops waiting.
  int fd = -1;
  while ((fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
    if ((errno != ENXIO && errno != EINTR) || stop_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::size_t done = 0;
  while (done < text_.size()) {
    const ssize_t wrote = ::write(fd, text_.data() + done, text_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  delivered_ = done == text_.size();
}

}  // namespace p3::testing
