/*
 * Checks how work_split divides a pixel count among a team of threads. A small table spells out
 * the exact pixels of each thread, while two sweeps compare the blocks with a length formula and
 * chain them end to end. Blocks are half-open, so a block's end is the next one's start.
 */
#include "work_split.h"

#include <gtest/gtest.h>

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

// For every team, the blocks follow the thread numbers, each starting where the one before ends,
// from 0 to the last pixel; the first (pixels mod threads) are one pixel longer than the others.
void expect_exact_cover(std::int32_t pixels, std::int32_t threads) {
  SCOPED_TRACE(::testing::Message() << pixels << " pixels over " << threads << " threads");
  std::int32_t next = 0;
  for (std::int32_t t = 0; t < threads; ++t) {
    const Block block = work_split(pixels, threads, t);
    if (pixels <= 0) {
      // A failed ASSERT leaves only this helper, so the sweeps still go on to the next team.
      ASSERT_TRUE(block.empty()) << "thread " << t;
      continue;
    }
    // With 10 pixels over 4 threads, 10 / 4 = 2 and 10 % 4 = 2, so threads 0 and 1 expect 3 and
    // the others 2.
    const std::int32_t length = pixels / threads + (t < pixels % threads ? 1 : 0);
    // With more threads than pixels, the surplus empty blocks must still start at the pixel count.
    ASSERT_EQ(block.start, next) << "thread " << t;
    ASSERT_EQ(block.end - block.start, length) << "thread " << t;
    next = block.end;
  }
  if (pixels > 0) {
    EXPECT_EQ(next, pixels);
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
