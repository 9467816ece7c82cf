// The AVX-512 kernel (BW, VBMI, VBMI2): classifies a block in one vector and turns its mask of
// number ends into offsets with one compress, and converts sixteen numbers a step, their last four
// bytes gathered from the 128 bytes around them by one byte permute (for wide numbers, their last
// eight by two); widens raw samples sixteen pixels a step, one byte permute a channel.
// GCC 12 warns that the intrinsics' own placeholder for an unused operand may be uninitialised
// (its bug 105593, fixed in GCC 13); the placeholder is never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "parts.h"

namespace p3::kernel {
namespace {

struct Avx512 {
  static Masks masks(const unsigned char* block) {
    const __m512i bytes = _mm512_load_si512(block);
    const __mmask64 digit =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
    const __mmask64 control = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('\t')),
                                                     _mm512_set1_epi8('\r' - '\t' + 1));
    const __mmask64 blank = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
    const __mmask64 newline = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
    return Masks{digit, control | blank, newline};
  }

  static std::size_t offsets(std::uint64_t mask, std::uint16_t offset, std::uint16_t* out) {
    const __m512i positions = _mm512_set_epi8(
        63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
        40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
        17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // At most 32 ends, so the first half of the packed positions holds them all.
    const __m512i packed = _mm512_maskz_compress_epi8(mask, positions);
    const __m512i wide = _mm512_add_epi16(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(packed)),
                                          _mm512_set1_epi16(static_cast<short>(offset)));
    _mm512_storeu_si512(out, wide);
    return static_cast<std::size_t>(ones(mask));
  }

  static std::uint64_t signs(const unsigned char* block) {
    const __m512i bytes = _mm512_load_si512(block);
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+')) |
           _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
  }

  static constexpr std::size_t kLanes = 16;

  struct Group {
    __m512i values;
    __mmask16 long_ones;
  };

  // Which number each 64-bit lane of the two vectors of slots holds: numbers 4i + k and
  // 4i + k + 1 in 16-byte lane i of vector k / 2, so that packing the two vectors' fours together
  // puts all sixteen in order.
  static constexpr int number_in(int vector, int lane) {
    return 4 * (lane / 2) + 2 * vector + lane % 2;
  }

  // For each byte of a vector of slots, the byte of its number's 16-bit offset.
  struct Spread {
    alignas(64) std::uint8_t bytes[2][64];
  };

  static constexpr Spread spread() {
    Spread spread{};
    for (int vector = 0; vector < 2; ++vector) {
      for (int k = 0; k < 64; ++k) {
        spread.bytes[vector][k] = static_cast<std::uint8_t>(2 * number_in(vector, k / 8));
      }
    }
    return spread;
  }

