// The AVX2 kernel: classifies a block in two 32-byte vectors and converts eight numbers a step:
// four in each 16-byte lane, their last four bytes gathered from the text by one byte shuffle, or
// for wide numbers two in each lane of two vectors, their last eight bytes loaded one by one;
// widens raw samples eight pixels a step by byte shuffles.
#include <immintrin.h>

#include "sse_parts.h"

namespace p3::kernel {
namespace {

struct Avx2 : OffsetsByTable {
  static Masks masks(const unsigned char* block) {
    const __m256i zero = _mm256_set1_epi8('0');
    const __m256i nine = _mm256_set1_epi8(9);
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i four = _mm256_set1_epi8('\r' - '\t');
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i newline = _mm256_set1_epi8('\n');
    Masks masks{0, 0, 0};
    for (int part = 0; part < 2; ++part) {
      const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(block) + part);
      // Unsigned ranges by the minimum: a byte is in [low, low + n] when min(b - low, n) is b -
      // low.
      const __m256i d = _mm256_sub_epi8(bytes, zero);
      const __m256i s = _mm256_sub_epi8(bytes, tab);
      const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, nine), d);
      const __m256i is_space = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(s, four), s),
                                               _mm256_cmpeq_epi8(bytes, blank));
      const __m256i is_newline = _mm256_cmpeq_epi8(bytes, newline);
      const int shift = 32 * part;
      masks.digit |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_digit))}
                     << shift;
      masks.space |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_space))}
                     << shift;
      masks.newline |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_newline))}
                       << shift;
    }
    return masks;
  }

  static std::uint64_t signs(const unsigned char* block) {
    std::uint64_t signs = 0;
    for (int part = 0; part < 2; ++part) {
      const __m256i bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(block) + part);
      const __m256i is_sign = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')),
                                              _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')));
      signs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(is_sign))}
               << 32 * part;
    }
    return signs;
  }

  static constexpr std::size_t kLanes = 8;

  struct Group {
    __m256i values;
    unsigned long_ones;
  };

  static __m128i two_slots(const unsigned char* last, const unsigned char* next) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last - 7)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(next - 7)));
  }

  // The last eight bytes of numbers k, k + 1, k + 4 and k + 5, each in memory order in a 64-bit
  // lane: so that packing the fours of k = 0 and k = 2 together puts all eight in order.
  static __m256i slots(const unsigned char* base, const std::uint16_t* ends) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(two_slots(base + ends[0], base + ends[1])),
        two_slots(base + ends[4], base + ends[5]), 1);
  }

  // Four numbers' slots as `slot_value` takes them: the digits after the last gap, each pair of
  // them combined (a 16-bit lane: its first digit times ten plus the second), then each four (a
  // 32-bit lane: the first pair times a hundred plus the second); the minus before the digits
  // (0x10 in the low 16 bits of its 64-bit lane, or 0); and a bit for each lane of eight digits.
  struct Half {
    __m256i fours;
    __m256i minus;
    unsigned long_ones;
  };

  static Half half(__m256i slot) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i gaps = _mm256_andnot_si256(slot, _mm256_set1_epi8(0x10));
    __m256i upto = _mm256_or_si256(gaps, _mm256_srli_epi64(gaps, 8));
    upto = _mm256_or_si256(upto, _mm256_srli_epi64(upto, 16));
    upto = _mm256_or_si256(upto, _mm256_srli_epi64(upto, 32));
    const __m256i last_gap = _mm256_andnot_si256(_mm256_srli_epi64(upto, 8), upto);
    const __m256i minus =
        _mm256_and_si256(_mm256_cmpeq_epi8(slot, _mm256_set1_epi8('-')), last_gap);
    const __m256i digits = _mm256_and_si256(_mm256_and_si256(slot, _mm256_set1_epi8(0x0F)),
                                            _mm256_cmpeq_epi8(upto, zero));
    const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));
    const auto long_ones = static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(gaps, zero))));
    return Half{_mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064)),
                _mm256_sad_epu8(minus, zero), long_ones};
  }

  static Group group(const unsigned char* base, const std::uint16_t* ends) {
    const Half low = half(slots(base, ends));       // numbers 0, 1, 4, 5
    const Half high = half(slots(base, ends + 2));  // numbers 2, 3, 6, 7
    // The eight numbers' two fours each side by side in 16-bit lanes, in order: the first four
    // times ten thousand plus the second.
    const __m256i values =
        _mm256_madd_epi16(_mm256_packs_epi32(low.fours, high.fours), _mm256_set1_epi32(0x00012710));
    const __m256i negative =
        _mm256_cmpgt_epi32(_mm256_packs_epi32(low.minus, high.minus), _mm256_setzero_si256());
    const unsigned long_ones = (low.long_ones & 3) | (high.long_ones & 3) << 2 |
                               (low.long_ones & 12) << 2 | (high.long_ones & 12) << 4;
    return Group{_mm256_sub_epi32(_mm256_xor_si256(values, negative), negative), long_ones};
  }

  // The last four bytes of each of eight numbers, in memory order in a 32-bit lane.
  static __m256i narrow_slots(const unsigned char* base, const std::uint16_t* ends) {
    const __m256i last =
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends)));
    const unsigned first = ends[0];
    const unsigned fifth = ends[4];
    if (ends[3] - first > 12 || ends[7] - fifth > 12) {
      // Spread out: each number's bytes from memory.
      return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base - 3), last, 1);
    }
    // Each lane's four numbers stand within the 16 bytes from its first number's slot. Lane k
    // takes bytes r, r + 1, r + 2, r + 3 of them, r being its number's offset from that first one.
    const __m256i text = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + first - 3))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + fifth - 3)), 1);
    const __m256i from =
        _mm256_permutevar8x32_epi32(last, _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4));
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0,
                                            0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    const __m256i index = _mm256_add_epi8(_mm256_shuffle_epi8(_mm256_sub_epi32(last, from), spread),
                                          _mm256_set1_epi32(0x03020100));
    return _mm256_shuffle_epi8(text, index);
  }

  static Group narrow(const unsigned char* base, const std::uint16_t* ends) {
    const __m256i slot = narrow_slots(base, ends);
    const __m256i zero = _mm256_setzero_si256();
    // As `short_value` does, eight at once.
    const __m256i gaps = _mm256_andnot_si256(slot, _mm256_set1_epi32(0x10101010));
    const auto long_ones = static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(gaps, zero))));
    __m256i spread = _mm256_or_si256(gaps, _mm256_srli_epi32(gaps, 8));
    spread = _mm256_or_si256(spread, _mm256_srli_epi32(spread, 16));
    const __m256i digits = _mm256_and_si256(_mm256_and_si256(slot, _mm256_set1_epi8(0x0F)),
                                            _mm256_cmpeq_epi8(spread, zero));
    const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));
    return Group{_mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064)), long_ones};
  }

  static void store(std::int32_t* to, const Group& group) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(to), group.values);
  }

  // Each channel's numbers stand at three places apart in the three groups: blended into one
  // vector, then put in order.
  static void store_triples(const Group& a, const Group& b, const Group& c,
                            std::int32_t* const out[3]) {
    const __m256i x =
        _mm256_blend_epi32(_mm256_blend_epi32(a.values, b.values, 0x92), c.values, 0x24);
    const __m256i y =
        _mm256_blend_epi32(_mm256_blend_epi32(a.values, b.values, 0x24), c.values, 0x49);
    const __m256i z =
        _mm256_blend_epi32(_mm256_blend_epi32(a.values, b.values, 0x49), c.values, 0x92);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0]),
                        _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1]),
                        _mm256_permutevar8x32_epi32(y, _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2]),
                        _mm256_permutevar8x32_epi32(z, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7)));
  }
};

