// The generator programs as built: they seed their picture with the clock, ignore arguments and
// standard input, and report a failed write.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "captured_output.h"
#include "noise_image.h"
#include "p3_input.h"
#include "program_run.h"
#include "stripe_image.h"
#include "temp_dir.h"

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

// Ways to start a generator that must not change what it writes.
struct Invocation {
  const char* what;
  std::vector<std::string> args;
  std::string input;
};

const std::vector<Invocation> kInvocations = {
    {"no arguments, empty standard input", {}, ""},
    {"arguments", {"-h", "--seed=1", "imagen_ascii.ppm"}, ""},
    {"an image on standard input", {}, "P3\n1 1\n255\n1 2 3\n"},
};

// A run's output is the picture of the second at which it read the clock: one of the seconds
// from just before the program started to just after it ended, as `time` gives them, in their low
// 32 bits. Two runs that read the clock within one second thus write the same bytes.
TEST(GeneratorRun, WritesThePictureOfTheClockWhateverItIsGiven) {
  for (const Generator& generator : kGenerators) {
    for (const Invocation& invocation : kInvocations) {
      SCOPED_TRACE(std::string(generator.program) + " with " + invocation.what);
      TempDir dir;
      RunOptions options;
      options.args = invocation.args;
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
      std::vector<std::int32_t> red(generator.width * generator.height), green(red.size()),
          blue(red.size());
      p3::read_pixels(input, red.data(), green.data(), blue.data(), header.pixels);
    }
  }
}

TEST(GeneratorRun, ReportsAFailedWrite) {
  for (const Generator& generator : kGenerators) {
    SCOPED_TRACE(generator.program);
    TempDir dir;
    RunOptions options;
    options.stdout_path = "/dev/full";
    const p3::testing::Run run = p3::testing::run(generator.program, dir.path(), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(generator.program) + ": write error: No space left on device\n");
  }
}

}  // namespace
