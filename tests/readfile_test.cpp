// Filling the image record from a file: the record holds exactly what the file says, whatever the
// source (a regular file or a pipe, whose arrays grow as the pixels come) and however large, and a
// refusal names the file.
#include "readfile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.h"
#include "fifo_writer.h"
#include "image_record.h"
#include "random_image.h"
#include "record_reset.h"
#include "temp_dir.h"

namespace p3 {
namespace {

class ReadFile : public ::testing::Test {
 protected:
  void TearDown() override { testing::reset_record(); }
  static std::vector<std::int32_t> channel(const std::int32_t* array) {
    return {array, array + std::max(pixel_count(), 0)};
  }
  testing::TempDir dir_;
};

// The example image fills the record from either form; a raw image under the magic that the
// converters write for it.
TEST_F(ReadFile, FillsTheRecordFromEitherForm) {
  struct Case {
    const char* form;
    std::string text;
    std::int32_t last_blue;
  };
  const Case cases[] = {
      {"plain", "P3\n2 1\n255\n255 0 0 0 255 255\n", 255},
      {"raw", std::string("P6\n2 1\n255\n\xff\x00\x00\x00\xff\xfe", 17), 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const auto file = dir_.write(std::string(c.form) + ".ppm", c.text);
    readfile(file.c_str());
    EXPECT_STREQ(valor, "P3");
    EXPECT_EQ(fil, 2);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(res, 255);
    EXPECT_EQ(channel(R), (std::vector<std::int32_t>{255, 0}));
    EXPECT_EQ(channel(G), (std::vector<std::int32_t>{0, 255}));
    EXPECT_EQ(channel(B), (std::vector<std::int32_t>{0, c.last_blue}));
    testing::reset_record();  // the record back in its program-start state for the next case
  }
}

TEST_F(ReadFile, NoPixelsLeavesNoArrays) {
  const auto file = dir_.write("in.ppm", "P3 -2 3 255 1 2 3");
  readfile(file.c_str());
  EXPECT_EQ(pixel_count(), -6);
  EXPECT_EQ(R, nullptr);
}

// The arrays must end up holding every pixel in order, however they came to be: a pipe has no size
// to bound them by, so they start small and grow as the pixels come, while a regular file's size
// bounds them from the start. An array of a huge page or more (2 MiB, 524288 pixels, on x86-64) is
// placed on huge pages, as every array of a 2000 by 1000 image is there.
TEST_F(ReadFile, HoldsEveryPixelWhateverTheSourceAndSize) {
  struct Case {
    const char* name;
    int width;
    int height;
    bool pipe;
    int raw_maxval;  // 0 for the plain form
  };
  const Case cases[] = {
      {"a pipe of more pixels than the first arrays", 700, 300, true, 0},
      {"a pipe whose arrays grow onto huge pages", 1024, 600, true, 0},
      {"a file whose arrays take huge pages at once", 1024, 600, false, 0},
      {"a raw pipe whose arrays grow onto huge pages", 1024, 600, true, 255},
      {"a raw file of two-byte samples", 1024, 600, false, 65535},
      {"a raw pipe of two-byte samples", 700, 300, true, 1023},
  };
  unsigned seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool raw = c.raw_maxval != 0;
    const testing::ImagePair image =
        testing::random_image({.width = c.width,
                               .height = c.height,
                               .seed = ++seed,
                               .maxval = raw ? c.raw_maxval : 255,
                               .form = raw ? testing::Form::raw : testing::Form::plain});
    const std::string& text = image.colour;
    if (c.pipe) {
      const auto fifo = dir_.path() / "pipe.ppm";
      std::filesystem::remove(fifo);
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      testing::FifoWriter writer(fifo, text);
      readfile(fifo.c_str());
      EXPECT_TRUE(writer.finish()) << "the FIFO's writer could not deliver the whole image";
    } else {
      readfile(dir_.write("file.ppm", text).c_str());
    }
    ASSERT_EQ(pixel_count(), c.width * c.height);
    for (std::size_t k = 0; k < image.red.size(); ++k) {
      ASSERT_EQ(R[k], image.red[k]) << "pixel " << k;
      ASSERT_EQ(G[k], image.green[k]) << "pixel " << k;
      ASSERT_EQ(B[k], image.blue[k]) << "pixel " << k;
    }
    testing::reset_record();
  }
}

TEST_F(ReadFile, RefusalsNameTheFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string what;
  };
  dir_.write("short.ppm", "P3\n2 2\n255\n1 2 3\n");
  dir_.write("huge.ppm", "P3\n40000 40000\n255\n1 2 3\n");
  dir_.write("wide.ppm", "P3\n70000 70000\n255\n");
  dir_.write("raw_short.ppm", std::string("P6\n2 2\n255\n\x01\x02\x03", 14));
  dir_.write("raw_huge.ppm", "P6\n40000 40000\n65535\n\x01\x02\x03");
  std::filesystem::create_directory(dir_.path() / "folder.ppm");
  const std::vector<Case> cases = {
      {"cut short", "short.ppm",
       "line 5, column 1: expected the red sample of pixel 2 of 4, found the end of the file"},
      {"more pixels announced than the file holds", "huge.ppm",
       "line 5, column 1: expected the red sample of pixel 2 of 1600000000, found the end of the "
       "file"},
      {"a pixel count beyond 32 bits", "wide.ppm",
       "line 2, column 1: the pixel count 70000 times 70000 does not fit a signed 32-bit integer"},
      {"a raw image cut short", "raw_short.ppm",
       "byte offset 14: expected 12 samples of one byte each, found the end of the file after 3"},
      {"more raw pixels announced than the file holds", "raw_huge.ppm",
       "byte offset 24: expected 4800000000 samples of two bytes each, found the end of the file "
       "after 1 and one byte"},
      {"a missing file", "missing.ppm", "cannot open: No such file or directory"},
      {"a folder", "folder.ppm", "cannot read: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_.path() / c.file).string();
    try {
      readfile(path.c_str());
      ADD_FAILURE() << "read whole";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.file, path);
      EXPECT_EQ(failure.what, c.what);
    }
    TearDown();
  }
}

// The huge-page size comes from the system's file; whatever it holds that no allocation could align
// to gives the usual 2 MiB, so that arrays are never aligned to zero or to a size that is no power
// of two.
TEST(HugePageSize, TakesThePowerOfTwoTheSystemGivesAndTwoMegabytesOtherwise) {
  const struct {
    const char* text;
    std::size_t size;
  } cases[] = {
      {"2097152\n", std::size_t{2} << 20},  {"536870912\n", std::size_t{512} << 20},
      {"65536", std::size_t{64} << 10},     {"", std::size_t{2} << 20},
      {"0\n", std::size_t{2} << 20},        {"3000000\n", std::size_t{2} << 20},
      {"1024\n", std::size_t{2} << 20},     {"2097152 kB\n", std::size_t{2} << 20},
      {"-2097152\n", std::size_t{2} << 20}, {"99999999999999999999999\n", std::size_t{2} << 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(huge_page_size(c.text), c.size) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace p3
