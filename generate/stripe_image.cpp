#include "stripe_image.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace p3 {
namespace {

constexpr int kSize = 800;        // rows and columns
constexpr int kBand = 100;        // columns of one band of red; also the period of the row rule
constexpr int kLongestLine = 13;  // "255 255 255 \n"

// The pixels of one band: `kBand` copies of "red green blue \n", or of the three samples' bytes in
// the raw form. A row has only two of them, one for each of its red values, so each band is
// written as one copy of a ready block.
class BandText {
 public:
  explicit BandText(bool raw) : raw_(raw) {}

  void fill(std::int32_t red, std::int32_t green, std::int32_t blue) {
    char line[kLongestLine];
    char* p = line;
    if (raw_) {
      for (const std::int32_t sample : {red, green, blue}) *p++ = static_cast<char>(sample);
    } else {
      p = std::to_chars(p, p + 3, red).ptr;
      *p++ = ' ';
      p = std::to_chars(p, p + 3, green).ptr;
      *p++ = ' ';
      p = std::to_chars(p, p + 3, blue).ptr;
      *p++ = ' ';
      *p++ = '\n';
    }
    const auto length = static_cast<std::size_t>(p - line);
    for (int copy = 0; copy < kBand; ++copy) std::memcpy(text_ + copy * length, line, length);
    size_ = length * kBand;
  }

  std::string_view view() const { return {text_, size_}; }

 private:
  char text_[kBand * kLongestLine];
  std::size_t size_ = 0;
  bool raw_;
};

}  // namespace

void write_stripe_header(Output& out, bool raw) {
  out.write(std::string_view(raw ? "P6\n800 800\n255\n" : "P3\n800 800 \n255 \n"));
}

void write_stripe_rows(Output& out, unsigned seed, bool raw) {
  std::srand(seed);
  // The red sample of the next pixel; it is carried from the end of one row into the next.
  std::int32_t red = 0;
  BandText draw_band(raw);
  BandText complement_band(raw);
  for (int row = 0; row < kSize; ++row) {
    const std::int32_t draw = std::rand() % 100;  // `rand` is never negative: 0 to 99
    const std::int32_t complement = 255 - draw;   // 156 to 255, so never equal to `draw`
    const std::int32_t green = row <= 255 ? 255 - row : draw;
    // The row rule, every 100 rows: it swaps a red that is one of this row's values for the other
    // and leaves any other red alone.
    if (row % kBand == 0) {
      if (red == draw) {
        red = complement;
      } else if (red == complement) {
        red = draw;
      }
    }
    draw_band.fill(draw, green, complement);
    complement_band.fill(complement, green, complement);
    for (int column = 0; column < kSize; column += kBand) {
      // The column rule, at the start of every band: `draw` becomes `complement`, and anything
      // else becomes `draw`. Red then stays for the band's 100 pixels.
      red = red == draw ? complement : draw;
      out.write(red == draw ? draw_band.view() : complement_band.view());
    }
  }
}

}  // namespace p3
