// The raw form (P6) end to end, for every converter: from FILE, from standard input, under the
// built-in name and through a pipe that delivers it a few bytes at a time, each converter writes
// for a raw image exactly what it writes for the plain form of the same samples; netpbm's own
// plain form of a raw image converts to the same bytes; and a raw image that cannot be read whole
// is refused with nothing written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_list.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using Result = p3::testing::Run;
using p3::testing::RunOptions;
using p3::testing::TempDir;

// Each with the file it reads without FILE (input).
using Converter = p3::programs::Program;
using p3::programs::kConverters;

// What noisegen writes for these options (with --raw or not).
std::string noise(const std::vector<std::string>& options, const std::filesystem::path& dir) {
  RunOptions run_options;
  run_options.args = options;
  const Result run = p3::testing::run("noisegen", dir, run_options);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

Result convert(const std::string& program, const std::filesystem::path& dir,
               const std::vector<std::string>& args, const std::string& input = "") {
  RunOptions options;
  options.args = args;
  options.input = input;
  return p3::testing::run(program, dir, options);
}

// The shell's words for dd handing the file over 7 bytes a write, into a pipe that `program`
// reads as standard input.
std::vector<std::string> piecewise(const std::string& file, const std::string& program) {
  return {"-c", "dd if=" + file + " bs=7 status=none | exec " + p3::testing::command_line(program) +
                    " -"};
}

// Noise of one-byte and two-byte samples: 61 by 43 pixels are no multiple of any kernel's step;
// 500 by 300 fill grayfixed's arrays exactly.
const std::vector<std::vector<std::string>> kImages = {
    {"--size", "61x43", "--seed", "5"},
    {"--size", "61x43", "--seed", "6", "--maxval", "1023"},
    {"--size", "500x300", "--seed", "7", "--maxval", "65535"},
};

TEST(RawInput, EveryConverterWritesWhatItWritesForThePlainFormEveryWayIn) {
  for (const std::vector<std::string>& image : kImages) {
    TempDir dir;
    const std::string plain = noise(image, dir.path());
    std::vector<std::string> raw_options = image;
    raw_options.emplace_back("--raw");
    const std::string raw = noise(raw_options, dir.path());
    dir.write("plain.ppm", plain);
    dir.write("raw.ppm", raw);
    for (const Converter& converter : kConverters) {
      SCOPED_TRACE(std::string(converter.name) + " " + image[1] + " " + image.back());
      const Result expected = convert(converter.name, dir.path(), {"plain.ppm"});
      ASSERT_EQ(expected.status, 0) << expected.err;
      dir.write(converter.input, raw);
      struct Way {
        const char* name;
        Result run;
      };
      const Way ways[] = {
          {"FILE", convert(converter.name, dir.path(), {"raw.ppm"})},
          {"standard input", convert(converter.name, dir.path(), {"-"}, raw)},
          {"the built-in name", convert(converter.name, dir.path(), {})},
          {"a pipe of 7-byte pieces",
           convert("/bin/sh", dir.path(), piecewise("raw.ppm", converter.name))},
      };
      for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(way.run.status, 0);
        EXPECT_EQ(way.run.err, "");
        EXPECT_TRUE(way.run.out == expected.out) << "the output differs from the plain form's";
      }
    }
  }
}

