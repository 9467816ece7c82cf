// The NEON kernel (Advanced SIMD, in every AArch64 processor): classifies a block in four 16-byte
// vectors loaded apart, so that narrowing shifts make each class's 64-bit mask in byte order, turns
// the mask of number ends into offsets a byte at a time from the table of bit positions, and
// converts sixteen numbers a step, their last four bytes gathered from the 64 bytes around them by
// table lookups (for wide numbers eight at a time, their last eight bytes); raw samples it parts
// into channels with structure loads.
#include <arm_neon.h>

#include <bit>

#include "parts.h"

namespace p3::kernel {
namespace {

// Bytes become wider lanes and a mask becomes a 64-bit word by reinterpretation, which counts the
// first byte in memory as the lowest: the order of little-endian AArch64, the only one built.
static_assert(std::endian::native == std::endian::little,
              "the NEON kernel reads bytes into wider lanes in little-endian order");

struct Neon {
  // One bit for each byte of a block from four vectors of comparisons (each byte 0 or 0xFF), of
  // which vector v holds bytes v, v + 4, v + 8, ... in its lanes: so the bit of the block's byte
  // 4i + v is bit v of lane i's four, and shifts that insert bits put each lane's four side by side
  // in one nibble, and a narrowing shift packs two nibbles into a byte.
  static std::uint64_t bits(uint8x16x4_t is) {
    const uint8x16_t ones = vsriq_n_u8(is.val[1], is.val[0], 1);    // bit 7: v = 1, below: v = 0
    const uint8x16_t threes = vsriq_n_u8(is.val[3], is.val[2], 1);  // bit 7: v = 3, below: v = 2
    uint8x16_t fours = vsriq_n_u8(threes, ones, 2);                 // bits 7 to 4: v = 3 to 0
    fours = vsriq_n_u8(fours, fours, 4);                            // the same in bits 3 to 0
    const uint8x8_t packed = vshrn_n_u16(vreinterpretq_u16_u8(fours), 4);
    return vget_lane_u64(vreinterpret_u64_u8(packed), 0);
  }

  static Masks masks(const unsigned char* block) {
    const uint8x16x4_t bytes = vld4q_u8(block);  // vector v: bytes v, v + 4, v + 8, ...
    uint8x16x4_t digit;
    uint8x16x4_t space;
    uint8x16x4_t newline;
    for (int v = 0; v < 4; ++v) {
      const uint8x16_t b = bytes.val[v];
      // Unsigned ranges by one comparison: a byte is in [low, low + n) when b - low is below n.
      digit.val[v] = vcltq_u8(vsubq_u8(b, vdupq_n_u8('0')), vdupq_n_u8(10));
      space.val[v] = vorrq_u8(vcltq_u8(vsubq_u8(b, vdupq_n_u8('\t')), vdupq_n_u8('\r' - '\t' + 1)),
                              vceqq_u8(b, vdupq_n_u8(' ')));
      newline.val[v] = vceqq_u8(b, vdupq_n_u8('\n'));
    }
    return Masks{bits(digit), bits(space), bits(newline)};
  }

  // Writes `offset` plus the position of each bit of `mask` to `out`, in order, and returns how
  // many there were. It writes eight entries for each byte of the mask, whatever its count, each
  // byte's after the entries of the bytes before it: up to 40 entries for a mask of number ends.
  static std::size_t offsets(std::uint64_t mask, std::uint16_t offset, std::uint16_t* out) {
    uint16x8_t base = vdupq_n_u16(offset);
    std::size_t count = 0;
    for (int part = 0; part < 8; ++part, mask >>= 8) {
      const auto byte = static_cast<unsigned>(mask & 0xFF);
      vst1q_u16(out + count, vaddw_u8(base, vld1_u8(kBitPositions.positions[byte])));
      count += kBitPositions.count[byte];
      base = vaddq_u16(base, vdupq_n_u16(8));
    }
    return count;
  }

  static std::uint64_t signs(const unsigned char* block) {
    const uint8x16x4_t bytes = vld4q_u8(block);
    uint8x16x4_t sign;
    for (int v = 0; v < 4; ++v) {
      sign.val[v] = vorrq_u8(vceqq_u8(bytes.val[v], vdupq_n_u8('+')),
                             vceqq_u8(bytes.val[v], vdupq_n_u8('-')));
    }
    return bits(sign);
  }

  static constexpr std::size_t kLanes = 16;

  // Sixteen values, four in each vector, and a bit for each one of eight or more digits.
  struct Group {
    uint32x4x4_t values;
    unsigned long_ones;
  };

