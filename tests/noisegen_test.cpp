// The noise image as written for chosen seeds, against what the platform's generator yields for
// those seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "captured_output.h"
#include "noise_image.h"
#include "p3_input.h"
#include "rand_values.h"
#include "text_difference.h"

namespace {

using p3::testing::captured_output;
using p3::testing::rand_values;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::size_t kDraws = std::size_t{3} * kWidth * kHeight;

std::string noise_image(unsigned seed) {
  return captured_output([seed](p3::Output& out) { p3::write_noise_image(out, seed); });
}

// One pixel from its three draws: the third, the second and the first, modulo 255.
std::string pixel_text(const std::vector<int>& values, std::size_t pixel) {
  std::string text;
  for (int draw = 2; draw >= 0; --draw)
    text += std::to_string(values[3 * pixel + draw] % 255) + ' ';
  return text;
}

class NoiseImage : public ::testing::TestWithParam<unsigned> {};

TEST_P(NoiseImage, IsTheHeaderThenOneLineOfPixelsPerRow) {
  const std::string image = noise_image(GetParam());
  const std::vector<int> values = rand_values(GetParam(), kDraws);

  ASSERT_GE(image.size(), 17u);
  EXPECT_EQ(image.substr(0, 16), "P3\n800 600 \n 255");
  EXPECT_EQ(image[16], '\n') << "the first row supplies the newline after 255";
  EXPECT_EQ(std::count(image.begin(), image.end(), '\n'), 602);
  EXPECT_EQ(image.back(), ' ') << "nothing follows the blank after the last sample";
  // The first value drawn after seeding is the first pixel's blue sample, the third its red.
  const std::string start = "P3\n800 600 \n 255\n" + pixel_text(values, 0) + pixel_text(values, 1);
  EXPECT_EQ(image.substr(0, start.size()), start);

  std::string expected = "P3\n800 600 \n 255";
  for (int row = 0; row < kHeight; ++row) {
    expected += '\n';
    for (int column = 0; column < kWidth; ++column) {
      expected += pixel_text(values, static_cast<std::size_t>(row) * kWidth + column);
    }
  }
  EXPECT_EQ(p3::testing::text_difference(image, expected), "");
}

// The converters' own reader takes the image whole, and every sample is its draw modulo 255: a
// draw that is a multiple of 255 gives 0, one 254 past a multiple gives 254, and the maximum 255
// of the header never occurs.
TEST_P(NoiseImage, ReadsBackAsTheDrawsModulo255) {
  const std::string image = noise_image(GetParam());
  const std::vector<int> values = rand_values(GetParam(), kDraws);

  std::vector<char> window(1 << 16);
  p3::Tokenizer input(image, window);
  const p3::Header header = p3::read_header(input);
  EXPECT_EQ(std::string(header.magic), "P3");
  EXPECT_EQ(header.width, kWidth);
  EXPECT_EQ(header.height, kHeight);
  EXPECT_EQ(header.maxval, 255);
  ASSERT_EQ(header.pixels, kWidth * kHeight);
  std::vector<std::int32_t> red(std::size_t{kWidth} * kHeight);
  std::vector<std::int32_t> green(red.size());
  std::vector<std::int32_t> blue(red.size());
  p3::read_pixels(input, red.data(), green.data(), blue.data(), header.pixels);

  int multiples = 0;
  int one_short = 0;
  for (std::size_t pixel = 0; pixel < red.size(); ++pixel) {
    const std::int32_t samples[3] = {blue[pixel], green[pixel], red[pixel]};
    for (int draw = 0; draw < 3; ++draw) {
      const int value = values[3 * pixel + draw];
      ASSERT_EQ(samples[draw], value % 255) << "pixel " << pixel << ", draw " << draw + 1;
      if (value % 255 == 0) ++multiples;
      if (value % 255 == 254) ++one_short;
    }
  }
  // The seed must have drawn both edge values for the check above to have covered them.
  EXPECT_GT(multiples, 0);
  EXPECT_GT(one_short, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoiseImage, ::testing::Values(1u, 42u, 1766069032u, 0xFFFFFFFFu));

TEST(NoiseImageDraws, TakesThreeValuesPerPixelAndNoOther) {
  const unsigned seed = 7;
  const std::vector<int> values = rand_values(seed, kDraws + 1);
  noise_image(seed);
  EXPECT_EQ(std::rand(), values.back())
      << "the next value after the image is the one after its " << kDraws << " draws";
}

}  // namespace
