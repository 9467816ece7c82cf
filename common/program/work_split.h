#pragma once

#include <cstdint>

namespace p3 {

// The pixels one thread of a team converts: from `start` up to, not including, `end`.
struct Block {
  std::int32_t start;
  std::int32_t end;

  constexpr bool empty() const { return start >= end; }
};

// Splits `pixels` pixels over a team of `threads` threads (at least 1) and returns the block of
// thread `thread` (0 to threads - 1): the first pixels % threads threads take pixels / threads + 1
// consecutive pixels each, the others pixels / threads, in ascending order of thread number. The
// blocks are disjoint and cover 0 to pixels - 1 exactly once; with no pixels, or a negative count,
// every block is empty.
constexpr Block work_split(std::int32_t pixels, std::int32_t threads, std::int32_t thread) {
  std::int32_t length = pixels / threads;
  std::int32_t remainder = pixels % threads;
  if (thread < remainder) {
    ++length;
    remainder = 0;
  }
  const std::int32_t start = thread * length + remainder;
  return {start, start + length};
}

}  // namespace p3
