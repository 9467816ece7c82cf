// The raw form (P6) and the other forms (P2, P5, P1, P4, P7) end to end, for every converter: from
// FILE, from standard input, under the built-in name and through a pipe that delivers it a few
// bytes at a time, each converter writes for them exactly what it writes for the plain colour form
// of the same levels; netpbm's own plain form of a raw image and its colour twin of each form
// convert to the same bytes; and an image that cannot be read whole is refused with nothing
// written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_list.h"
#include "program_run.h"
#include "random_image.h"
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

// Runs `converter` on `image` from FILE, from standard input, under the built-in name and through
// a pipe of 7-byte pieces, and expects of each what it writes for `expected`, a file in `dir`.
void expect_every_way_in(const TempDir& dir, const Converter& converter, const std::string& image,
                         const char* expected) {
  const Result model = convert(converter.name, dir.path(), {expected});
  ASSERT_EQ(model.status, 0) << model.err;
  dir.write("image", image);
  dir.write(converter.input, image);
  struct Way {
    const char* name;
    Result run;
  };
  std::vector<Way> ways = {
      {"FILE", convert(converter.name, dir.path(), {"image"})},
      {"standard input", convert(converter.name, dir.path(), {"-"}, image)},
      {"the built-in name", convert(converter.name, dir.path(), {})},
      {"a pipe of 7-byte pieces",
       convert("/bin/sh", dir.path(), piecewise("image", converter.name))},
  };
  // A team program also with the team reading and writing, from a file and from a pipe.
  if (converter.kind == p3::programs::Kind::team) {
    ways.push_back(
        {"FILE, --parallel-io", convert(converter.name, dir.path(), {"--parallel-io", "image"})});
    ways.push_back({"standard input, --parallel-io",
                    convert(converter.name, dir.path(), {"--parallel-io", "-"}, image)});
  }
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    EXPECT_EQ(way.run.status, 0);
    EXPECT_EQ(way.run.err, "");
    EXPECT_TRUE(way.run.out == model.out) << "the output differs from the plain colour form's";
  }
}

TEST(RawInput, EveryConverterWritesWhatItWritesForThePlainFormEveryWayIn) {
  for (const std::vector<std::string>& image : kImages) {
    TempDir dir;
    const std::string plain = noise(image, dir.path());
    std::vector<std::string> raw_options = image;
    raw_options.emplace_back("--raw");
    const std::string raw = noise(raw_options, dir.path());
    dir.write("plain.ppm", plain);
    for (const Converter& converter : kConverters) {
      SCOPED_TRACE(std::string(converter.name) + " " + image[1] + " " + image.back());
      expect_every_way_in(dir, converter, raw, "plain.ppm");
    }
  }
}

