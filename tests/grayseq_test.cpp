// The serial converters end to end, run from the build tree in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "every_kernel.h"
#include "kernel_choice.h"
#include "kernels/kernel.h"
#include "program_run.h"
#include "random_image.h"
#include "temp_dir.h"
#include "text_difference.h"

namespace p3 {
namespace {

using testing::Form;
using testing::ImagePair;
using testing::random_image;
using testing::run;
using testing::RunOptions;
using testing::TempDir;

const char* const kSerial[] = {"grayseq", "grayseqalt"};

TEST(GraySeq, WritesTheExampleImage) {
  TempDir dir;
  dir.write("imagen_ascii.ppm", "P3\n2 1\n255\n255 0 0 0 255 255\n");
  for (const char* program : kSerial) {
    SCOPED_TRACE(program);
    const auto result = run(program, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "P3\n2 1\n255\n85 85 85 170 170 170 ");
    EXPECT_EQ(result.err, "");
  }
}

TEST(GraySeq, BothNamesWriteTheGrayImageOfARandomImage) {
  TempDir dir;
  const ImagePair image = random_image(123, 45, 1);
  dir.write("imagen_ascii.ppm", image.colour);
  for (const char* program : kSerial) {
    SCOPED_TRACE(program);
    const auto result = run(program, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(testing::text_difference(result.out, image.gray), "");
    EXPECT_EQ(result.err, "");
  }
}

// --pgm writes the gray form of the model under every kernel that this build and processor run,
// timed or not, for images whose levels the narrow table, the image's own table (maxima 1023 and
// 4095, enough pixels to build it, levels within the maximum until the last pixels) and the wide
// way write.
TEST(GraySeq, WritesTheGrayFormUnderEveryKernel) {
  struct Image {
    const char* name;
    ImagePair pair;
  };
  const Image images[] = {
      {"maximum 255", random_image(97, 31, 11)},
      {"maximum 1023", random_image(200, 150, 12, 1023, 0)},
      {"maximum 4095", random_image(300, 250, 13, 4095, 0)},
      {"maximum 4095, samples beyond it", random_image(300, 250, 13, 4095)},
      {"maximum 65535", random_image(97, 31, 14, 65535)},
  };
  for (const Image& image : images) {
    TempDir dir;
    dir.write("imagen_ascii.ppm", image.pair.colour);
    for (const char* kernel : testing::kKernelNames) {
      const char* why = "";
      if (kernel::choose(kernel, &why) == nullptr) continue;
      for (const char* program : kSerial) {
        for (const bool timed : {false, true}) {
          SCOPED_TRACE(::testing::Message() << image.name << ", " << program << ", P3GRAY_KERNEL="
                                            << kernel << (timed ? ", --times" : ""));
          RunOptions options;
          options.env = {std::string("P3GRAY_KERNEL=") + kernel};
          options.args = {"--pgm"};
          if (timed) options.args.emplace_back("--times");
          const auto result = run(program, dir.path(), options);
          EXPECT_EQ(result.status, 0);
          EXPECT_EQ(testing::text_difference(result.out, image.pair.pgm), "");
          EXPECT_EQ(result.err.empty(), !timed) << result.err;
        }
      }
    }
  }
}

// netpbm, where it is installed, reads the gray form as PGM: pgmtopgm takes it as it is, and
// pnmtopng and back gives the same levels, of 8- and 16-bit images alike. The images keep their
// samples within the maximum, which netpbm refuses to exceed.
TEST(GraySeq, NetpbmReadsTheGrayForm) {
  const int found = std::system("command -v pgmtopgm pnmtopng pngtopnm pnmtoplainpnm > /dev/null");
  if (found != 0) GTEST_SKIP() << "netpbm is not installed (Debian: apt-get install netpbm)";
  for (const int maxval : {255, 65535}) {
    SCOPED_TRACE(::testing::Message() << "maximum " << maxval);
    const ImagePair image = random_image({.width = 61,
                                          .height = 17,
                                          .seed = static_cast<unsigned>(maxval),
                                          .maxval = maxval,
                                          .odd_every = 0});
    TempDir dir;
    dir.write("imagen_ascii.ppm", image.colour);
    RunOptions options;
    options.args = {"--pgm"};
    const auto gray = run("grayseq", dir.path(), options);
    ASSERT_EQ(gray.status, 0) << gray.err;
    dir.write("gray.pgm", gray.out);
    // Each reader's plain output, its numbers one blank apart, against the header and levels.
    std::string expected = image.pgm;
    std::replace(expected.begin(), expected.end(), '\n', ' ');
    for (const char* pipeline : {"pgmtopgm < gray.pgm > read.pgm",
                                 "pnmtopng gray.pgm > gray.png && pngtopnm gray.png > read.pgm"}) {
      SCOPED_TRACE(pipeline);
      RunOptions shell;
      shell.args = {"-c",
                    std::string(pipeline) +
                        " && pnmtoplainpnm read.pgm > plain.txt && tr -s ' \\n' '  ' < plain.txt"};
      const auto read = run("/bin/sh", dir.path(), shell);
      EXPECT_EQ(read.status, 0) << read.err;
      EXPECT_EQ(testing::text_difference(read.out, expected), "");
    }
  }
}

// Without arguments the built-in name is read, whatever standard input holds.
TEST(GraySeq, WithoutArgumentsIgnoresStandardInput) {
  TempDir dir;
  dir.write("imagen_ascii.ppm", "P3 1 1 255 3 6 9");
  RunOptions options;
  options.input = "P3 1 1 255 300 600 900";
  const auto result = run("grayseq", dir.path(), options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "P3\n1 1\n255\n6 6 6 ");
  EXPECT_EQ(result.err,
            "grayseq: warning: reading imagen_ascii.ppm from the working directory; standard "
            "input is not read without '-'\n");
}

// Memory that cannot be had is refused, with the pixel count it was wanted for. The file's size
// (mostly a hole, which reads as zero bytes) lets the reader take arrays for all of the header's
// An image of 100000000 pixels, which the limit on the address space cannot hold. The message
// names the image's pixels and the bytes that converting it takes, whether its arrays are asked
// for whole at once (a file large enough for every pixel) or fail at an earlier step of their
// growth (a file that holds too few bytes for the pixels it announces, whose arrays start at what
// it can hold: 52428797 pixels here).
TEST(GraySeq, RefusesAnImageItHasNoMemoryFor) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << "no address-space limit fits AddressSanitizer";
  for (const std::uint64_t megabytes : {700, 300}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    TempDir dir;
    const auto file = dir.write("imagen_ascii.ppm", "P3\n10000 10000\n255\n");
    std::filesystem::resize_file(file, megabytes << 20);
    RunOptions options;
    options.memory_limit = std::uint64_t{256} << 20;
    const auto result = run("grayseq", dir.path(), options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "grayseq: imagen_ascii.ppm: out of memory: the image has 100000000 pixels, whose "
              "conversion needs 1600000000 bytes (1.5 GiB)\n");
  }
}

TEST(GraySeq, RefusesWithAMessageAndNoImage) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no input file at all
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no input file", nullptr,
       "imagen_ascii.ppm: cannot open: No such file or directory (give FILE, or - to read "
       "standard input)"},
      {"a raw image cut short", "P6\n2 1\n255\n\x10\x20\x30",
       "imagen_ascii.ppm: byte offset 14: expected 6 samples of one byte each, found the end of "
       "the file after 3"},
      {"a raw gray image cut short", "P5\n2 1\n255\n\x10",
       "imagen_ascii.ppm: byte offset 12: expected 2 samples of one byte each, found the end of "
       "the file after 1"},
      {"a sign without digits", "P3 1 1 255 - 0 0",
       "imagen_ascii.ppm: line 1, column 12: expected the red sample of pixel 1 of 1, found a "
       "sign without digits ('-' followed by a blank)"},
      {"a letter glued to a sample", "P3 1 1 255 12a 0 0",
       "imagen_ascii.ppm: line 1, column 14: expected the green sample of pixel 1 of 1, found 'a' "
       "right after the red sample 12"},
      {"a decimal maximum value", "P3 1 1 2.5e2 1 2 3",
       "imagen_ascii.ppm: line 1, column 9: expected the red sample of pixel 1 of 1, found '.' "
       "right after the maximum sample value 2"},
      {"cut short", "P3\n2 2\n255\n1 2 3\n",
       "imagen_ascii.ppm: line 5, column 1: expected the red sample of pixel 2 of 4, found the end "
       "of the file"},
  };
  for (const char* program : kSerial) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.name);
      TempDir dir;
      if (c.content != nullptr) dir.write("imagen_ascii.ppm", c.content);
      const auto result = run(program, dir.path());
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, std::string(program) + ": " + c.message + "\n");
    }
  }
}

