// The generator programs as built: without options they seed their picture with the clock and
// ignore standard input; --seed, --size and --maxval choose the picture, --raw its form; a failed
// write is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "captured_output.h"
#include "noise_image.h"
#include "p3_input.h"
#include "program_run.h"
#include "stripe_image.h"
#include "temp_dir.h"
#include "tokenizer.h"

namespace {

using p3::testing::captured_output;
using p3::testing::RunOptions;
using p3::testing::TempDir;

struct Generator {
  const char* program;
  int width;
  int height;
  std::string (*image)(unsigned seed);  // the picture for a seed, written in this process
};

const std::vector<Generator> kGenerators = {
    {"noisegen", 800, 600,
     [](unsigned seed) {
       return captured_output([seed](p3::Output& out) { p3::write_noise_image(out, seed); });
     }},
    {"stripegen", 800, 800,
     [](unsigned seed) {
       return captured_output([seed](p3::Output& out) {
         p3::write_stripe_header(out);
         p3::write_stripe_rows(out, seed);
       });
     }},
};

// Ways to start a generator without options, which must not change what it writes.
struct Invocation {
  const char* what;
  std::string input;
};

const std::vector<Invocation> kInvocations = {
    {"empty standard input", ""},
    {"an image on standard input", "P3\n1 1\n255\n1 2 3\n"},
};

// A run's output is the picture of the second at which it read the clock: one of the seconds
// from just before the program started to just after it ended, as `time` gives them, in their low
// 32 bits. Two runs that read the clock within one second thus write the same bytes.
TEST(GeneratorRun, WithoutOptionsWritesThePictureOfTheClock) {
  for (const Generator& generator : kGenerators) {
    for (const Invocation& invocation : kInvocations) {
      SCOPED_TRACE(std::string(generator.program) + " with " + invocation.what);
      TempDir dir;
      RunOptions options;
      options.input = invocation.input;
      const std::time_t before = std::time(nullptr);
      const p3::testing::Run run = p3::testing::run(generator.program, dir.path(), options);
      const std::time_t after = std::time(nullptr);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");

      bool matched = false;
      for (std::time_t second = before; second <= after && !matched; ++second) {
        matched = run.out == generator.image(static_cast<unsigned>(second));
      }
      EXPECT_TRUE(matched) << "the output is the picture of no second from " << before << " to "
                           << after;

      // The converters' reader takes it whole.
      std::vector<char> window(1 << 16);
      p3::Tokenizer input(run.out, window);
      const p3::Header header = p3::read_header(input);
      EXPECT_EQ(std::string(header.magic), "P3");
      EXPECT_EQ(header.maxval, 255);
      ASSERT_EQ(header.width, generator.width);
      ASSERT_EQ(header.height, generator.height);
      std::vector<std::int32_t> red(static_cast<std::size_t>(generator.width) * generator.height);
      std::vector<std::int32_t> green(red.size());
      std::vector<std::int32_t> blue(red.size());
      p3::read_pixels(input, header, red.data(), green.data(), blue.data(), header.pixels);
    }
  }
}

// --seed N gives the picture of the second whose value is N, as this process draws it from srand
// and rand itself.
TEST(GeneratorRun, WritesThePictureOfTheSeedAskedFor) {
  for (const Generator& generator : kGenerators) {
    for (const unsigned seed : {0u, 7u, 1766000000u, 4294967295u}) {
      SCOPED_TRACE(std::string(generator.program) + " --seed " + std::to_string(seed));
      TempDir dir;
      RunOptions options;
      options.args = {"--seed", std::to_string(seed)};
      const p3::testing::Run run = p3::testing::run(generator.program, dir.path(), options);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(run.out == generator.image(seed)) << "not the picture of the seed";
    }
  }
}

// The GNU C library's srand takes the seed 0 as 1, which the generators keep, as --help says: the
// two seeds write one picture.
TEST(GeneratorRun, SeedsZeroAndOneWriteTheSamePicture) {
#ifndef __GLIBC__
  GTEST_SKIP() << "this C library is not the GNU C library";
#endif
  for (const Generator& generator : kGenerators) {
    SCOPED_TRACE(generator.program);
    TempDir dir;
    RunOptions options;
    options.args = {"--seed", "0"};
    const p3::testing::Run zero = p3::testing::run(generator.program, dir.path(), options);
    options.args = {"--seed", "1"};
    const p3::testing::Run one = p3::testing::run(generator.program, dir.path(), options);
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(one.status, 0);
    EXPECT_TRUE(zero.out == one.out) << "seeds 0 and 1 write different pictures";
  }
}

// --size W x H: the header in the usual layout with those numbers, one line per row, and the
// picture of the seed at that size.
TEST(GeneratorRun, NoiseOfTheSizeAskedFor) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1, 1}, Size{3, 2}, Size{2000, 1}, Size{1, 70}}) {
    const std::string text = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(text);
    TempDir dir;
    RunOptions options;
    options.args = {"--size=" + text, "--seed", "5"};
    const p3::testing::Run run = p3::testing::run("noisegen", dir.path(), options);
    EXPECT_EQ(run.status, 0);
    const std::string header =
        "P3\n" + std::to_string(size.width) + " " + std::to_string(size.height) + " \n 255";
    EXPECT_EQ(run.out.substr(0, header.size()), header);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), size.height + 2);
    EXPECT_EQ(run.out, captured_output([&size](p3::Output& out) {
                p3::write_noise_image(out, 5, size.width, size.height);
              }));
    // Every row holds its width in pixels.
    std::vector<char> window(1 << 16);
    p3::Tokenizer input(run.out, window);
    const p3::Header read = p3::read_header(input);
    EXPECT_EQ(read.width, size.width);
    EXPECT_EQ(read.height, size.height);
    std::size_t row_start = header.size();  // each row begins with a newline
    for (int row = 0; row < size.height; ++row) {
      const std::size_t next = run.out.find('\n', row_start + 1);
      const std::string line = run.out.substr(row_start + 1, next - row_start - 1);
      EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 3 * size.width) << "row " << row;
      row_start = next;
    }
  }
}