  // The last eight bytes of each of the numbers of `vector` (see `number_in`), in memory order in
  // a 64-bit lane.
  static __m512i slots(const unsigned char* base, const std::uint16_t* ends, int vector) {
    const unsigned first = ends[0];
    if (ends[15] - first > 120) {
      // Spread out: each number's bytes from memory.
      std::uint64_t slot[8];
      for (int lane = 0; lane < 8; ++lane) {
        slot[lane] = load_le64(base + ends[number_in(vector, lane)] - 7);
      }
      return _mm512_loadu_si512(slot);
    }
    // The sixteen stand within the 128 bytes from the first one's slot. Lane k takes bytes r to
    // r + 7 of them, r being its number's offset from the first one: the low byte of that
    // number's 16-bit offset, spread over the lane, plus 0 to 7.
    static constexpr Spread kSpread = spread();
    const unsigned char* const text = base + first - 7;
    const __m256i offsets =
        _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends)),
                         _mm256_set1_epi16(static_cast<short>(first)));
    const __m512i index =
        _mm512_add_epi8(_mm512_permutexvar_epi8(_mm512_load_si512(kSpread.bytes[vector]),
                                                _mm512_castsi256_si512(offsets)),
                        _mm512_set1_epi64(0x0706050403020100));
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(text), index, _mm512_loadu_si512(text + 64));
  }

  // Eight numbers' slots as `slot_value` takes them: the digits after the last gap, each pair of
  // them combined (a 16-bit lane: its first digit times ten plus the second), then each four (a
  // 32-bit lane: the first pair times a hundred plus the second); the minus before the digits
  // (0x10 in the low 16 bits of its 64-bit lane, or 0); and a bit for each lane of eight digits.
  struct Half {
    __m512i fours;
    __m512i minus;
    __mmask8 long_ones;
  };

  static Half half(__m512i slot) {
    const __m512i gaps = _mm512_andnot_si512(slot, _mm512_set1_epi8(0x10));
    __m512i upto = _mm512_or_si512(gaps, _mm512_srli_epi64(gaps, 8));
    upto = _mm512_or_si512(upto, _mm512_srli_epi64(upto, 16));
    upto = _mm512_or_si512(upto, _mm512_srli_epi64(upto, 32));
    const __m512i last_gap = _mm512_andnot_si512(_mm512_srli_epi64(upto, 8), upto);
    const __m512i minus =
        _mm512_maskz_mov_epi8(_mm512_cmpeq_epi8_mask(slot, _mm512_set1_epi8('-')), last_gap);
    const __m512i digits = _mm512_maskz_mov_epi8(_mm512_testn_epi8_mask(upto, upto),
                                                 _mm512_and_si512(slot, _mm512_set1_epi8(0x0F)));
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));
    return Half{_mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064)),
                _mm512_sad_epu8(minus, _mm512_setzero_si512()),
                _mm512_testn_epi64_mask(gaps, gaps)};
  }

  static Group group(const unsigned char* base, const std::uint16_t* ends) {
    const Half low = half(slots(base, ends, 0));   // numbers 4i and 4i + 1
    const Half high = half(slots(base, ends, 1));  // numbers 4i + 2 and 4i + 3
    // The sixteen numbers' two fours each side by side in 16-bit lanes, in order: the first four
    // times ten thousand plus the second.
    const __m512i values =
        _mm512_madd_epi16(_mm512_packs_epi32(low.fours, high.fours), _mm512_set1_epi32(0x00012710));
    const __mmask16 negative =
        _mm512_cmpgt_epi32_mask(_mm512_packs_epi32(low.minus, high.minus), _mm512_setzero_si512());
    const auto long_ones = static_cast<__mmask16>(_pdep_u32(low.long_ones, 0x3333u) |
                                                  _pdep_u32(high.long_ones, 0xCCCCu));
    return Group{_mm512_mask_sub_epi32(values, negative, _mm512_setzero_si512(), values),
                 long_ones};
  }

  // The last four bytes of each of sixteen numbers, in memory order in a 32-bit lane.
  static __m512i narrow_slots(const unsigned char* base, const std::uint16_t* ends) {
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends));
    const unsigned first = ends[0];
    if (ends[15] - first > 124) {
      // Spread out: each number's bytes from memory.
      return _mm512_i32gather_epi32(_mm512_cvtepu16_epi32(last), base - 3, 1);
    }
    // The sixteen stand within the 128 bytes from the first one's slot. Lane k takes bytes r,
    // r + 1, r + 2, r + 3 of them, r being its number's offset from the first one: the low byte of
    // 16-bit entry k, spread over the lane, plus 0, 1, 2, 3.
    const unsigned char* const text = base + first - 3;
    const __m512i spread = _mm512_set_epi8(
        30, 30, 30, 30, 28, 28, 28, 28, 26, 26, 26, 26, 24, 24, 24, 24, 22, 22, 22, 22, 20, 20, 20,
        20, 18, 18, 18, 18, 16, 16, 16, 16, 14, 14, 14, 14, 12, 12, 12, 12, 10, 10, 10, 10, 8, 8, 8,
        8, 6, 6, 6, 6, 4, 4, 4, 4, 2, 2, 2, 2, 0, 0, 0, 0);
    const __m256i offsets = _mm256_sub_epi16(last, _mm256_set1_epi16(static_cast<short>(first)));
    const __m512i index =
        _mm512_add_epi8(_mm512_permutexvar_epi8(spread, _mm512_castsi256_si512(offsets)),
                        _mm512_set1_epi32(0x03020100));
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(text), index, _mm512_loadu_si512(text + 64));
  }

  static Group narrow(const unsigned char* base, const std::uint16_t* ends) {
    const __m512i slot = narrow_slots(base, ends);
    // As `short_value` does, sixteen at once.
    const __m512i gaps = _mm512_andnot_si512(slot, _mm512_set1_epi32(0x10101010));
    const __mmask16 long_ones = _mm512_testn_epi32_mask(gaps, gaps);
    __m512i spread = _mm512_or_si512(gaps, _mm512_srli_epi32(gaps, 8));
    spread = _mm512_or_si512(spread, _mm512_srli_epi32(spread, 16));
    const __m512i digits = _mm512_maskz_mov_epi8(_mm512_testn_epi8_mask(spread, spread),
                                                 _mm512_and_si512(slot, _mm512_set1_epi8(0x0F)));
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));
    return Group{_mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064)), long_ones};
  }

  static void store(std::int32_t* to, const Group& group) { _mm512_store_si512(to, group.values); }

  // Where the numbers of one channel stand in three groups: first among the 32 of the first two,
  // then the rest in the third (16 and up in a second permute over the first result).
  struct Picks {
    alignas(64) std::int32_t first_two[16];
    alignas(64) std::int32_t third[16];
  };

  static constexpr Picks picks(int channel) {
    Picks picks{};
    for (int k = 0; k < 16; ++k) {
      const int number = 3 * k + channel;
      picks.first_two[k] = number < 32 ? number : 0;
      picks.third[k] = number < 32 ? k : number - 32 + 16;
    }
    return picks;
  }

  static void store_triples(const Group& a, const Group& b, const Group& c,
                            std::int32_t* const out[3]) {
    static constexpr Picks kPicks[3] = {picks(0), picks(1), picks(2)};
    for (int channel = 0; channel < 3; ++channel) {
      const __m512i first_two = _mm512_load_si512(kPicks[channel].first_two);
      const __m512i third = _mm512_load_si512(kPicks[channel].third);
      const __m512i some = _mm512_permutex2var_epi32(a.values, first_two, b.values);
      _mm512_storeu_si512(out[channel], _mm512_permutex2var_epi32(some, third, c.values));
    }
  }
};

