#include "random_image.h"

#include <random>

#include "gray_text.h"

namespace p3::testing {

ImagePair random_image(const ImageSpec& spec) {
  std::mt19937 random(spec.seed);
  const char* const separators[] = {" ", "\n", "\t", "\r\n", "  "};
  const bool raw = spec.form == Form::raw;
  ImagePair pair;
  // Appended rather than "P3\n" + std::string, which GCC 12 for s390x flags with a false
  // -Wrestrict.
  pair.colour = raw ? "P6\n" : "P3\n";
  pair.colour += std::to_string(spec.width) + " " + std::to_string(spec.height) + "\n" +
                 std::to_string(spec.maxval) + "\n";
  const auto maxval = static_cast<unsigned>(spec.maxval);
  const auto odd_span = 2 * static_cast<std::uint32_t>(spec.odd_range);
  for (int pixel = 0; pixel < spec.width * spec.height; ++pixel) {
    for (std::vector<std::int32_t>* channel : {&pair.red, &pair.green, &pair.blue}) {
      int sample = 0;
      if (raw) {
        sample = static_cast<int>(random() % (maxval + 1));
        if (spec.maxval > 255) pair.colour += static_cast<char>(sample >> 8);
        pair.colour += static_cast<char>(sample & 0xFF);
      } else {
        const bool odd = spec.odd_every != 0 && random() % spec.odd_every == 0;
        sample = odd ? static_cast<int>(random() % odd_span) - spec.odd_range
                     : static_cast<int>(random() % (maxval + 1));
        pair.colour += (random() % 9 == 0 && sample >= 0 ? "+0" : "") + std::to_string(sample);
        pair.colour += separators[random() % 5];
      }
      channel->push_back(sample);
    }
  }
  pair.gray = reference::gray_text("P3", spec.width, spec.height, spec.maxval, pair.red, pair.green,
                                   pair.blue, 3);
  pair.pgm = reference::gray_text("P2", spec.width, spec.height, spec.maxval, pair.red, pair.green,
                                  pair.blue, 1);
  return pair;
}

ImagePair random_image(int width, int height, unsigned seed, int maxval, int odd_every) {
  return random_image(ImageSpec{
      .width = width, .height = height, .seed = seed, .maxval = maxval, .odd_every = odd_every});
}

std::string raw_text(std::string_view header, std::initializer_list<int> bytes) {
  std::string text(header);
  for (const int byte : bytes) text += static_cast<char>(byte);
  return text;
}

}  // namespace p3::testing
