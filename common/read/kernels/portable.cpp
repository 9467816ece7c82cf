// The portable kernel: plain code that any compiler builds for any processor. It classifies eight
// bytes at a time in a 64-bit word and converts one number at a time; raw samples it widens one at
// a time, which is also the way every other kernel takes the pixels left over from its blocks.
#include "parts.h"
#include "raw_sample.h"

namespace p3::kernel {
namespace {

constexpr std::uint64_t kEach(std::uint8_t byte) {
  return 0x0101010101010101u * byte;
}

// One bit for each of eight bytes whose high bit is set in `highs`, the first byte's lowest.
std::uint64_t gather_highs(std::uint64_t highs) {
  return ((highs >> 7) * 0x0102040810204080u) >> 56;
}

// The high bit of each byte whose low seven bits are not all zero.
std::uint64_t nonzero_low(std::uint64_t word) {
  return (word & kEach(0x7F)) + kEach(0x7F);
}

struct Words : OffsetsByBit {
  static Masks masks(const unsigned char* block) {
    Masks masks{0, 0, 0};
    for (int part = 0; part < 8; ++part) {
      const std::uint64_t word = load_le64(block + sizeof(std::uint64_t) * part);
      // Each test is exact per byte: the low seven bits plus a constant below 0x80 never carry
      // into the next byte, and the high bit says whether they reached a bound.
      const std::uint64_t low = word & kEach(0x7F);
      const std::uint64_t clear = ~word & kEach(0x80);  // bytes below 0x80
      const std::uint64_t digit = (low + kEach(0x80 - '0')) & ~(low + kEach(0x80 - '9' - 1));
      const std::uint64_t control = (low + kEach(0x80 - '\t')) & ~(low + kEach(0x80 - '\r' - 1));
      const std::uint64_t blank = ~nonzero_low(word ^ kEach(' '));
      const std::uint64_t newline = ~nonzero_low(word ^ kEach('\n'));
      masks.digit |= gather_highs(digit & clear) << (8 * part);
      masks.space |= gather_highs((control | blank) & clear) << (8 * part);
      masks.newline |= gather_highs(newline & clear) << (8 * part);
    }
    return masks;
  }

  static std::uint64_t signs(const unsigned char* block) {
    std::uint64_t signs = 0;
    for (int part = 0; part < 8; ++part) {
      const std::uint64_t word = load_le64(block + sizeof(std::uint64_t) * part);
      const std::uint64_t sign = ~nonzero_low(word ^ kEach('+')) | ~nonzero_low(word ^ kEach('-'));
      signs |= gather_highs(sign & ~word & kEach(0x80)) << (8 * part);
    }
    return signs;
  }
};

// Raw samples of `kWidth` bytes, one pixel at a time (raw_sample.h).
template <std::size_t kWidth>
std::size_t widen(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  std::int32_t* const red = out[0];
  std::int32_t* const green = out[1];
  std::int32_t* const blue = out[2];
  for (std::size_t k = 0; k < pixels; ++k, from += 3 * kWidth) {
    red[k] = sample<kWidth>(from);
    green[k] = sample<kWidth>(from + kWidth);
    blue[k] = sample<kWidth>(from + 2 * kWidth);
  }
  return pixels;
}

}  // namespace

const Kernel kPortable{kPortableName, find_ends<Words>, convert_each, widen<1>, widen<2>};

}  // namespace p3::kernel