// netpbm's pnmtoplainpnm writes the plain form of a raw image by its own reading of the raw form;
// what it writes converts to the bytes of the raw image itself. Both generators' pictures, one-
// and two-byte samples.
TEST(RawInput, NetpbmsPlainFormOfARawImageConvertsToTheSameBytes) {
  if (std::system("command -v pnmtoplainpnm > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "netpbm's pnmtoplainpnm is not installed";
  }
  TempDir dir;
  struct Case {
    const char* generator;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"noisegen", {"--raw", "--size", "97x31", "--seed", "8"}},
      {"noisegen", {"--raw", "--size", "97x31", "--seed", "9", "--maxval", "4095"}},
      {"stripegen", {"--raw", "--seed", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generator + (" " + c.options.back()));
    RunOptions options;
    options.args = c.options;
    const Result raw = p3::testing::run(c.generator, dir.path(), options);
    ASSERT_EQ(raw.status, 0);
    dir.write("raw.ppm", raw.out);
    const Result netpbm = convert("/bin/sh", dir.path(), {"-c", "pnmtoplainpnm raw.ppm"});
    ASSERT_EQ(netpbm.status, 0) << netpbm.err;
    ASSERT_EQ(netpbm.out.rfind("P3\n", 0), 0u);
    dir.write("plain.ppm", netpbm.out);
    const Result from_raw = convert("grayseq", dir.path(), {"raw.ppm"});
    const Result from_plain = convert("grayseq", dir.path(), {"plain.ppm"});
    EXPECT_EQ(from_raw.status, 0);
    EXPECT_EQ(from_plain.status, 0);
    EXPECT_TRUE(from_raw.out == from_plain.out) << "the output differs from netpbm's plain form's";
  }
}

// The advice of a refused magic holds: netpbm's tools that the message names make of each such
// input a colour image that converts, to the gray of its samples.
TEST(RawInput, TheRecipeThatARefusedMagicsMessageGivesMakesAnImageThatConverts) {
  if (std::system("command -v ppmtoppm pamtopnm > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "netpbm's ppmtoppm and pamtopnm are not installed";
  }
  TempDir dir;
  struct Case {
    const char* file;
    std::string content;
    std::string gray;  // what grayseq writes for the colour image that the recipe makes
  };
  const Case cases[] = {
      {"p1.pbm", "P1\n2 1\n0 1\n", "P3\n2 1\n255\n255 255 255 0 0 0 "},
      {"p2.pgm", "P2\n2 1\n9\n3 7\n", "P3\n2 1\n9\n3 3 3 7 7 7 "},
      {"p4.pbm", std::string("P4\n2 1\n\x40", 8), "P3\n2 1\n255\n255 255 255 0 0 0 "},
      {"p5.pgm", std::string("P5\n2 1\n255\n\x00\x80", 13), "P3\n2 1\n255\n0 0 0 128 128 128 "},
      {"p7.pam",
       std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                   "\x03\x06\x09\xff",
                   69),
       "P3\n1 1\n255\n6 6 6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dir.write(c.file, c.content);
    const Result refused = convert("grayseq", dir.path(), {c.file});
    ASSERT_EQ(refused.status, 1);
    const std::string::size_type from = refused.err.find("netpbm's ");
    const std::string::size_type to = refused.err.find(" makes \"P6\" of it");
    ASSERT_NE(from, std::string::npos) << refused.err;
    ASSERT_NE(to, std::string::npos) << refused.err;
    const std::string tools = refused.err.substr(from + 9, to - from - 9);
    const Result converted = convert("/bin/sh", dir.path(),
                                     {"-c", std::string("< ") + c.file + " " + tools + " | exec " +
                                                p3::testing::command_line("grayseq") + " -"});
    EXPECT_EQ(converted.status, 0) << tools << ": " << converted.err;
    EXPECT_EQ(converted.out, c.gray) << tools;
  }
}

// A raw image that cannot be read whole: status 1, nothing written, and the one line that says
// where, from every converter (grayfixed refuses an image beyond its capacity first).
TEST(RawInput, EveryConverterRefusesARawImageThatCannotBeReadWhole) {
  TempDir dir;
  struct Case {
    const char* file;
    std::string content;
    std::string what;
  };
  const Case cases[] = {
      {"cut.ppm", std::string("P6\n2 2\n255\n\x01\x02\x03\x04\x05", 16),
       "byte offset 16: expected 12 samples of one byte each, found the end of the file after 5"},
      {"zero.ppm", "P6\n2 2\n0\n",
       "line 3, column 1: the maximum sample value 0 of a raw image is not from 1 to 65535"},
      {"glued.ppm", "P6\n1 1\n255#\n\x01\x02\x03",
       "line 3, column 4: expected one whitespace byte after the maximum sample value, found '#'"},
      {"gray.ppm", "P5 1 1 255\n\x07",
       "line 2, column 1: expected the red sample of pixel 1 of 1, found byte 0x07 (the magic "
       "\"P5\" marks a binary gray image; these programs read the colour forms \"P3\" and "
       "\"P6\"; netpbm's ppmtoppm makes \"P6\" of it, as does ImageMagick's 'convert FILE "
       "ppm:-')"},
  };
  for (const Case& c : cases) dir.write(c.file, c.content);
  for (const Converter& converter : kConverters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(converter.name) + " " + c.file);
      const Result run = convert(converter.name, dir.path(), {c.file});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string(converter.name) + ": " + c.file + ": " + c.what + "\n");
    }
  }
}

}  // namespace