  // The last eight bytes of each of eight numbers, in memory order in a 64-bit lane, two numbers
  // to a vector.
  static uint8x16x4_t slots(const unsigned char* base, const std::uint16_t* ends) {
    const unsigned first = ends[0];
    uint8x16x4_t slot;
    if (ends[7] - first > kBlock - 8) {
      // Spread out: each number's bytes from memory.
      for (std::size_t v = 0; v < 4; ++v) {
        slot.val[v] =
            vcombine_u8(vld1_u8(base + ends[2 * v] - 7), vld1_u8(base + ends[2 * v + 1] - 7));
      }
      return slot;
    }
    // The eight stand within the 64 bytes from the first one's slot. Lane k takes bytes r to
    // r + 7 of them, r being its number's offset from the first one: the low bytes of the eight
    // offsets, each spread over its lane, plus 0 to 7.
    const unsigned char* const text = base + first - 7;
    const uint8x16x4_t table = {
        {vld1q_u8(text), vld1q_u8(text + 16), vld1q_u8(text + 32), vld1q_u8(text + 48)}};
    const uint8x8_t offsets =
        vmovn_u16(vsubq_u16(vld1q_u16(ends), vdupq_n_u16(static_cast<std::uint16_t>(first))));
    const uint8x16_t both = vcombine_u8(offsets, offsets);
    const uint8x16_t within = vreinterpretq_u8_u64(vdupq_n_u64(0x0706050403020100u));
    for (int v = 0; v < 4; ++v) {
      // Offset 2v over the first lane, 2v + 1 over the second.
      const uint8x16_t pick = vcombine_u8(vdup_n_u8(static_cast<std::uint8_t>(2 * v)),
                                          vdup_n_u8(static_cast<std::uint8_t>(2 * v + 1)));
      slot.val[v] = vqtbl4q_u8(table, vaddq_u8(vqtbl1q_u8(both, pick), within));
    }
    return slot;
  }

  // Eight numbers from their slots, as `slot_value` takes them, four values to a vector; and a
  // bit for each lane of eight digits, whose value is not there.
  static unsigned convert_eight(const unsigned char* base, const std::uint16_t* ends,
                                uint32x4_t* values) {
    const uint8x16x4_t slot = slots(base, ends);
    uint64x2_t values64[4];
    uint64x2_t negative[4];
    uint64x2_t longs[4];
    for (int v = 0; v < 4; ++v) {
      const uint8x16_t gaps = vbicq_u8(vdupq_n_u8(0x10), slot.val[v]);  // `not_digits`
      uint64x2_t upto = vreinterpretq_u64_u8(gaps);
      upto = vorrq_u64(upto, vshrq_n_u64(upto, 8));
      upto = vorrq_u64(upto, vshrq_n_u64(upto, 16));
      upto = vorrq_u64(upto, vshrq_n_u64(upto, 32));
      const uint64x2_t last_gap = vbicq_u64(upto, vshrq_n_u64(upto, 8));
      const uint64x2_t minus =
          vandq_u64(vreinterpretq_u64_u8(vceqq_u8(slot.val[v], vdupq_n_u8('-'))), last_gap);
      negative[v] = vtstq_u64(minus, minus);
      longs[v] = vceqzq_u64(vreinterpretq_u64_u8(gaps));
      const uint8x16_t digits =
          vandq_u8(vandq_u8(slot.val[v], vdupq_n_u8(0x0F)), vceqzq_u8(vreinterpretq_u8_u64(upto)));
      // Each 16-bit pair: its first digit (the low byte) times ten, plus the second; each 32-bit
      // four: its first pair times a hundred, plus the second; each 64-bit eight: its first four
      // times ten thousand, plus the second.
      const uint16x8_t tens =
          vpaddlq_u8(vmulq_u8(digits, vreinterpretq_u8_u16(vdupq_n_u16(0x010A))));
      const uint32x4_t fours =
          vpaddlq_u16(vmulq_u16(tens, vreinterpretq_u16_u32(vdupq_n_u32(0x00010064))));
      values64[v] =
          vpaddlq_u32(vmulq_u32(fours, vreinterpretq_u32_u64(vdupq_n_u64(0x0000000100002710u))));
    }
    for (int w = 0; w < 2; ++w) {
      const uint32x4_t magnitude = vuzp1q_u32(vreinterpretq_u32_u64(values64[2 * w]),
                                              vreinterpretq_u32_u64(values64[2 * w + 1]));
      const uint32x4_t minus = vuzp1q_u32(vreinterpretq_u32_u64(negative[2 * w]),
                                          vreinterpretq_u32_u64(negative[2 * w + 1]));
      values[w] = vbslq_u32(
          minus, vreinterpretq_u32_s32(vnegq_s32(vreinterpretq_s32_u32(magnitude))), magnitude);
    }
    // A bit for each lane whose slot holds only digits, in order.
    static constexpr std::uint16_t kBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    const uint16x8_t flags = vcombine_u16(
        vmovn_u32(vuzp1q_u32(vreinterpretq_u32_u64(longs[0]), vreinterpretq_u32_u64(longs[1]))),
        vmovn_u32(vuzp1q_u32(vreinterpretq_u32_u64(longs[2]), vreinterpretq_u32_u64(longs[3]))));
    return vaddvq_u16(vandq_u16(flags, vld1q_u16(kBits)));
  }

