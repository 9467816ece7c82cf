#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace p3::testing {

// The tests' one builder of images: a random colour image, plain or raw, and its gray image in
// both forms, computed here from the samples (the model that the converters' output is held
// against), with the samples themselves for the tests of the reader.
enum class Form {
  plain,       // loose P3 text: any whitespace, signs, leading zeros, samples beyond the maximum
  raw,         // P6: one byte a sample up to a maximum of 255, two (the most significant first)
               // beyond
  plain_gray,  // P2: loose text as in P3, one sample a pixel
  raw_gray,    // P5: as P6, one sample a pixel
  plain_bits,  // P1: '0' or '1' a pixel, with or without whitespace and comments between; the
               // maximum is 1, and a 1 is black (level 0)
  raw_bits,    // P4: eight pixels a byte, rows padded to a byte with random bits
  pam,         // P7 of `tuple_type`, its alpha samples random
};

struct ImageParams {
  int width = 1;
  int height = 1;
  unsigned seed = 1;
  int maxval = 255;
  Form form = Form::plain;
  // The plain form only: one sample in `odd_every` (none where it is 0) is drawn from
  // -`odd_range` to `odd_range` - 1 instead of from 0 to the maximum.
  int odd_every = 16;
  int odd_range = 1000;
  // Form::pam only: RGB, RGB_ALPHA, GRAYSCALE, GRAYSCALE_ALPHA, BLACKANDWHITE (whose maximum is 1
  // whatever `maxval` says) or BLACKANDWHITE_ALPHA.
  std::string tuple_type = "RGB";
};

struct ImagePair {
  std::string colour;  // the image in its form
  std::string twin;    // the plain colour form (P3) of the same levels and maximum
  std::string gray;
  std::string pgm;  // the gray form, with --pgm
  std::vector<std::int32_t> red, green, blue;
};

ImagePair random_image(const ImageParams& params);

// `width` by `height` pixels of the plain form under the maximum `maxval`, drawn from `seed`:
// samples from 0 to the maximum, but one in `odd_every` (none where it is 0) from -1000 to 999.
ImagePair random_image(int width, int height, unsigned seed, int maxval = 255, int odd_every = 16);

// A raw image's text written out byte by byte: `header`, then `bytes`, each a byte's value.
std::string raw_text(std::string_view header, std::initializer_list<int> bytes);

}  // namespace p3::testing
