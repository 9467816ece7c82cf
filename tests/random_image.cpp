/*
 * Draws samples from one seeded generator and writes each into the loosely spelled colour text
 * while summing it, so that both gray texts follow from the very same numbers and equal arguments
 * give equal images.
 */
#include "random_image.h"

#include <random>

namespace p3::testing {

ImagePair random_image(int width, int height, unsigned seed, int maxval, int odd_every) {
  std::mt19937 random(seed);
  const char* const separators[] = {" ", "\n", "\t", "\r\n", "  "};
  ImagePair pair;
  // Appended rather than "P3\n" + std::string, which GCC 12 for s390x flags with a false
  // -Wrestrict.
  const std::string header =
      std::to_string(width) + " " + std::to_string(height) + "\n" + std::to_string(maxval) + "\n";
  pair.colour = "P3\n";
  pair.colour += header;
  // Copied while it holds only the magic and header, which both P3 texts share.
  pair.gray = pair.colour;
  pair.pgm = "P2\n";
  pair.pgm += header;
  for (int pixel = 0; pixel < width * height; ++pixel) {
    long long sum = 0;
    for (int channel = 0; channel < 3; ++channel) {
      // Testing for 0 first avoids a remainder by zero.
      const bool odd = odd_every != 0 && random() % odd_every == 0;
      const int sample = odd ? static_cast<int>(random() % 2000) - 1000
                             : static_cast<int>(random() % (maxval + 1));
      sum += sample;
      // A negative sample gets no prefix: 7 may become "+07", but "+0-5" would be no number.
      pair.colour += (random() % 9 == 0 && sample >= 0 ? "+0" : "") + std::to_string(sample);
      pair.colour += separators[random() % 5];
    }
    // Division truncates toward zero and nothing is clamped: samples 1, -2 and -1 give -2 / 3 = 0.
    const std::string level = std::to_string(sum / 3) + " ";
    for (int copy = 0; copy < 3; ++copy) pair.gray += level;
    pair.pgm += level;
  }
  return pair;
}

}  // namespace p3::testing
