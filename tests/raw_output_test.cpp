// The raw output (--raw) end to end, for every converter: the raw image holds, sample for sample,
// the levels of the plain output under the same header numbers (magic P6, or P5 with --pgm), one
// byte a sample below a maximum of 256 and two, the most significant first, from 256 on; netpbm
// reads it so; an image that the raw form cannot hold is refused with nothing written, FILE of -o
// left as it was; and a full device is reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_list.h"
#include "program_run.h"
#include "random_image.h"
#include "temp_dir.h"

namespace {

using p3::programs::kConverters;
using p3::testing::RunOptions;
using p3::testing::TempDir;
using Result = p3::testing::Run;

Result convert(const std::string& program, const std::filesystem::path& dir,
               const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  return p3::testing::run(program, dir, options);
}

Result shell(const std::filesystem::path& dir, const std::string& script) {
  return convert("/bin/sh", dir, {"-c", script});
}

bool fixed(const char* program) {
  return std::string(program) == "grayfixed";
}

// An image's header and samples, read from a plain output (text numbers) or a raw one (bytes, by
// the maximum), without any of the suite's code.
struct Decoded {
  std::string header;  // everything up to and including the newline after the maximum
  std::int64_t maxval = 0;
  std::vector<std::int64_t> samples;
};

// The header: the magic and three numbers, each of the plain forms' headers followed by whatever
// blanks the program writes, up to the newline after the maximum.
std::size_t header_end(const std::string& image, Decoded& decoded) {
  std::istringstream numbers(image);
  std::string magic;
  std::int64_t width = 0;
  std::int64_t height = 0;
  numbers >> magic >> width >> height >> decoded.maxval;
  const std::size_t end = image.find('\n', static_cast<std::size_t>(numbers.tellg()));
  return end == std::string::npos ? image.size() : end + 1;
}

Decoded decode_plain(const std::string& image) {
  Decoded decoded;
  const std::size_t end = header_end(image, decoded);
  decoded.header = image.substr(0, end);
  std::istringstream numbers(image.substr(end));
  for (std::int64_t sample; numbers >> sample;) decoded.samples.push_back(sample);
  return decoded;
}

Decoded decode_raw(const std::string& image) {
  Decoded decoded;
  const std::size_t end = header_end(image, decoded);
  decoded.header = image.substr(0, end);
  const std::size_t width = decoded.maxval < 256 ? 1 : 2;
  for (std::size_t at = end; at + width <= image.size(); at += width) {
    const auto high = static_cast<unsigned char>(image[at]);
    decoded.samples.push_back(width == 1 ? high
                                         : high * 256 + static_cast<unsigned char>(image[at + 1]));
  }
  if ((image.size() - end) % width != 0) decoded.samples.push_back(-1);  // a byte left over
  return decoded;
}

// The plain output's header with the raw form's magic: P3 becomes P6 and P2 becomes P5.
std::string raw_header(std::string plain_header) {
  plain_header[1] = plain_header[1] == '3' ? '6' : '5';
  return plain_header;
}

// Random images of each maximum's class: the least, the last of one byte a sample, the first and
// the last of two; samples from 0 to the maximum, so that every level can be written raw.
const int kMaxima[] = {1, 255, 256, 65535};

std::string image(int maxval) {
  return p3::testing::random_image(
             {.width = 37, .height = 23, .seed = 41, .maxval = maxval, .odd_every = 0})
      .colour;
}

struct Form {
  std::vector<std::string> plain;  // the options of the plain output
  std::vector<std::string> raw;    // and of its raw twin
};
const Form kForms[] = {
    {{}, {"--raw"}},
    {{"--pgm"}, {"--raw", "--pgm"}},
    {{"--pgm"}, {"--pgm", "--raw", "--times"}},  // grayseq's and grayfixed's timed way
};

std::vector<std::string> with(std::vector<std::string> args, const std::string& last) {
  args.push_back(last);
  return args;
}

TEST(RawOutput, EveryConverterWritesItsPlainOutputsLevelsAsRawSamples) {
  TempDir dir;
  for (const int maxval : kMaxima) {
    dir.write("image.ppm", image(maxval));
    for (const auto& converter : kConverters) {
      for (const Form& form : kForms) {
        SCOPED_TRACE(std::string(converter.name) + " " + ::testing::PrintToString(form.raw) +
                     ", maximum " + std::to_string(maxval));
        const Result plain = convert(converter.name, dir.path(), with(form.plain, "image.ppm"));
        const Result raw = convert(converter.name, dir.path(), with(form.raw, "image.ppm"));
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(raw.status, 0) << raw.err;
        if (form.raw.back() != "--times") {
          EXPECT_EQ(raw.err, "");
        }
        const Decoded expected = decode_plain(plain.out);
        const Decoded got = decode_raw(raw.out);
        EXPECT_EQ(got.header, raw_header(expected.header));
        EXPECT_EQ(raw.out.size(),
                  got.header.size() + expected.samples.size() * (maxval < 256 ? 1 : 2));
        EXPECT_TRUE(got.samples == expected.samples) << "the raw samples differ from the levels";
        if (converter.kind == p3::programs::Kind::team) {
          // The team reading too: the same bytes.
          std::vector<std::string> args = form.raw;
          args.insert(args.begin(), "--parallel-io");
          const Result team = convert(converter.name, dir.path(), with(args, "image.ppm"));
          EXPECT_EQ(team.status, 0) << team.err;
          EXPECT_TRUE(team.out == raw.out) << "--parallel-io changes the raw output";
        }
      }
    }
  }
}

// The gray forms, the bitmaps and PAM: their raw output is that of their plain colour twin, byte
// for byte, with --pgm and without.
TEST(RawOutput, EveryFormWritesTheRawOutputOfItsColourTwin) {
  using p3::testing::ImageParams;
  namespace t = p3::testing;
  const ImageParams cases[] = {
      {.maxval = 255, .form = t::Form::plain_gray, .odd_every = 0},
      {.maxval = 65535, .form = t::Form::raw_gray},
      {.form = t::Form::plain_bits},
      {.form = t::Form::raw_bits},
      {.maxval = 300, .form = t::Form::pam, .tuple_type = "RGB_ALPHA"},
      {.maxval = 255, .form = t::Form::pam, .tuple_type = "GRAYSCALE_ALPHA"},
      {.form = t::Form::pam, .tuple_type = "BLACKANDWHITE"},
  };
  TempDir dir;
  for (ImageParams params : cases) {
    params.width = 13;
    params.height = 5;
    params.seed = 9;
    const p3::testing::ImagePair pair = p3::testing::random_image(params);
    dir.write("image", pair.colour);
    dir.write("twin.ppm", pair.twin);
    for (const auto& converter : kConverters) {
      for (const Form& form : kForms) {
        SCOPED_TRACE(std::string(converter.name) + " " + ::testing::PrintToString(form.raw) + ", " +
                     pair.colour.substr(0, 2) + " " + params.tuple_type);
        const Result twin = convert(converter.name, dir.path(), with(form.raw, "twin.ppm"));
        const Result raw = convert(converter.name, dir.path(), with(form.raw, "image"));
        ASSERT_EQ(twin.status, 0) << twin.err;
        EXPECT_EQ(raw.status, 0) << raw.err;
        EXPECT_TRUE(raw.out == twin.out) << "the raw output differs from the colour twin's";
      }
    }
  }
}

// The bytes themselves, for a few pixels: a level's one byte, or its two with the most
// significant first, whatever the processor; a sample beyond the maximum is no refusal where the
// pixel's level is within it.
TEST(RawOutput, TheSamplesBytesAreTheLevelsMostSignificantFirst) {
  TempDir dir;
  struct Case {
    const char* image;
    std::vector<std::string> args;
    std::string out;
    std::string fixed_out;  // grayfixed's header layout
  };
  const Case cases[] = {
      {"P3\n2 1\n255\n300 0 0 255 255 252\n",
       {"--raw"},
       std::string("P6\n2 1\n255\n\x64\x64\x64\xfe\xfe\xfe", 17),
       std::string("P6 \n2 1 \n255\n\x64\x64\x64\xfe\xfe\xfe", 19)},
      {"P3\n3 1\n300\n1 1 1 299 299 300 256 256 256\n",
       {"--raw", "--pgm"},
       std::string("P5\n3 1\n300\n\x00\x01\x01\x2b\x01\x00", 17),
       std::string("P5 \n3 1 \n300\n\x00\x01\x01\x2b\x01\x00", 19)},
      {"P3 1 1 65535 65535 65535 65534",
       {"--raw"},
       std::string("P6\n1 1\n65535\n\xff\xfe\xff\xfe\xff\xfe", 19),
       std::string("P6 \n1 1 \n65535\n\xff\xfe\xff\xfe\xff\xfe", 21)},
      {"P3 0 5 255", {"--raw", "--pgm"}, "P5\n0 5\n255\n", "P5 \n0 5 \n255\n"},
  };
  for (const Case& c : cases) {
    dir.write("image.ppm", c.image);
    for (const auto& converter : kConverters) {
      SCOPED_TRACE(std::string(converter.name) + " " + c.image);
      const Result run = convert(converter.name, dir.path(), with(c.args, "image.ppm"));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, fixed(converter.name) ? c.fixed_out : c.out);
    }
  }
}