// --maxval M: the header's third line says M, and the picture of the seed has every sample taken
// modulo M; 255 is the image written without --maxval, byte for byte.
TEST(GeneratorRun, NoiseOfTheMaximumAskedFor) {
  const auto noisegen = [](const std::vector<std::string>& args) {
    TempDir dir;
    RunOptions options;
    options.args = args;
    const p3::testing::Run run = p3::testing::run("noisegen", dir.path(), options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    return run.out;
  };
  const std::string plain = noisegen({"--seed", "5", "--size", "40x30"});
  for (const int maxval : {1, 2, 255, 256, 1023, 4095, 65535}) {
    SCOPED_TRACE(maxval);
    const std::string out =
        noisegen({"--seed", "5", "--maxval=" + std::to_string(maxval), "--size", "40x30"});
    const std::string header = "P3\n40 30 \n " + std::to_string(maxval) + "\n";
    EXPECT_EQ(out.substr(0, header.size()), header);
    EXPECT_EQ(out, captured_output([maxval](p3::Output& out) {
                p3::write_noise_image(out, 5, 40, 30, maxval);
              }));
    if (maxval == 255) {
      EXPECT_TRUE(out == plain) << "--maxval 255 is not the default image";
    }
  }
}

// The samples and header numbers of an image, as the converters' reader takes them.
struct Samples {
  std::string magic;
  std::int32_t width, height, maxval;
  std::vector<std::int32_t> red, green, blue;
  bool operator==(const Samples&) const = default;
};

Samples samples_of(const std::string& image) {
  std::vector<char> window(1 << 16);
  p3::Tokenizer input(image, window);
  const p3::Header header = p3::read_header(input);
  const auto pixels = static_cast<std::size_t>(std::max(header.pixels, 0));
  Samples samples{header.magic,
                  header.width,
                  header.height,
                  header.maxval,
                  std::vector<std::int32_t>(pixels),
                  std::vector<std::int32_t>(pixels),
                  std::vector<std::int32_t>(pixels)};
  p3::read_pixels(input, header, samples.red.data(), samples.green.data(), samples.blue.data(),
                  header.pixels);
  return samples;
}

// --raw: the same picture sample for sample in the raw form, under netpbm's header layout, with
// two bytes a sample above a maximum of 255; every raw byte after the header is a sample.
TEST(GeneratorRun, RawIsThePictureOfThePlainFormSampleForSample) {
  struct Case {
    const char* program;
    std::vector<std::string> options;
    const char* header;
    std::size_t sample_bytes;
  };
  const Case cases[] = {
      {"noisegen", {"--seed", "5", "--size", "40x30"}, "P6\n40 30\n255\n", 1},
      {"noisegen", {"--seed", "5", "--size", "40x30", "--maxval", "1"}, "P6\n40 30\n1\n", 1},
      {"noisegen", {"--seed", "6", "--size", "7x3", "--maxval", "256"}, "P6\n7 3\n256\n", 2},
      {"noisegen", {"--seed", "6", "--maxval", "65535"}, "P6\n800 600\n65535\n", 2},
      {"stripegen", {"--seed", "7"}, "P6\n800 800\n255\n", 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunOptions options;
    options.args = c.options;
    const p3::testing::Run plain = p3::testing::run(c.program, dir.path(), options);
    options.args.emplace_back("--raw");
    const p3::testing::Run raw = p3::testing::run(c.program, dir.path(), options);
    SCOPED_TRACE(c.program + (" " + c.options.back()));
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(raw.status, 0);
    EXPECT_EQ(raw.err, "");
    EXPECT_EQ(raw.out.substr(0, std::string(c.header).size()), c.header);
    Samples expected = samples_of(plain.out);
    const Samples got = samples_of(raw.out);
    EXPECT_EQ(raw.out.size(),
              std::string(c.header).size() + 3 * c.sample_bytes * expected.red.size());
    expected.magic = "P6";
    EXPECT_TRUE(got == expected) << "the raw image's samples differ from the plain form's";
  }
}

}  // namespace
