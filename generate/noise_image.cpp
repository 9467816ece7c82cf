#include "noise_image.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "gray_writer.h"

namespace p3 {
namespace {

// "d " for every sample d from 0 to `levels` - 1, padded to eight bytes so that a sample is one
// fixed-size copy. Its size follows the maximum asked for (512 KiB for 65535), never the image's.
class SampleTexts {
 public:
  explicit SampleTexts(int levels) : text_(static_cast<std::size_t>(levels)) {
    for (int level = 0; level < levels; ++level) {
      Text& entry = text_[static_cast<std::size_t>(level)];
      char* const end = std::to_chars(entry.bytes, entry.bytes + 5, level).ptr;
      *end = ' ';
      entry.length = static_cast<unsigned char>(end + 1 - entry.bytes);
    }
  }

  // Copies the text of `level` to `at` (which has room for eight bytes) and returns its end.
  char* put(char* at, int level) const {
    const Text& entry = text_[static_cast<std::size_t>(level)];
    std::memcpy(at, entry.bytes, 8);
    return at + entry.length;
  }

 private:
  struct Text {
    char bytes[8];
    unsigned char length;
  };
  std::vector<Text> text_;
};

// The raw form: the header, then each pixel's three samples in `kWidth` bytes each.
template <std::size_t kWidth>
void write_raw_noise(Output& out, std::int32_t width, std::int32_t height, std::int32_t maxval) {
  // The header of the layout that the converters write, with the raw form's magic.
  writeheader(out, "P6", width, height, maxval);
  const std::int64_t pixels = std::int64_t{width} * height;
  for (std::int64_t pixel = 0; pixel < pixels; ++pixel) {
    // Drawn in the same order as the plain form's: the first draw is the blue sample.
    const int blue = std::rand() % maxval;
    const int green = std::rand() % maxval;
    const int red = std::rand() % maxval;
    auto* const at = reinterpret_cast<unsigned char*>(out.room(3 * kWidth));
    int k = 0;
    for (const int sample : {red, green, blue}) {
      if constexpr (kWidth == 2) at[k++] = static_cast<unsigned char>(sample >> 8);
      at[k++] = static_cast<unsigned char>(sample & 0xFF);
    }
    out.advance(3 * kWidth);
  }
}

}  // namespace

void write_noise_image(Output& out, unsigned seed, std::int32_t width, std::int32_t height,
                       std::int32_t maxval, bool raw) {
  std::srand(seed);
  if (raw) {
    if (maxval > 255) {
      write_raw_noise<2>(out, width, height, maxval);
    } else {
      write_raw_noise<1>(out, width, height, maxval);
    }
    return;
  }
  out.write("P3\n");
  out.number(width);
  out.put(' ');
  out.number(height);
  out.write(" \n ");
  out.number(maxval);
  const SampleTexts samples(maxval);
  for (std::int32_t row = 0; row < height; ++row) {
    out.put('\n');
    for (std::int32_t column = 0; column < width; ++column) {
      // The draws are taken in order and written in reverse: the first draw is the blue sample.
      const int first = std::rand() % maxval;
      const int second = std::rand() % maxval;
      const int third = std::rand() % maxval;
      char* const start = out.room(2 * 6 + 8);
      char* p = samples.put(start, third);
      p = samples.put(p, second);
      p = samples.put(p, first);
      out.advance(static_cast<std::size_t>(p - start));
    }
  }
}

}  // namespace p3