  static Group group(const unsigned char* base, const std::uint16_t* ends) {
    Group group;
    const unsigned low = convert_eight(base, ends, group.values.val);
    const unsigned high = convert_eight(base, ends + 8, group.values.val + 2);
    group.long_ones = low | high << 8;
    return group;
  }

  // The last four bytes of each of sixteen numbers, in memory order in a 32-bit lane, four numbers
  // to a vector.
  static uint8x16x4_t narrow_slots(const unsigned char* base, const std::uint16_t* ends) {
    const unsigned first = ends[0];
    uint8x16x4_t slot;
    if (ends[15] - first > kBlock - 4) {
      // Spread out: each number's bytes from memory.
      for (std::size_t v = 0; v < 4; ++v) {
        uint32x4_t lanes = vdupq_n_u32(load_le32(base + ends[4 * v] - 3));
        lanes = vsetq_lane_u32(load_le32(base + ends[4 * v + 1] - 3), lanes, 1);
        lanes = vsetq_lane_u32(load_le32(base + ends[4 * v + 2] - 3), lanes, 2);
        lanes = vsetq_lane_u32(load_le32(base + ends[4 * v + 3] - 3), lanes, 3);
        slot.val[v] = vreinterpretq_u8_u32(lanes);
      }
      return slot;
    }
    // The sixteen stand within the 64 bytes from the first one's slot. Lane k takes bytes r,
    // r + 1, r + 2, r + 3 of them, r being its number's offset from the first one: the low bytes
    // of the sixteen offsets, each spread over its lane, plus 0, 1, 2, 3.
    const unsigned char* const text = base + first - 3;
    const uint8x16x4_t table = {
        {vld1q_u8(text), vld1q_u8(text + 16), vld1q_u8(text + 32), vld1q_u8(text + 48)}};
    const uint16x8_t from = vdupq_n_u16(static_cast<std::uint16_t>(first));
    const uint8x16_t offsets =
        vuzp1q_u8(vreinterpretq_u8_u16(vsubq_u16(vld1q_u16(ends), from)),
                  vreinterpretq_u8_u16(vsubq_u16(vld1q_u16(ends + 8), from)));
    const uint8x16_t pairs[2] = {vzip1q_u8(offsets, offsets), vzip2q_u8(offsets, offsets)};
    const uint8x16_t within = vreinterpretq_u8_u32(vdupq_n_u32(0x03020100));
    for (int v = 0; v < 4; ++v) {
      const uint8x16_t pair = pairs[v / 2];
      const uint8x16_t spread = v % 2 == 0 ? vzip1q_u8(pair, pair) : vzip2q_u8(pair, pair);
      slot.val[v] = vqtbl4q_u8(table, vaddq_u8(spread, within));
    }
    return slot;
  }

  static Group narrow(const unsigned char* base, const std::uint16_t* ends) {
    const uint8x16x4_t slot = narrow_slots(base, ends);
    Group group;
    uint32x4_t longs[4];
    for (int v = 0; v < 4; ++v) {
      // As `short_value` does, four at once: the digits after the last byte that is not one, each
      // pair of them combined, then the two pairs.
      const uint32x4_t gaps = vreinterpretq_u32_u8(vbicq_u8(vdupq_n_u8(0x10), slot.val[v]));
      longs[v] = vceqzq_u32(gaps);
      const int32x4_t shift = vsubq_s32(vdupq_n_s32(35), vreinterpretq_s32_u32(vclzq_u32(gaps)));
      const uint8x16_t digits =
          vandq_u8(slot.val[v], vreinterpretq_u8_u32(vshlq_u32(vdupq_n_u32(0x0F0F0F0Fu), shift)));
      // Each 16-bit pair: its first digit (the low byte) times ten, plus the second; then each
      // 32-bit lane: its first pair times a hundred, plus the second.
      const uint16x8_t tens =
          vpaddlq_u8(vmulq_u8(digits, vreinterpretq_u8_u16(vdupq_n_u16(0x010A))));
      group.values.val[v] =
          vpaddlq_u16(vmulq_u16(tens, vreinterpretq_u16_u32(vdupq_n_u32(0x00010064))));
    }
    // A bit for each lane whose slot holds only digits, in order.
    static constexpr std::uint16_t kBits[2][8] = {{1, 2, 4, 8, 16, 32, 64, 128},
                                                  {256, 512, 1024, 2048, 4096, 8192, 16384, 32768}};
    const uint16x8_t low =
        vandq_u16(vuzp1q_u16(vreinterpretq_u16_u32(longs[0]), vreinterpretq_u16_u32(longs[1])),
                  vld1q_u16(kBits[0]));
    const uint16x8_t high =
        vandq_u16(vuzp1q_u16(vreinterpretq_u16_u32(longs[2]), vreinterpretq_u16_u32(longs[3])),
                  vld1q_u16(kBits[1]));
    group.long_ones = vaddvq_u16(vorrq_u16(low, high));
    return group;
  }