// Raw samples, sixteen pixels a step: one byte permute for each channel moves each of its samples
// into a 32-bit lane, low byte first as x86 stores it, and zeros the rest of the lane.
struct RawPicks {
  alignas(64) std::uint8_t bytes[3][64];
};

// For each channel, the bytes that its 32-bit lanes take: lane j the sample of pixel j, `width`
// bytes each, its last byte (the least significant) into the lane's low byte.
constexpr RawPicks raw_picks(int width) {
  RawPicks picks{};
  for (int channel = 0; channel < 3; ++channel) {
    for (int k = 0; k < 64; ++k) {
      const int lane = k / 4;
      const int place = k % 4;
      const int last = 3 * width * lane + width * channel + width - 1;
      picks.bytes[channel][k] = static_cast<std::uint8_t>(place < width ? last - place : 0);
    }
  }
  return picks;
}

// Samples of `kWidth` bytes, sixteen pixels a step: 48 or 96 bytes from one vector or two.
template <std::size_t kWidth>
std::size_t widen(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  static constexpr RawPicks kPicks = raw_picks(static_cast<int>(kWidth));
  // The lane's low byte, or its two low bytes; the rest are zeros.
  constexpr __mmask64 kSample = kWidth == 1 ? 0x1111111111111111u : 0x3333333333333333u;
  std::size_t k = 0;
  for (; k + 16 <= pixels; k += 16, from += 48 * kWidth) {
    const __m512i low = _mm512_loadu_si512(from);
    const __m512i high = kWidth == 1 ? low : _mm512_loadu_si512(from + 64);
    for (int channel = 0; channel < 3; ++channel) {
      _mm512_storeu_si512(out[channel] + k,
                          _mm512_maskz_permutex2var_epi8(
                              kSample, low, _mm512_load_si512(kPicks.bytes[channel]), high));
    }
  }
  return k;
}

}  // namespace

const Kernel kAvx512{kAvx512Name, find_ends<Avx512>, convert_batches<Avx512>, widen<1>, widen<2>};

}  // namespace p3::kernel
