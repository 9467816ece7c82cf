#include "noise_image.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace p3 {
namespace {

constexpr int kLevels = 255;  // samples are values of `rand` modulo 255, so 0 to 254

// "d " for every sample d, padded to four bytes so that a sample is one fixed-size copy.
struct SampleTexts {
  char text[kLevels][4] = {};
  unsigned char length[kLevels] = {};

  SampleTexts() {
    for (int level = 0; level < kLevels; ++level) {
      char* const end = std::to_chars(text[level], text[level] + 3, level).ptr;
      *end = ' ';
      length[level] = static_cast<unsigned char>(end + 1 - text[level]);
    }
  }

  // Copies the text of `level` to `at` (which has room for four bytes) and returns its end.
  char* put(char* at, int level) const {
    std::memcpy(at, text[level], 4);
    return at + length[level];
  }
};

}  // namespace

void write_noise_image(Output& out, unsigned seed, std::int32_t width, std::int32_t height) {
  std::srand(seed);
  out.write("P3\n");
  out.number(width);
  out.put(' ');
  out.number(height);
  out.write(" \n 255");
  const SampleTexts samples;
  for (std::int32_t row = 0; row < height; ++row) {
    out.put('\n');
    for (std::int32_t column = 0; column < width; ++column) {
      // The draws are taken in order and written in reverse: the first draw is the blue sample.
      const int first = std::rand() % kLevels;
      const int second = std::rand() % kLevels;
      const int third = std::rand() % kLevels;
      char* const start = out.room(12);
      char* p = samples.put(start, third);
      p = samples.put(p, second);
      p = samples.put(p, first);
      out.advance(static_cast<std::size_t>(p - start));
    }
  }
}

}  // namespace p3