// Raw samples, eight pixels a step: the bytes of four pixels in each 16-byte lane, each lane
// loaded apart, and one byte shuffle for each channel that puts each sample in a 32-bit lane, low
// byte first, as x86 stores it.

// The 16 bytes at `low` in the low lane and those at `high` in the high one.
__m256i lanes(const unsigned char* low, const unsigned char* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// A shuffle's picks for the samples of one channel, `channel` 0, 1 or 2: in each 16-byte lane, the
// byte of pixel j's sample into the low byte of 32-bit lane j, zeros above it.
__m256i channel_picks(int channel) {
  constexpr char z = -128;
  const auto c = [channel](int pixel) { return static_cast<char>(channel + 3 * pixel); };
  return _mm256_setr_epi8(c(0), z, z, z, c(1), z, z, z, c(2), z, z, z, c(3), z, z, z,  //
                          c(0), z, z, z, c(1), z, z, z, c(2), z, z, z, c(3), z, z, z);
}

std::size_t widen_bytes(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  const __m256i red = channel_picks(0);
  const __m256i green = channel_picks(1);
  const __m256i blue = channel_picks(2);
  std::size_t k = 0;
  for (; k + 8 <= pixels; k += 8, from += 24) {
    const __m256i bytes = lanes(from, from + 12);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0] + k), _mm256_shuffle_epi8(bytes, red));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1] + k), _mm256_shuffle_epi8(bytes, green));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2] + k), _mm256_shuffle_epi8(bytes, blue));
  }
  return k;
}

// Two-byte samples, eight pixels a step: two pixels in each 16-byte lane of two vectors, whose
// samples the shuffles put in 32-bit lanes, the first byte (the most significant) into the higher
// place: red and green of a lane's two pixels from one shuffle, blue from another. Joining the
// vectors' 64-bit halves and putting the halves in order gives each channel's eight.
std::size_t widen_pairs(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  // 32-bit lanes: red of the lane's first pixel and of its second, then green of both.
  const __m256i red_green =
      _mm256_setr_epi8(1, 0, -128, -128, 7, 6, -128, -128, 3, 2, -128, -128, 9, 8, -128, -128,  //
                       1, 0, -128, -128, 7, 6, -128, -128, 3, 2, -128, -128, 9, 8, -128, -128);
  const __m256i blues = _mm256_setr_epi8(
      5, 4, -128, -128, 11, 10, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,  //
      5, 4, -128, -128, 11, 10, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128);
  constexpr int kInOrder = _MM_SHUFFLE(3, 1, 2, 0);
  std::size_t k = 0;
  for (; k + 8 <= pixels; k += 8, from += 48) {
    const __m256i first = lanes(from, from + 12);        // pixels 0 and 1, 2 and 3
    const __m256i second = lanes(from + 24, from + 36);  // pixels 4 and 5, 6 and 7
    const __m256i a = _mm256_shuffle_epi8(first, red_green);
    const __m256i b = _mm256_shuffle_epi8(second, red_green);
    const __m256i blue = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(first, blues),
                                               _mm256_shuffle_epi8(second, blues));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[0] + k),
                        _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), kInOrder));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[1] + k),
                        _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(a, b), kInOrder));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[2] + k),
                        _mm256_permute4x64_epi64(blue, kInOrder));
  }
  return k;
}

}  // namespace

const Kernel kAvx2{kAvx2Name, find_ends<Avx2>, convert_batches<Avx2>, widen_bytes, widen_pairs};

}  // namespace p3::kernel