// P3GRAY_KERNEL names the reader's kernel: each that this build and processor have writes the same
// image, of the plain form and of the raw one with one- and two-byte samples, and one they lack or
// a name that is none is refused before the input is opened.
TEST(GraySeq, ReadsWithTheKernelThatP3GrayKernelNames) {
  TempDir dir;
  const ImagePair image = random_image(300, 200, 3);
  dir.write("imagen_ascii.ppm", image.colour);
  const ImagePair raw_images[] = {
      random_image({.width = 301, .height = 7, .seed = 4, .maxval = 255, .form = Form::raw}),
      random_image({.width = 301, .height = 7, .seed = 5, .maxval = 65535, .form = Form::raw})};
  const std::string unknown =
      "no such kernel; the kernels are avx512, avx2, sse2, neon and portable";
  const struct {
    const char* name;
    bool known;
    const char* shown = nullptr;  // how the refusal shows a name that is not plain
  } cases[] = {{"avx512", true},
               {"avx2", true},
               {"sse2", true},
               {"neon", true},
               {"portable", true},
               {"", true},
               {"AVX2", false},
               {"avx", false},
               {"\x1b[2J", false, "''$'\\033''[2J'"},
               {"avx2\n", false, "'avx2'$'\\n'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("P3GRAY_KERNEL=") + c.name);
    RunOptions options;
    options.env = {std::string("P3GRAY_KERNEL=") + c.name};
    const char* why = "";
    if (c.known && kernel::choose(c.name, &why) != nullptr) {
      const auto result = run("grayseq", dir.path(), options);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(testing::text_difference(result.out, image.gray), "");
      EXPECT_EQ(result.err, "");
      for (const ImagePair& raw : raw_images) {
        dir.write("raw.ppm", raw.colour);
        options.args = {"raw.ppm"};
        const auto from_raw = run("grayseq", dir.path(), options);
        EXPECT_EQ(from_raw.status, 0);
        EXPECT_EQ(testing::text_difference(from_raw.out, raw.gray), "");
        EXPECT_EQ(from_raw.err, "");
      }
      continue;
    }
    options.args = {"missing.ppm"};
    const auto result = run("grayseq", dir.path(), options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("grayseq: P3GRAY_KERNEL=") +
                              (c.shown != nullptr ? c.shown : c.name) + ": " +
                              (c.known ? why : unknown.c_str()) + "\n");
  }
}

// Without P3GRAY_KERNEL the reader takes the fastest kernel this processor runs, the first such
// of the build's offers, which are fastest first; where the build has the NEON kernel (AArch64,
// whose every processor has Advanced SIMD), that is the NEON kernel.
TEST(GraySeq, TakesTheFastestKernelThisProcessorRuns) {
  const kernel::Kernel* fastest = nullptr;
  bool neon = false;
  for (const kernel::Offer& offer : kernel::offers()) {
    if (fastest == nullptr && offer.runs()) fastest = offer.kernel;
    neon = neon || std::string_view(offer.kernel->name) == "neon";
  }
  const char* why = "";
  ASSERT_NE(fastest, nullptr);
  EXPECT_EQ(kernel::choose("", &why), fastest);
  EXPECT_EQ(kernel::choose(nullptr, &why), fastest);
  if (neon) {
    EXPECT_STREQ(fastest->name, "neon");
  }
}

// A kernel that this build has and this processor cannot run is refused before the input is
// opened, with the kernel's name and what the processor lacks; skipped where it runs them all.
TEST(GraySeq, RefusesAKernelThisProcessorLacks) {
  const struct {
    const char* name;
    const char* lacks;
  } kLacks[] = {
      {"avx512", "this processor lacks AVX-512 BW/VBMI/VBMI2"},
      {"avx2", "this processor lacks AVX2 (with BMI1, BMI2 and POPCNT)"},
      {"sse2", "this processor lacks SSE2"},
  };
  TempDir dir;
  int refused = 0;
  for (const kernel::Offer& offer : kernel::offers()) {
    if (offer.runs()) continue;
    const std::string name = offer.kernel->name;
    SCOPED_TRACE("P3GRAY_KERNEL=" + name);
    const char* lacks = nullptr;
    for (const auto& c : kLacks) lacks = name == c.name ? c.lacks : lacks;
    ASSERT_NE(lacks, nullptr) << "what the refusal of " << name << " says is not in kLacks";
    RunOptions options;
    options.env = {"P3GRAY_KERNEL=" + name};
    options.args = {"missing.ppm"};
    const auto result = run("grayseq", dir.path(), options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "grayseq: P3GRAY_KERNEL=" + name + ": " + lacks + "\n");
    ++refused;
  }
  if (refused == 0) GTEST_SKIP() << "every kernel of this build runs on this processor";
}

}  // namespace
}  // namespace p3