  static void store(std::int32_t* to, const Group& group) {
    for (std::size_t v = 0; v < 4; ++v) {
      vst1q_s32(to + 4 * v, vreinterpretq_s32_u32(group.values.val[v]));
    }
  }

  // Where the four values of one channel stand among twelve numbers, three vectors: the bytes of
  // numbers c, c + 3, c + 6 and c + 9 for channel c.
  struct Picks {
    std::uint8_t bytes[3][16];
  };

  static constexpr Picks picks() {
    Picks picks{};
    for (int channel = 0; channel < 3; ++channel) {
      for (int k = 0; k < 16; ++k) {
        picks.bytes[channel][k] = static_cast<std::uint8_t>(4 * (3 * (k / 4) + channel) + k % 4);
      }
    }
    return picks;
  }

  // The 48 numbers of three groups, twelve at a time (three vectors), each channel's four taken by
  // one table lookup.
  static void store_triples(const Group& a, const Group& b, const Group& c,
                            std::int32_t* const out[3]) {
    static constexpr Picks kPicks = picks();
    const uint32x4_t numbers[12] = {a.values.val[0], a.values.val[1], a.values.val[2],
                                    a.values.val[3], b.values.val[0], b.values.val[1],
                                    b.values.val[2], b.values.val[3], c.values.val[0],
                                    c.values.val[1], c.values.val[2], c.values.val[3]};
    for (std::size_t twelve = 0; twelve < 4; ++twelve) {
      const uint8x16x3_t table = {{vreinterpretq_u8_u32(numbers[3 * twelve]),
                                   vreinterpretq_u8_u32(numbers[3 * twelve + 1]),
                                   vreinterpretq_u8_u32(numbers[3 * twelve + 2])}};
      for (int channel = 0; channel < 3; ++channel) {
        const uint8x16_t picked = vqtbl3q_u8(table, vld1q_u8(kPicks.bytes[channel]));
        vst1q_s32(out[channel] + 4 * twelve, vreinterpretq_s32_u8(picked));
      }
    }
  }
};

// Raw samples: the structure loads part the channels themselves, sixteen pixels of one-byte
// samples or eight of two-byte ones at a time, and widening moves put each sample in a 32-bit lane.

// Stores eight 16-bit values as 32-bit ones.
void store_halves(std::int32_t* to, uint16x8_t values) {
  vst1q_s32(to, vreinterpretq_s32_u32(vmovl_u16(vget_low_u16(values))));
  vst1q_s32(to + 4, vreinterpretq_s32_u32(vmovl_high_u16(values)));
}

std::size_t widen_bytes(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  std::size_t k = 0;
  for (; k + 16 <= pixels; k += 16, from += 48) {
    const uint8x16x3_t channels = vld3q_u8(from);
    for (int channel = 0; channel < 3; ++channel) {
      store_halves(out[channel] + k, vmovl_u8(vget_low_u8(channels.val[channel])));
      store_halves(out[channel] + k + 8, vmovl_high_u8(channels.val[channel]));
    }
  }
  return k;
}

// A sample's first byte is its most significant; the load puts it in the low byte of its 16-bit
// lane, so the two bytes of each lane are swapped. The load takes any alignment, as every AArch64
// load of ordinary memory does.
std::size_t widen_pairs(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  std::size_t k = 0;
  for (; k + 8 <= pixels; k += 8, from += 48) {
    const uint16x8x3_t channels = vld3q_u16(reinterpret_cast<const std::uint16_t*>(from));
    for (int channel = 0; channel < 3; ++channel) {
      store_halves(out[channel] + k,
                   vreinterpretq_u16_u8(vrev16q_u8(vreinterpretq_u8_u16(channels.val[channel]))));
    }
  }
  return k;
}

}  // namespace

const Kernel kNeon{kNeonName, find_ends<Neon>, convert_batches<Neon>, widen_bytes, widen_pairs};

}  // namespace p3::kernel