// The gray forms, the bitmaps and PAM of every tuple type, from the tests' builder: each converter
// writes for them what it writes for the plain colour form of the same levels, every way in.
TEST(OtherForms, EveryConverterWritesWhatItWritesForThePlainColourTwinEveryWayIn) {
  using p3::testing::Form;
  struct Kind {
    Form form;
    const char* tuple_type;
    int maxval;
  };
  const Kind kinds[] = {
      {Form::plain_gray, "", 255},
      {Form::raw_gray, "", 255},
      {Form::raw_gray, "", 65535},
      {Form::plain_bits, "", 1},
      {Form::raw_bits, "", 1},
      {Form::pam, "RGB", 1023},
      {Form::pam, "RGB_ALPHA", 255},
      {Form::pam, "GRAYSCALE", 255},
      {Form::pam, "GRAYSCALE_ALPHA", 4095},
      {Form::pam, "BLACKANDWHITE", 1},
      {Form::pam, "BLACKANDWHITE_ALPHA", 1},
  };
  unsigned seed = 30;
  for (const Kind& kind : kinds) {
    const p3::testing::ImagePair image = p3::testing::random_image({.width = 61,
                                                                    .height = 43,
                                                                    .seed = ++seed,
                                                                    .maxval = kind.maxval,
                                                                    .form = kind.form,
                                                                    .tuple_type = kind.tuple_type});
    TempDir dir;
    dir.write("twin.ppm", image.twin);
    for (const Converter& converter : kConverters) {
      SCOPED_TRACE(std::string(converter.name) + " " + image.colour.substr(0, 2) + " " +
                   kind.tuple_type + " " + std::to_string(kind.maxval));
      expect_every_way_in(dir, converter, image.colour, "twin.ppm");
    }
    // The twin's gray image is the model's, so that what they share is right too.
    const Result twin = convert("grayseq", dir.path(), {"twin.ppm"});
    EXPECT_TRUE(twin.out == image.gray);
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

// netpbm makes each form of its own reading of a colour picture, and its colour twin of each
// (ppmtoppm, which keeps a gray image's levels and gives a bitmap's black and white the levels 0
// and 255 under the maximum 255, brought back to 1 by pamdepth): both convert to the same bytes.
TEST(OtherForms, NetpbmsFormsConvertAsTheirColourTwins) {
  if (std::system("command -v ppmtopgm pgmtopbm pamtopam pnmtoplainpnm ppmtoppm pamdepth "
                  "> /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "netpbm's ppmtopgm, pgmtopbm, pamtopam, pnmtoplainpnm, ppmtoppm and pamdepth "
                    "are not all installed";
  }
  TempDir dir;
  dir.write("colour.ppm", noise({"--raw", "--size", "97x31", "--seed", "12"}, dir.path()));
  dir.write("wide.ppm",
            noise({"--raw", "--size", "97x31", "--seed", "13", "--maxval", "4095"}, dir.path()));
  struct Case {
    const char* form;
    const char* make;  // a shell command that writes the form
    const char* twin;  // and the colour twin of what it writes, from standard input
  };
  const Case cases[] = {
      {"P5", "ppmtopgm colour.ppm", "ppmtoppm"},
      {"P5 of two bytes", "ppmtopgm wide.ppm", "ppmtoppm"},
      {"P2", "ppmtopgm colour.ppm | pnmtoplainpnm", "ppmtoppm"},
      {"P4", "ppmtopgm colour.ppm | pgmtopbm -threshold", "ppmtoppm | pamdepth 1"},
      {"P1", "ppmtopgm colour.ppm | pgmtopbm -threshold | pnmtoplainpnm", "ppmtoppm | pamdepth 1"},
      {"P7 RGB", "pamtopam < colour.ppm", "pamtopnm"},
      {"P7 GRAYSCALE", "ppmtopgm wide.ppm | pamtopam", "pamtopnm | ppmtoppm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const Result form = convert("/bin/sh", dir.path(), {"-c", std::string(c.make) + " > form"});
    ASSERT_EQ(form.status, 0) << form.err;
    const Result twin = convert(
        "/bin/sh", dir.path(), {"-c", std::string("< form ") + c.twin + " | pnmtoplainpnm > twin"});
    ASSERT_EQ(twin.status, 0) << twin.err;
    ASSERT_EQ(p3::testing::read_file(dir.path() / "twin").rfind("P3\n", 0), 0u);
    const Result from_form = convert("grayseq", dir.path(), {"form"});
    const Result from_twin = convert("grayseq", dir.path(), {"twin"});
    EXPECT_EQ(from_form.status, 0) << from_form.err;
    EXPECT_EQ(from_twin.status, 0) << from_twin.err;
    EXPECT_GT(from_form.out.size(), 97u * 31u * 6u);
    EXPECT_TRUE(from_form.out == from_twin.out) << "the output differs from the twin's";
  }
}

// An image of any form that cannot be read whole: status 1, nothing written, and the one line that
// says where, from every converter (grayfixed refuses an image beyond its capacity first).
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
      {"gray.pgm", "P5 1 1 255\n",
       "byte offset 11: expected 1 samples of one byte each, found the end of the file after 0"},
      {"bits.pbm", "P4 9 1\n\x01",
       "byte offset 8: expected 2 bytes of bits (1 rows of 2), found the end of the file after 1"},
      {"plain.pbm", "P1 2 1 1 7",
       "line 1, column 10: expected the bit ('0' or '1') of pixel 2 of 2, found '7'"},
      {"type.pam", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGBA\nENDHDR\n",
       "line 6, column 10: the tuple type 'RGBA' is not one these programs read: RGB, RGB_ALPHA, "
       "GRAYSCALE, GRAYSCALE_ALPHA, BLACKANDWHITE and BLACKANDWHITE_ALPHA"},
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
