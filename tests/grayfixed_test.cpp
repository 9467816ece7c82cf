// End-to-end tests of grayfixed: its own header layout, the images it converts, and what it
// refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
#include "random_image.h"
#include "temp_dir.h"

namespace {

using p3::testing::Run;
using p3::testing::TempDir;

// Runs grayfixed in a fresh folder holding `image` as imagen_ascii.ppm, or no input file at all.
Run convert(const std::optional<std::string>& image, const p3::testing::RunOptions& options = {}) {
  TempDir dir;
  if (image) dir.write("imagen_ascii.ppm", *image);
  return p3::testing::run("grayfixed", dir.path(), options);
}

struct Conversion {
  const char* name;
  std::string image;
  std::string gray;
  std::string pgm;  // with --pgm
};

TEST(GrayfixedTest, WritesItsOwnHeaderAndOneGrayTriplePerPixel) {
  const std::vector<Conversion> cases = {
      {"worked example", "P3\n2 1\n255\n255 0 0\n10 20 31\n", "P3 \n2 1 \n255\n85 85 85 20 20 20 ",
       "P2 \n2 1 \n255\n85 20 "},
      {"comments are skipped", "P3\n# by hand\n2 1\n255 # max\n255 0 0#red\n10 20 31\n",
       "P3 \n2 1 \n255\n85 85 85 20 20 20 ", "P2 \n2 1 \n255\n85 20 "},
      {"no pixel: a zero dimension", "P3\n0 5\n255\n", "P3 \n0 5 \n255\n", "P2 \n0 5 \n255\n"},
      {"no pixel: one negative dimension", "P3\n-2 3\n255\n1 2 3\n", "P3 \n-2 3 \n255\n",
       "P2 \n-2 3 \n255\n"},
      {"any magic is written as P3", "XY\n1 1\n7\n3 6 9\n", "P3 \n1 1 \n7\n6 6 6 ",
       "P2 \n1 1 \n7\n6 "},
      {"two negative dimensions give their product of pixels",
       "P3\n-2 -3\n255\n0 0 3\n0 0 6\n0 0 9\n0 0 12\n0 0 15\n0 0 18\n",
       "P3 \n-2 -3 \n255\n1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 ", "P2 \n-2 -3 \n255\n1 2 3 4 5 6 "},
      {"samples above the maximum are kept", "P3\n1 1\n255\n300 300 300\n",
       "P3 \n1 1 \n255\n300 300 300 ", "P2 \n1 1 \n255\n300 "},
      {"a negative sum truncates toward zero", "P3\n1 1\n255\n-3 0 1\n", "P3 \n1 1 \n255\n0 0 0 ",
       "P2 \n1 1 \n255\n0 "},
      {"a negative gray level", "P3\n1 1\n255\n-3 -1 0\n", "P3 \n1 1 \n255\n-1 -1 -1 ",
       "P2 \n1 1 \n255\n-1 "},
      // What follows the last pixel would be refused if it were read.
      {"nothing after the last pixel is read", "P3\n1 1\n255\n3 3 3\n9 9 x",
       "P3 \n1 1 \n255\n3 3 3 ", "P2 \n1 1 \n255\n3 "},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    const p3::testing::Run run = convert(c.image);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.gray);
    EXPECT_EQ(run.err, "");
    p3::testing::RunOptions pgm;
    pgm.args = {"--pgm"};
    const p3::testing::Run gray_form = convert(c.image, pgm);
    EXPECT_EQ(gray_form.status, 0);
    EXPECT_EQ(gray_form.out, c.pgm);
    EXPECT_EQ(gray_form.err, "");
  }
}

// A gray image's text with grayfixed's header, a blank before the end of the magic's line and of
// the size's.
std::string with_grayfixed_header(std::string text) {
  const std::size_t magic_end = text.find('\n');
  text.insert(magic_end, 1, ' ');
  text.insert(text.find('\n', magic_end + 2), 1, ' ');
  return text;
}

// 500 by 300 fills the arrays exactly. The samples reach below 0 and above the maximum, so the
// table of small gray levels, the table of the image's own levels (maximum 4095) and the wide path
// of the writer are all taken; each image is written in both forms, and timed as well.
TEST(GrayfixedTest, ConvertsAnImageOfExactlyTheCapacityWhole) {
  constexpr int kWidth = 500;
  constexpr int kHeight = 300;
  for (const std::int32_t maxval : {255, 4095}) {
    const p3::testing::ImagePair pair = p3::testing::random_image({.width = kWidth,
                                                                   .height = kHeight,
                                                                   .seed = 5,
                                                                   .maxval = maxval,
                                                                   .odd_range = maxval + 1000});
    const std::string& image = pair.colour;
    const std::string gray = with_grayfixed_header(pair.gray);
    const std::string pgm = with_grayfixed_header(pair.pgm);
    const std::vector<std::string> ways[] = {{}, {"--times"}, {"--pgm"}, {"--pgm", "--times"}};
    for (const std::vector<std::string>& args : ways) {
      SCOPED_TRACE(::testing::Message()
                   << "maximum " << maxval << ", " << ::testing::PrintToString(args));
      p3::testing::RunOptions options;
      options.args = args;
      const p3::testing::Run run = convert(image, options);
      const bool timed = args.size() == 2 || (args.size() == 1 && args[0] == "--times");
      const std::string& expected = args.empty() || args[0] != "--pgm" ? gray : pgm;
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err.empty(), !timed) << run.err;
      EXPECT_EQ(run.out.size(), expected.size());
      EXPECT_TRUE(run.out == expected) << "the output differs from the expected gray image";
    }
  }
}

struct Refusal {
  const char* name;
  std::optional<std::string> image;  // no input file when empty
  std::string message;               // what follows "grayfixed: imagen_ascii.ppm: "
};

TEST(GrayfixedTest, RefusesWhatItCannotConvertWithoutWritingAnything) {
  const std::vector<Refusal> cases = {
      {"missing file", std::nullopt,
       "cannot open: No such file or directory (give FILE, or - to read standard input)"},
      {"empty file", "",
       "line 1, column 1: expected the magic number (two bytes), found the end of the file"},
      {"fewer triples than pixels", "P3\n2 1\n255\n30 60 90\n",
       "line 5, column 1: expected the red sample of pixel 2 of 2, found the end of the file"},
      {"a letter among the samples", "P3\n2 1\n255\n1 2 3 4 x 6\n",
       "line 4, column 9: expected the green sample of pixel 2 of 2, found 'x'"},
      {"a sample beyond 32 bits", "P3\n1 1\n255\n2147483648 0 0\n",
       "line 4, column 1: the red sample of pixel 1 of 1 does not fit a signed 32-bit integer"},
      {"a pixel count beyond 32 bits", "P3\n65536 32768\n255\n",
       "line 2, column 1: the pixel count 65536 times 32768 does not fit a signed 32-bit integer"},
      // No sample follows these headers: a reader that went on past the header would report the
      // missing red sample of pixel 1 instead.
      {"one row of pixels too many", "P3\n501 300\n255\n",
       "501 by 300 is 150300 pixels, more than the capacity of 150000"},
      {"one pixel too many", "P3\n150001 1\n255\n",
       "150001 by 1 is 150001 pixels, more than the capacity of 150000"},
      {"two negative dimensions beyond the capacity", "P3\n-501 -300\n255\n",
       "-501 by -300 is 150300 pixels, more than the capacity of 150000"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const p3::testing::Run run = convert(c.image);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "grayfixed: imagen_ascii.ppm: " + c.message + "\n");
  }
}

}  // namespace
