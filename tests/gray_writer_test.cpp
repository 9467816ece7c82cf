// The gray level rule and the gray image's bytes, written through a small output buffer so that
// pixels and headers are cut by its edge.
#include "gray_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "captured_output.h"
#include "failure.h"
#include "output_buffer.h"
#include "team_writer.h"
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

// Every level of a 16-bit image, each digit count's ends, the levels outside 0 to 65535 on either
// side of it, and short numbers right after long ones, whose spare bytes they overwrite.
std::vector<std::int32_t> every_level() {
  std::vector<std::int32_t> levels = {-1,     65536,     99999,     100000, 1000000, -65535,
                                      -99999, INT32_MIN, INT32_MAX, 65535,  7,       10000,
                                      9,      1000,      99,        256,    0,       65535};
  for (std::int32_t level = 0; level <= 65535; ++level) levels.push_back(level);
  for (std::int32_t level = 65535; level >= 0; level -= 37) levels.push_back(level);
  return levels;
}

// The model: each level's std::to_chars text and a blank, `copies` times.
std::string expected_text(const std::vector<std::int32_t>& levels, int copies) {
  std::string expected;
  for (const std::int32_t level : levels) {
    char digits[12];
    const std::string number(digits, std::to_chars(digits, digits + sizeof digits, level).ptr);
    for (int copy = 0; copy < copies; ++copy) expected += number + ' ';
  }
  return expected;
}

// The ways a converter's levels reach the output.
enum class Way { kOneByOne, kNarrowTable, kImageTable };

template <int Copies>
std::string written(const std::vector<std::int32_t>& levels, std::size_t buffer, Way way,
                    std::int32_t maxval) {
  const auto count = static_cast<std::int32_t>(levels.size());
  const auto level = [&](std::ptrdiff_t k) { return levels[static_cast<std::size_t>(k)]; };
  return captured_output(
      [&](Output& out) {
        switch (way) {
          case Way::kOneByOne:
            for (const std::int32_t gray : levels) writegray<Copies>(out, gray);
            break;
          case Way::kNarrowTable:
            writegrays<Copies>(out, count, level, LevelTable<Copies>{});
            break;
          case Way::kImageTable:  // the table of an image with pixels enough to pay for it
            writegrays<Copies>(out, count, level, level_table<Copies>(maxval, INT32_MAX));
            break;
        }
      },
      buffer);
}

template <int Copies>
void check_every_level() {
  const std::vector<std::int32_t> levels = every_level();
  const std::string expected = expected_text(levels, Copies);
  // One pixel at a time, and the converters' loop over a whole array with the narrow table alone.
  for (const std::size_t buffer : {kSmallBuffer, std::size_t{1} << 16}) {
    SCOPED_TRACE(::testing::Message() << "buffer of " << buffer);
    EXPECT_EQ(
        testing::text_difference(written<Copies>(levels, buffer, Way::kOneByOne, 0), expected), "")
        << "one by one";
    EXPECT_EQ(
        testing::text_difference(written<Copies>(levels, buffer, Way::kNarrowTable, 0), expected),
        "")
        << "writegrays, the narrow table";
  }
}

TEST(WriteGray, WritesTheLevelThreeTimesEachFollowedByABlank) {
  check_every_level<kColourCopies>();
}

TEST(WriteGray, WritesTheLevelOnceFollowedByABlankInTheGrayForm) {
  check_every_level<kGrayCopies>();
}

// An image's own table holds the texts of the levels up to its maximum. Each image first writes
// every level of its table, longest after shortest and back, through the table; then the levels
// of `every_level`, from whose first level above the maximum on the rest goes the wide way. Where
// the table is not built (a maximum outside 256 to 9999, too few pixels for the table), the narrow
// table writes the same bytes.
template <int Copies>
void check_image_tables() {
  for (const std::int32_t maxval : {255, 256, 999, 1000, 1023, 4095, 9999, 10000, 65535}) {
    std::vector<std::int32_t> levels;
    for (std::int32_t level = 0; level <= std::min(maxval, 9999); ++level) levels.push_back(level);
    for (std::int32_t level = std::min(maxval, 9999); level >= 0; level -= 7) {
      levels.push_back(level);
      levels.push_back(level % 10);
    }
    const std::vector<std::int32_t> rest = every_level();
    levels.insert(levels.end(), rest.begin(), rest.end());
    SCOPED_TRACE(::testing::Message() << "maximum " << maxval);
    // The table really is the image's own where the maximum allows it, so that its loop is tested.
    const LevelTable<Copies> table = level_table<Copies>(maxval, INT32_MAX);
    EXPECT_EQ(table.limit, maxval >= 256 && maxval <= kTableLimit ? std::uint32_t(maxval) : 255U);
    EXPECT_EQ(level_table<Copies>(maxval, maxval).limit, 255U) << "too few pixels";
    const std::string expected = expected_text(levels, Copies);
    for (const std::size_t buffer : {kSmallBuffer, std::size_t{1} << 16}) {
      EXPECT_EQ(testing::text_difference(written<Copies>(levels, buffer, Way::kImageTable, maxval),
                                         expected),
                "")
          << "buffer of " << buffer;
    }
  }
}

TEST(WriteGray, TheImagesOwnTableWritesTheSameBytes) {
  check_image_tables<kColourCopies>();
}

TEST(WriteGray, TheImagesOwnTableWritesTheSameBytesInTheGrayForm) {
  check_image_tables<kGrayCopies>();
}

// The team's writer (--parallel-io): the image's levels cut into blocks, each measured and put
// into memory of its own, side by side give the bytes of the whole image written at once, for the
// narrow table, an image's own table, the wide way and the levels outside 0 to 65535, in both
// forms; no block touches memory beyond its slack.
TEST(TeamWriter, BlocksSideBySideAreTheWholeImage) {
  for (const bool gray_form : {false, true}) {
    for (const std::int32_t maxval : {255, 1023, 9999, 65535}) {
      std::vector<std::int32_t> levels;
      for (std::int32_t level = 0; level <= std::min(maxval, 9999); level += 3) {
        levels.push_back(level);
      }
      const std::vector<std::int32_t> rest = every_level();
      levels.insert(levels.end(), rest.begin(), rest.end());
      const std::string expected = expected_text(levels, gray_form ? 1 : 3);
      const BlockTables tables = block_tables(gray_form, maxval, INT32_MAX);
      for (const std::size_t blocks : {1, 2, 3, 7, 64}) {
        SCOPED_TRACE(::testing::Message() << (gray_form ? "--pgm" : "colour") << ", maximum "
                                          << maxval << ", " << blocks << " blocks");
        std::string whole;
        for (std::size_t k = 0; k < blocks; ++k) {
          const std::size_t from = levels.size() * k / blocks;
          const std::size_t to = levels.size() * (k + 1) / blocks;
          const std::uint64_t length =
              levels_text_length(gray_form, levels.data() + from, to - from);
          // The slack, then a guard that must stay as it is.
          std::string room(length + kBlockSlack + 16, '\x55');
          ASSERT_EQ(put_levels(room.data(), length, tables, levels.data() + from,
                               static_cast<std::int32_t>(to - from)),
                    length);
          EXPECT_EQ(room.substr(length + kBlockSlack), std::string(16, '\x55'));
          whole += room.substr(0, length);
        }
        EXPECT_EQ(testing::text_difference(whole, expected), "");
      }
    }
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
