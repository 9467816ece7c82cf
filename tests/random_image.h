#pragma once

#include <string>

namespace p3::testing {

// A random colour image in loose P3 text (any whitespace, signs, leading zeros, samples beyond the
// maximum) and its gray image in both forms, computed here from the samples: the model that the
// converters' output is held against.
struct ImagePair {
  std::string colour;
  std::string gray;
  std::string pgm;  // the gray form, with --pgm
};

// `width` by `height` pixels under the maximum `maxval`, drawn from `seed`: samples from 0 to the
// maximum, but one in `odd_every` (none where it is 0) from -1000 to 999.
ImagePair random_image(int width, int height, unsigned seed, int maxval = 255, int odd_every = 16);

}  // namespace p3::testing
