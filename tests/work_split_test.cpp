#include "work_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using p3::Block;
using p3::work_split;

// The pixels that each thread of a team converts, thread 0 first.
std::vector<std::vector<std::int32_t>> pixels_by_thread(std::int32_t pixels, std::int32_t threads) {
  std::vector<std::vector<std::int32_t>> by_thread(static_cast<std::size_t>(threads));
  for (std::int32_t t = 0; t < threads; ++t) {
    const Block block = work_split(pixels, threads, t);
    // A block whose end is not above its start adds nothing, so that thread keeps an empty list.
    for (std::int32_t k = block.start; k < block.end; ++k) by_thread[t].push_back(k);
  }
  return by_thread;
}

TEST(WorkSplit, GivesTheFirstThreadsOfTheRemainderOnePixelMore) {
  struct Case {
    std::int32_t pixels;
    std::int32_t threads;
    std::vector<std::vector<std::int32_t>> expected;
  };
  const Case cases[] = {
      {10, 4, {{0, 1, 2}, {3, 4, 5}, {6, 7}, {8, 9}}},
      {3, 4, {{0}, {1}, {2}, {}}},
      {0, 3, {{}, {}, {}}},
      {-6, 4, {{}, {}, {}, {}}},
      {-1, 1, {{}}},
      {7, 1, {{0, 1, 2, 3, 4, 5, 6}}},
      {8, 4, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
      {1, 2, {{0}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pixels << " pixels over " << c.threads << " threads");
    EXPECT_EQ(pixels_by_thread(c.pixels, c.threads), c.expected);
  }
}

// What the split promises for any count and team, checked without its formula: with no pixel every
// block is empty; otherwise the blocks follow the thread numbers, the first starting at pixel 0 and
// each where the one before ends, none of negative length, the last ending at the last pixel (so
// that they are disjoint and cover every pixel once), and their lengths differ by at most one, the
// longer ones first.
void expect_exact_cover(std::int32_t pixels, std::int32_t threads) {
  SCOPED_TRACE(::testing::Message() << pixels << " pixels over " << threads << " threads");
  std::int64_t next = 0;
  std::int64_t shortest = INT64_MAX;
  std::int64_t longest = 0;
  std::int64_t previous = INT64_MAX;
  for (std::int32_t t = 0; t < threads; ++t) {
    const Block block = work_split(pixels, threads, t);
    if (pixels <= 0) {
      ASSERT_TRUE(block.empty()) << "thread " << t;
      continue;
    }
    const std::int64_t length = std::int64_t{block.end} - block.start;
    ASSERT_EQ(block.start, next) << "thread " << t << " does not start where the one before ends";
    ASSERT_GE(length, 0) << "thread " << t;
    ASSERT_LE(length, previous) << "thread " << t << " is longer than the one before";
    shortest = std::min(shortest, length);
    longest = std::max(longest, length);
    previous = length;
    next = block.end;
  }
  if (pixels > 0) {
    EXPECT_EQ(next, pixels) << "the blocks end before the last pixel";
    EXPECT_LE(longest - shortest, 1) << "the blocks' lengths differ by more than one";
  }
}

TEST(WorkSplit, CoversEveryPixelOnceInAscendingBlocks) {
  for (std::int32_t pixels = -40; pixels <= 300; ++pixels) {
    for (std::int32_t threads = 1; threads <= 40; ++threads) expect_exact_cover(pixels, threads);
  }
}

TEST(WorkSplit, StaysExactForThePixelCountsAtTheEdgeOf32Bits) {
  // Near these limits a 32-bit product of pixels and thread number would overflow: (1 << 30) * 2
  // is already 2^31.
  for (const std::int32_t pixels : {INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1, 1 << 30}) {
    for (const std::int32_t threads : {1, 2, 3, 4, 7, 8, 16, 32, 1000, 65536}) {
      expect_exact_cover(pixels, threads);
    }
  }
}

}  // namespace
