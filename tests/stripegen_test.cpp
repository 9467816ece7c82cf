// The stripe pattern as written for chosen seeds, against the picture that the platform's
// generator yields for those seeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "captured_output.h"
#include "rand_values.h"
#include "stripe_image.h"
#include "text_difference.h"

namespace {

using p3::testing::captured_output;
using p3::testing::rand_values;

constexpr int kSize = 800;
constexpr int kBand = 100;
constexpr std::string_view kHeader = "P3\n800 800 \n255 \n";
constexpr int kHeaderLines = 3;

std::string stripe_image(unsigned seed) {
  return captured_output([seed](p3::Output& out) {
    p3::write_stripe_header(out);
    p3::write_stripe_rows(out, seed);
  });
}

// Each row's draw: a value of the generator modulo 100, one per row.
std::vector<int> row_draws(unsigned seed) {
  std::vector<int> draws = rand_values(seed, kSize);
  for (int& draw : draws) draw %= 100;
  return draws;
}

// Which rows are reversed (their first band red with the complement rather than the draw), as the
// picture follows from the draws: row 0 is regular; a row 100, 200, ..., 700 is reversed when it
// repeats the draw of a regular row above; any other row is reversed when it repeats the draw of a
// reversed row above.
std::vector<bool> reversed_rows(const std::vector<int>& draws) {
  std::vector<bool> reversed(kSize, false);
  for (int row = 1; row < kSize; ++row) {
    const bool repeats = draws[row] == draws[row - 1];
    reversed[row] = row % kBand == 0 ? repeats && !reversed[row - 1] : repeats && reversed[row - 1];
  }
  return reversed;
}

std::string pixel_line(int red, int green, int blue) {
  return std::to_string(red) + ' ' + std::to_string(green) + ' ' + std::to_string(blue) + " \n";
}

int green_of(int row, int draw) {
  return row <= 255 ? 255 - row : draw;
}

// The pixel line of every pixel of band `band` in row `row`.
std::string band_line(int row, int band, int draw, bool reversed) {
  const bool red_is_draw = (band % 2 == 0) != reversed;
  return pixel_line(red_is_draw ? draw : 255 - draw, green_of(row, draw), 255 - draw);
}

std::string expected_image(const std::vector<int>& draws) {
  const std::vector<bool> reversed = reversed_rows(draws);
  std::string image(kHeader);
  for (int row = 0; row < kSize; ++row) {
    for (int band = 0; band < kSize / kBand; ++band) {
      const std::string line = band_line(row, band, draws[row], reversed[row]);
      for (int column = 0; column < kBand; ++column) image += line;
    }
  }
  return image;
}

// The image's lines, each with its newline: the three of the header, then one per pixel.
std::vector<std::string_view> lines_of(std::string_view image) {
  std::vector<std::string_view> lines;
  while (!image.empty()) {
    const std::size_t end = image.find('\n');
    const std::size_t length = end == std::string_view::npos ? image.size() : end + 1;
    lines.push_back(image.substr(0, length));
    image.remove_prefix(length);
  }
  return lines;
}

TEST(StripeImage, HeaderIsTheSeventeenBytes) {
  const std::string header = captured_output([](p3::Output& out) { p3::write_stripe_header(out); });
  EXPECT_EQ(header, kHeader);
  EXPECT_EQ(header.size(), 17u);
}

class StripeImageSeeds : public ::testing::TestWithParam<unsigned> {};

TEST_P(StripeImageSeeds, IsTheBandsRampAndRowLevelsOfTheDraws) {
  const std::string image = stripe_image(GetParam());
  EXPECT_EQ(lines_of(image).size(), kSize * kSize + 3u);
  EXPECT_EQ(image.back(), '\n');
  EXPECT_EQ(p3::testing::text_difference(image, expected_image(row_draws(GetParam()))), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, StripeImageSeeds,
                         ::testing::Values(1u, 42u, 1766069032u, 0xFFFFFFFFu));

TEST(StripeImage, TakesOneValuePerRowAndNoOther) {
  const unsigned seed = 7;
  const std::vector<int> values = rand_values(seed, kSize + 1);
  stripe_image(seed);
  EXPECT_EQ(std::rand(), values.back());
}

// Draws where one of the pattern's rules decides a row's phase. Each case names the first row of
// interest in a draw sequence (or -1 where the sequence has no such place) and lists whether that
// row and the ones after it are reversed; a seed that draws such a sequence is searched for.
struct PhaseCase {
  const char* what;
  std::function<int(const std::vector<int>&)> find;
  std::vector<bool> reversed;
};

// The first row above 0 at which `rows` consecutive rows, the first of them regular (it differs
// from the row above), repeat one draw, ending before a different draw, with `at(row)` true of the
// first repeating row (the second of the run).
int find_repeat(const std::vector<int>& d, int rows, const std::function<bool(int)>& at) {
  for (int row = 2; row + rows < kSize; ++row) {
    if (!at(row) || d[row - 1] == d[row - 2]) continue;
    bool run = true;
    for (int k = 0; k < rows - 1; ++k) run = run && d[row + k] == d[row - 1];
    if (run && d[row + rows - 1] != d[row - 1]) return row - 1;
  }
  return -1;
}

const std::vector<PhaseCase> kPhaseCases = {
    {"row 0 draws 0, the starting red: row 0 and row 1 stay regular",
     [](const std::vector<int>& d) { return d[0] == 0 ? 0 : -1; },
     {false, false}},
    {"a row of 100 to 700 repeats the draw of the row above: it alone is reversed",
     [](const std::vector<int>& d) {
       return find_repeat(d, 2, [](int r) { return r % 100 == 0; });
     },
     {false, true, false}},
    {"the row after such a row repeats the draw again: the reversal lasts two rows",
     [](const std::vector<int>& d) {
       return find_repeat(d, 3, [](int r) { return r % 100 == 0; });
     },
     {false, true, true, false}},
    {"any other row repeats the draw of a regular row above: it stays regular",
     [](const std::vector<int>& d) {
       return find_repeat(d, 2, [](int r) { return r % 100 != 0; });
     },
     {false, false, false}},
};

TEST(StripeImage, RowRuleReversesTheRowsItShould) {
  for (const PhaseCase& phase_case : kPhaseCases) {
    SCOPED_TRACE(phase_case.what);
    unsigned seed = 0;
    int first = -1;
    while (first < 0 && ++seed < 1000000) first = phase_case.find(row_draws(seed));
    ASSERT_GE(first, 0) << "no seed below 1000000 draws such rows";
    SCOPED_TRACE("seed " + std::to_string(seed) + ", from row " + std::to_string(first));

    const std::vector<int> draws = row_draws(seed);
    const std::string image = stripe_image(seed);
    const std::vector<std::string_view> lines = lines_of(image);
    ASSERT_EQ(lines.size(), kSize * kSize + 3u);
    const auto line = [&lines](int row, int column) {
      return std::string(lines[kHeaderLines + static_cast<std::size_t>(row) * kSize + column]);
    };
    for (std::size_t k = 0; k < phase_case.reversed.size(); ++k) {
      const int row = first + static_cast<int>(k);
      const bool reversed = phase_case.reversed[k];
      SCOPED_TRACE("row " + std::to_string(row) + " draws " + std::to_string(draws[row]));
      for (const int column : {0, 99, 100, 199, 700, 799}) {
        EXPECT_EQ(line(row, column), band_line(row, column / kBand, draws[row], reversed))
            << "column " << column;
      }
    }
    EXPECT_EQ(p3::testing::text_difference(image, expected_image(draws)), "");
  }
}

// Row 0 is regular whatever it draws: the red it starts from stands for none of the row's values,
// so the first band is the draw and the second its complement. A starting red that equals some
// row's complement (156 to 255) would reverse row 0 for the seeds whose first draw that is; one
// that equals a draw (0 to 99) changes nothing, since the column rule turns any red but the
// complement into the draw.
TEST(StripeImage, RowZeroIsRegularWhateverItDraws) {
  std::vector<unsigned> seed_of(100, 0);
  int found = 0;
  for (unsigned seed = 1; found < 100 && seed < 1000000; ++seed) {
    const int draw = rand_values(seed, 1)[0] % 100;
    if (seed_of[draw] == 0) seed_of[draw] = seed, ++found;
  }
  ASSERT_EQ(found, 100) << "no seed below 1000000 for some first draw";
  // Each pattern is left whole in a buffer that holds more than the longest, which is never
  // drained: a hundred patterns through files would take seconds.
  std::vector<char> buffer(static_cast<std::size_t>(kSize) * kSize * 13 + 64);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  for (int draw = 0; draw < 100; ++draw) {
    SCOPED_TRACE("draw " + std::to_string(draw) + ", seed " + std::to_string(seed_of[draw]));
    std::string row;
    for (int band = 0; band < kSize / kBand; ++band) {
      const std::string line = band_line(0, band, draw, false);
      for (int column = 0; column < kBand; ++column) row += line;
    }
    p3::Output out(null, buffer);
    p3::write_stripe_rows(out, seed_of[draw]);
    EXPECT_EQ(std::string_view(buffer.data(), row.size()), row);
  }
  ::close(null);
}

// The worked case of a row 0 draw of 0, spelled out: red 0 in the first band, 255 in the next.
TEST(StripeImage, RowZeroDrawingZeroStartsWithRedZero) {
  unsigned seed = 1;
  while (rand_values(seed, 1)[0] % 100 != 0) ++seed;
  SCOPED_TRACE("seed " + std::to_string(seed));
  const std::string image = stripe_image(seed);
  const std::vector<std::string_view> lines = lines_of(image);
  ASSERT_EQ(lines.size(), kSize * kSize + 3u);
  EXPECT_EQ(lines[kHeaderLines + 0], "0 255 255 \n");
  EXPECT_EQ(lines[kHeaderLines + 99], "0 255 255 \n");
  EXPECT_EQ(lines[kHeaderLines + 100], "255 255 255 \n");
  EXPECT_EQ(lines[kHeaderLines + 799], "255 255 255 \n");
}

}  // namespace
