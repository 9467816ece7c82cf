// The noise image as written for chosen seeds and maxima, against what the platform's generator
// yields for those seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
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

// A seed, and the maximum that every sample is taken modulo (255 unless asked otherwise).
struct Noise {
  unsigned seed;
  int maxval;
};

std::ostream& operator<<(std::ostream& os, const Noise& noise) {
  return os << "seed " << noise.seed << ", maxval " << noise.maxval;
}

std::string noise_image(const Noise& noise) {
  return captured_output([&noise](p3::Output& out) {
    p3::write_noise_image(out, noise.seed, kWidth, kHeight, noise.maxval);
  });
}

// One pixel from its three draws: the third, the second and the first, modulo `maxval`.
std::string pixel_text(const std::vector<int>& values, std::size_t pixel, int maxval) {
  std::string text;
  for (int draw = 2; draw >= 0; --draw)
    text += std::to_string(values[3 * pixel + draw] % maxval) + ' ';
  return text;
}

class NoiseImage : public ::testing::TestWithParam<Noise> {};

TEST_P(NoiseImage, IsTheHeaderThenOneLineOfPixelsPerRow) {
  const int maxval = GetParam().maxval;
  const std::string image = noise_image(GetParam());
  const std::vector<int> values = rand_values(GetParam().seed, kDraws);

  const std::string header = "P3\n800 600 \n " + std::to_string(maxval);
  ASSERT_GE(image.size(), header.size() + 1);
  EXPECT_EQ(image.substr(0, header.size()), header);
  EXPECT_EQ(image[header.size()], '\n') << "the first row supplies the newline after the maximum";
  EXPECT_EQ(std::count(image.begin(), image.end(), '\n'), 602);
  EXPECT_EQ(image.back(), ' ') << "nothing follows the blank after the last sample";
  // The first value drawn after seeding is the first pixel's blue sample, the third its red.
  const std::string start =
      header + '\n' + pixel_text(values, 0, maxval) + pixel_text(values, 1, maxval);
  EXPECT_EQ(image.substr(0, start.size()), start);

  std::string expected = header;
  for (int row = 0; row < kHeight; ++row) {
    expected += '\n';
    for (int column = 0; column < kWidth; ++column) {
      expected += pixel_text(values, static_cast<std::size_t>(row) * kWidth + column, maxval);
    }
  }
  EXPECT_EQ(p3::testing::text_difference(image, expected), "");
  if (maxval == 255) {
    const unsigned seed = GetParam().seed;
    EXPECT_TRUE(image ==
                captured_output([seed](p3::Output& out) { p3::write_noise_image(out, seed); }))
        << "a maximum of 255 is not the default image";
  }
}

// The converters' own reader takes the image whole, and every sample is its draw modulo the
// maximum: a draw that is a multiple of the maximum gives 0, one short of a multiple gives the
// maximum less one, and the maximum of the header itself never occurs.
TEST_P(NoiseImage, ReadsBackAsTheDrawsModuloTheMaximum) {
  const int maxval = GetParam().maxval;
  const std::string image = noise_image(GetParam());
  const std::vector<int> values = rand_values(GetParam().seed, kDraws);

  std::vector<char> window(1 << 16);
  p3::Tokenizer input(image, window);
  const p3::Header header = p3::read_header(input);
  EXPECT_EQ(std::string(header.magic), "P3");
  EXPECT_EQ(header.width, kWidth);
  EXPECT_EQ(header.height, kHeight);
  EXPECT_EQ(header.maxval, maxval);
  ASSERT_EQ(header.pixels, kWidth * kHeight);
  std::vector<std::int32_t> red(std::size_t{kWidth} * kHeight);
  std::vector<std::int32_t> green(red.size());
  std::vector<std::int32_t> blue(red.size());
  p3::read_pixels(input, header, red.data(), green.data(), blue.data(), header.pixels);

  int multiples = 0;
  int one_short = 0;
  for (std::size_t pixel = 0; pixel < red.size(); ++pixel) {
    const std::int32_t samples[3] = {blue[pixel], green[pixel], red[pixel]};
    for (int draw = 0; draw < 3; ++draw) {
      const int value = values[3 * pixel + draw];
      ASSERT_EQ(samples[draw], value % maxval) << "pixel " << pixel << ", draw " << draw + 1;
      if (value % maxval == 0) ++multiples;
      if (value % maxval == maxval - 1) ++one_short;
    }
  }
  // The seed must have drawn both edge values for the check above to have covered them.
  EXPECT_GT(multiples, 0);
  EXPECT_GT(one_short, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NoiseImage,
                         ::testing::Values(Noise{1, 255}, Noise{42, 255}, Noise{1766069032, 255},
                                           Noise{0xFFFFFFFF, 255}));

// Maxima from the least to a 16-bit image's, on either side of 255 and at the 10- and 12-bit
// images' maxima, where the samples take three to five digits.
INSTANTIATE_TEST_SUITE_P(Maxima, NoiseImage,
                         ::testing::Values(Noise{7, 1}, Noise{7, 2}, Noise{7, 254}, Noise{7, 256},
                                           Noise{7, 1023}, Noise{7, 4095}, Noise{7, 65535},
                                           Noise{0xFFFFFFFF, 65535}));

TEST(NoiseImageDraws, TakesThreeValuesPerPixelAndNoOther) {
  const unsigned seed = 7;
  const std::vector<int> values = rand_values(seed, kDraws + 1);
  noise_image({seed, 255});
  EXPECT_EQ(std::rand(), values.back())
      << "the next value after the image is the one after its " << kDraws << " draws";
}

}  // namespace