// The samples of a plain image that netpbm writes, as a colour image's where `copies` is 3: netpbm
// writes a colour image whose samples are all gray as a gray one (P2), and one of maximum 1 as a
// plain bitmap (P1), whose digits may stand without blanks, a 1 for the level 0 and a 0 for the
// level 1; each of their levels stands for `copies` samples.
std::vector<std::int64_t> netpbm_samples(const std::string& image, int copies) {
  std::vector<std::int64_t> levels;
  if (image.rfind("P1", 0) == 0) {
    std::istringstream numbers(image.substr(2));
    std::int64_t width = 0;
    std::int64_t height = 0;
    numbers >> width >> height;
    for (char bit; numbers >> bit;) levels.push_back(bit == '0' ? 1 : 0);
  } else {
    levels = decode_plain(image).samples;
    if (image.rfind("P3", 0) == 0) return levels;
  }
  std::vector<std::int64_t> samples;
  for (const std::int64_t level : levels) samples.insert(samples.end(), copies, level);
  return samples;
}

// netpbm reads the raw output as what it is (pamfile), converts it to PNG (pnmtopng) and writes
// its plain form (pnmtoplainpnm), whose samples are the plain output's.
TEST(RawOutput, NetpbmReadsTheRawOutputAsThePlainOutputsSamples) {
  if (std::system("command -v pamfile pnmtopng pnmtoplainpnm > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "netpbm's pamfile, pnmtopng and pnmtoplainpnm are not installed";
  }
  TempDir dir;
  for (const int maxval : kMaxima) {
    dir.write("image.ppm", image(maxval));
    for (const auto& converter : kConverters) {
      for (const Form& form : {kForms[0], kForms[1]}) {
        const bool gray_form = form.plain.size() == 1;
        SCOPED_TRACE(std::string(converter.name) + " " + ::testing::PrintToString(form.raw) +
                     ", maximum " + std::to_string(maxval));
        const Result plain = convert(converter.name, dir.path(), with(form.plain, "image.ppm"));
        ASSERT_EQ(plain.status, 0) << plain.err;
        const Result raw = convert(converter.name, dir.path(), with(form.raw, "image.ppm"));
        ASSERT_EQ(raw.status, 0) << raw.err;
        dir.write("raw.pnm", raw.out);
        const Result file = shell(dir.path(), "pamfile raw.pnm");
        EXPECT_EQ(file.out, std::string("raw.pnm:\t") + (gray_form ? "PGM" : "PPM") +
                                " raw, 37 by 23  maxval " + std::to_string(maxval) + "\n");
        const Result png = shell(dir.path(),
                                 "pnmtopng raw.pnm > raw.png && pngtopnm raw.png | "
                                 "pnmtoplainpnm");
        const Result netpbm = shell(dir.path(), "pnmtoplainpnm raw.pnm");
        ASSERT_EQ(netpbm.status, 0) << netpbm.err;
        EXPECT_EQ(png.status, 0) << png.err;
        const int copies = gray_form ? 1 : 3;
        const std::vector<std::int64_t> expected = decode_plain(plain.out).samples;
        EXPECT_TRUE(netpbm_samples(netpbm.out, copies) == expected)
            << "netpbm's samples differ from the plain output's";
        // A PNG's samples have 1, 2, 4, 8 or 16 bits: pnmtopng scales those of another maximum.
        if (maxval == 1 || maxval == 255 || maxval == 65535) {
          EXPECT_TRUE(netpbm_samples(png.out, copies) == expected) << "the PNG's samples differ";
        }
      }
    }
  }
}

// The names in a folder, hidden ones included.
std::set<std::string> listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// An image that the raw form cannot hold: a level below 0 or above the maximum (the plain input
// compares no sample with the maximum), a maximum of 0 or above 65535. Refused with the first
// pixel that cannot be written and its level, or the maximum, before anything is written: to
// standard output, or to FILE of -o, which stays as it was, with no other file left beside it.
TEST(RawOutput, AnImageThatTheRawFormCannotHoldIsRefusedWithNothingWritten) {
  TempDir dir;
  struct Case {
    const char* file;
    const char* image;
    std::string what;
  };
  const std::string cannot =
      ", which the raw form cannot hold: its samples are from 0 to the "
      "maximum ";
  const Case cases[] = {
      {"negative.ppm", "P3\n3 1\n255\n1 2 3 -3 -3 -3 -9 0 0\n",
       "pixel 2 of 3 has the gray level -3" + cannot + "255"},
      {"above.ppm", "P3\n2 2\n255\n0 0 0 255 255 255 256 256 257 0 0 0\n",
       "pixel 3 of 4 has the gray level 256" + cannot + "255"},
      {"wide.ppm", "P3\n2 1\n1000\n1000 1000 1000 1001 1001 1002\n",
       "pixel 2 of 2 has the gray level 1001" + cannot + "1000"},
      {"largest.ppm", "P3\n1 1\n65535\n65536 65536 65536\n",
       "pixel 1 of 1 has the gray level 65536" + cannot + "65535"},
      {"zero.ppm", "P3\n1 1\n0\n0 0 0\n",
       "the maximum sample value 0 cannot be written in the raw form, whose maximum is from 1 to "
       "65535"},
      {"huge.ppm", "P3\n1 1\n65536\n7 7 7\n",
       "the maximum sample value 65536 cannot be written in the raw form, whose maximum is from 1 "
       "to 65535"},
      {"negmax.ppm", "P3\n0 1\n-1\n",
       "the maximum sample value -1 cannot be written in the raw form, whose maximum is from 1 to "
       "65535"},
  };
  for (const Case& c : cases) dir.write(c.file, c.image);
  for (const auto& converter : kConverters) {
    for (const Case& c : cases) {
      for (const std::vector<std::string>& form :
           {std::vector<std::string>{"--raw"}, {"--raw", "--pgm"}, {"--raw", "--times"}}) {
        SCOPED_TRACE(std::string(converter.name) + " " + ::testing::PrintToString(form) + " " +
                     c.file);
        const std::string message =
            std::string(converter.name) + ": " + c.file + ": " + c.what + "\n";
        const Result run = convert(converter.name, dir.path(), with(form, c.file));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, message);
        dir.write("out.pnm", "the old image");
        const std::set<std::string> before = listing(dir.path());
        std::vector<std::string> args = {"-o", "out.pnm"};
        args.insert(args.end(), form.begin(), form.end());
        const Result to_file = convert(converter.name, dir.path(), with(args, c.file));
        EXPECT_EQ(to_file.status, 1);
        EXPECT_EQ(to_file.out, "");
        EXPECT_EQ(to_file.err, message);
        EXPECT_EQ(p3::testing::read_file(dir.path() / "out.pnm"), "the old image");
        EXPECT_EQ(listing(dir.path()), before);
      }
    }
  }
}

// A full device takes no byte of the raw image: a write error, status 1, for -o /dev/full and for
// standard output on it.
TEST(RawOutput, AFullDeviceIsAWriteError) {
  TempDir dir;
  dir.write("image.ppm", image(65535));
  for (const auto& converter : kConverters) {
    for (const bool to_stdout : {false, true}) {
      SCOPED_TRACE(std::string(converter.name) + (to_stdout ? " > /dev/full" : " -o /dev/full"));
      RunOptions options;
      options.args = {"--raw", "image.ppm"};
      if (to_stdout) {
        options.stdout_path = "/dev/full";
      } else {
        options.args.insert(options.args.begin(), {"-o", "/dev/full"});
      }
      const Result run = p3::testing::run(converter.name, dir.path(), options);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, std::string(converter.name) + ": " + (to_stdout ? "" : "/dev/full: ") +
                             "write error: No space left on device\n");
    }
  }
}

}  // namespace
