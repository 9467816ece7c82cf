// The gray level rule and the gray image's bytes, written through a small output buffer so that
// pixels and headers are cut by its edge.
#include "gray_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "captured_output.h"
#include "failure.h"
#include "output_buffer.h"
#include "text_difference.h"

namespace p3 {
namespace {

using testing::captured_output;

// A buffer small enough that pixels and headers are cut by its edge.
constexpr std::size_t kSmallBuffer = 40;

TEST(GrayLevel, IsTheMeanTruncatedTowardZero) {
  struct Case {
    std::int32_t red, green, blue, gray;
  };
  const std::vector<Case> cases = {
      {255, 255, 255, 255},
      {255, 0, 0, 85},
      {0, 255, 255, 170},
      {1, 1, 0, 0},
      {-1, -1, 0, 0},
      {-2, -1, -1, -1},
      {-3, 0, 1, 0},
      {300, 300, 300, 300},
      {10, 20, 31, 20},
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {INT32_MAX, INT32_MAX, INT32_MIN, 715827882},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graylevel(c.red, c.green, c.blue), c.gray)
        << c.red << " " << c.green << " " << c.blue;
  }
}

TEST(WriteGray, WritesTheLevelThreeTimesEachFollowedByABlank) {
  // Every level of a 16-bit image, each digit count's ends, the levels outside 0 to 65535 on
  // either side of it, and short numbers right after long ones, whose spare bytes they overwrite.
  std::vector<std::int32_t> levels = {-1,     65536,     99999,     100000, 1000000, -65535,
                                      -99999, INT32_MIN, INT32_MAX, 65535,  7,       10000,
                                      9,      1000,      99,        256,    0,       65535};
  for (std::int32_t level = 0; level <= 65535; ++level) levels.push_back(level);
  for (std::int32_t level = 65535; level >= 0; level -= 37) levels.push_back(level);
  std::string expected;
  for (const std::int32_t level : levels) {
    char digits[12];
    const std::string number(digits, std::to_chars(digits, digits + sizeof digits, level).ptr);
    for (int copy = 0; copy < 3; ++copy) expected += number + ' ';
  }
  // One pixel at a time, and the converters' loop over a whole array.
  for (const std::size_t buffer : {kSmallBuffer, std::size_t{1} << 16}) {
    const std::string one_by_one = captured_output(
        [&](Output& out) {
          for (const std::int32_t level : levels) writegray(out, level);
        },
        buffer);
    EXPECT_EQ(testing::text_difference(one_by_one, expected), "") << "buffer of " << buffer;
    const std::string looped = captured_output(
        [&](Output& out) {
          writegrays(out, static_cast<std::int32_t>(levels.size()),
                     [&](std::ptrdiff_t k) { return levels[static_cast<std::size_t>(k)]; });
        },
        buffer);
    EXPECT_EQ(testing::text_difference(looped, expected), "") << "writegrays, buffer of " << buffer;
  }
}

TEST(WriteHeader, EchoesTheMagicAndNumbers) {
  struct Case {
    const char* name;
    const char* magic;
    std::int32_t width, height, maxval;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the example", "P3", 2, 1, 255, "P3\n2 1\n255\n"},
      {"nothing read", "P3", 0, 0, 0, "P3\n0 0\n0\n"},
      {"an empty magic", "", 0, 0, 0, "\n0 0\n0\n"},
      {"a one-byte magic", "P", 1, 1, 1, "P\n1 1\n1\n"},
      {"negative dimensions", "XY", -2, 3, 255, "XY\n-2 3\n255\n"},
      {"the extremes", "P3", INT32_MIN, INT32_MAX, -1, "P3\n-2147483648 2147483647\n-1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = captured_output(
        [&](Output& out) { writeheader(out, c.magic, c.width, c.height, c.maxval); }, kSmallBuffer);
    EXPECT_EQ(written, c.expected);
  }
}

TEST(WriteGray, TheExampleImageIsItsThirtyTwoBytes) {
  const std::string written = captured_output(
      [](Output& out) {
        writeheader(out, "P3", 2, 1, 255);
        writegray(out, graylevel(255, 0, 0));
        writegray(out, graylevel(0, 255, 255));
      },
      kSmallBuffer);
  EXPECT_EQ(written, "P3\n2 1\n255\n85 85 85 170 170 170 ");
}

TEST(Output, ReportsAFailedWrite) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::vector<char> buffer(64);
  Output out(fileno(full), buffer);
  out.write("P3\n");
  try {
    out.flush();
    ADD_FAILURE() << "the write to /dev/full was taken as done";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.file, "");
    EXPECT_EQ(failure.what, "write error: No space left on device");
  }
  std::fclose(full);
}

TEST(Output, WritesTextLongerThanItsBuffer) {
  const std::string text = "a text of more than five bytes, in several blocks";
  const std::string written = captured_output(
      [&](Output& out) {
        out.write(text);
        out.put('!');
      },
      5);
  EXPECT_EQ(written, text + "!");
}

}  // namespace
}  // namespace p3
