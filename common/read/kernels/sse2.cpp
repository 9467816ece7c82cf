// The SSE2 kernel: classifies a block in four 16-byte vectors and converts four numbers a step,
// their last four bytes (eight, for wide numbers) loaded one by one; sorts the raw samples of 16
// pixels (8 of two-byte samples) into channels by rounds of interleaving.
#include <emmintrin.h>

#include "sse_parts.h"

namespace p3::kernel {
namespace {

struct Vectors : OffsetsByTable {
  static Masks masks(const unsigned char* block) {
    const __m128i digit_zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i four = _mm_set1_epi8('\r' - '\t');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i newline = _mm_set1_epi8('\n');
    Masks masks{0, 0, 0};
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block) + part);
      // Unsigned ranges by the minimum: a byte is in [low, low + n] when min(b - low, n) is b -
      // low.
      const __m128i d = _mm_sub_epi8(bytes, digit_zero);
      const __m128i s = _mm_sub_epi8(bytes, tab);
      const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
      const __m128i is_space =
          _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(s, four), s), _mm_cmpeq_epi8(bytes, blank));
      const __m128i is_newline = _mm_cmpeq_epi8(bytes, newline);
      const int shift = 16 * part;
      masks.digit |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_digit))}
                     << shift;
      masks.space |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_space))}
                     << shift;
      masks.newline |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_newline))}
                       << shift;
    }
    return masks;
  }

  static std::uint64_t signs(const unsigned char* block) {
    std::uint64_t signs = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block) + part);
      const __m128i is_sign = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
      signs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_sign))} << 16 * part;
    }
    return signs;
  }

  static constexpr std::size_t kLanes = 4;

  struct Group {
    __m128i values;
    unsigned long_ones;
  };

  // The last eight bytes of two numbers, each in memory order in a 64-bit lane.
  static __m128i slots(const unsigned char* last, const unsigned char* next) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(last - 7)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(next - 7)));
  }

  // Two numbers' slots as `slot_value` takes them: the digits after the last gap, each pair of
  // them combined (a 16-bit lane: its first digit times ten plus the second), then each four (a
  // 32-bit lane: the first pair times a hundred plus the second); the minus before the digits
  // (0x10 in the low 16 bits of its 64-bit lane, or 0); and a bit for each lane of eight digits.
  struct Half {
    __m128i fours;
    __m128i minus;
    int long_ones;
  };

  static Half half(__m128i slot) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i gaps = _mm_andnot_si128(slot, _mm_set1_epi8(0x10));
    __m128i upto = _mm_or_si128(gaps, _mm_srli_epi64(gaps, 8));
    upto = _mm_or_si128(upto, _mm_srli_epi64(upto, 16));
    upto = _mm_or_si128(upto, _mm_srli_epi64(upto, 32));
    const __m128i keep = _mm_cmpeq_epi8(upto, zero);
    const __m128i last_gap = _mm_andnot_si128(_mm_srli_epi64(upto, 8), upto);
    const __m128i minus = _mm_and_si128(_mm_cmpeq_epi8(slot, _mm_set1_epi8('-')), last_gap);
    const __m128i digits = _mm_and_si128(_mm_and_si128(slot, _mm_set1_epi8(0x0F)), keep);
    const __m128i pairs = _mm_add_epi16(
        _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
        _mm_srli_epi16(digits, 8));
    // A lane without a gap keeps its first byte.
    const int kept = _mm_movemask_epi8(keep);
    return Half{_mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064)), _mm_sad_epu8(minus, zero),
                (kept & 1) | (kept >> 7 & 2)};
  }

  static Group group(const unsigned char* base, const std::uint16_t* ends) {
    const Half low = half(slots(base + ends[0], base + ends[1]));
    const Half high = half(slots(base + ends[2], base + ends[3]));
    // The four numbers' two fours each side by side in 16-bit lanes, in order: the first four
    // times ten thousand plus the second.
    const __m128i values =
        _mm_madd_epi16(_mm_packs_epi32(low.fours, high.fours), _mm_set1_epi32(0x00012710));
    const __m128i negative =
        _mm_cmpgt_epi32(_mm_packs_epi32(low.minus, high.minus), _mm_setzero_si128());
    return Group{_mm_sub_epi32(_mm_xor_si128(values, negative), negative),
                 static_cast<unsigned>(low.long_ones | high.long_ones << 2)};
  }

  // Four numbers as `short_value` takes them, each from its last four bytes.
  static Group narrow(const unsigned char* base, const std::uint16_t* ends) {
    const auto slot = [base](std::uint16_t end) {
      return _mm_cvtsi32_si128(static_cast<int>(load_le32(base + end - 3)));
    };
    const __m128i slots = _mm_unpacklo_epi64(_mm_unpacklo_epi32(slot(ends[0]), slot(ends[1])),
                                             _mm_unpacklo_epi32(slot(ends[2]), slot(ends[3])));
    const __m128i zero = _mm_setzero_si128();
    const __m128i gaps = _mm_andnot_si128(slots, _mm_set1_epi32(0x10101010));
    const auto long_ones =
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(gaps, zero))));
    __m128i spread = _mm_or_si128(gaps, _mm_srli_epi32(gaps, 8));
    spread = _mm_or_si128(spread, _mm_srli_epi32(spread, 16));
    const __m128i digits =
        _mm_and_si128(_mm_and_si128(slots, _mm_set1_epi8(0x0F)), _mm_cmpeq_epi8(spread, zero));
    const __m128i pairs = _mm_add_epi16(
        _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
        _mm_srli_epi16(digits, 8));
    return Group{_mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064)), long_ones};
  }

  static void store(std::int32_t* to, const Group& group) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to), group.values);
  }

  // Numbers 0 to 11 in three groups: the first channel takes 0, 3, 6, 9, the second 1, 4, 7, 10
  // and the third 2, 5, 8, 11, picked two at a time by shuffles.
  static void store_triples(const Group& a, const Group& b, const Group& c,
                            std::int32_t* const out[3]) {
    const __m128 x = _mm_castsi128_ps(a.values);
    const __m128 y = _mm_castsi128_ps(b.values);
    const __m128 z = _mm_castsi128_ps(c.values);
    const __m128 y2z1 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 2, 2));
    const __m128 x1y0 = _mm_shuffle_ps(x, y, _MM_SHUFFLE(0, 0, 1, 1));
    const __m128 y3z2 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(2, 2, 3, 3));
    const __m128 x2y1 = _mm_shuffle_ps(x, y, _MM_SHUFFLE(1, 1, 2, 2));
    _mm_storeu_ps(reinterpret_cast<float*>(out[0]),
                  _mm_shuffle_ps(x, y2z1, _MM_SHUFFLE(2, 0, 3, 0)));
    _mm_storeu_ps(reinterpret_cast<float*>(out[1]),
                  _mm_shuffle_ps(x1y0, y3z2, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(reinterpret_cast<float*>(out[2]),
                  _mm_shuffle_ps(x2y1, z, _MM_SHUFFLE(3, 0, 2, 0)));
  }
};

// Raw samples. Without a byte shuffle, three vectors of pixels are sorted into one vector per
// channel by rounds of interleaving: each round pairs the vectors' halves (0 with 3, 1 with 4, 2
// with 5, counting eight bytes or four pairs a half) and interleaves each pair, which moves the
// element at place i to place 2i modulo 47 (of 48 bytes) or modulo 23 (of 24 pairs). So after r
// rounds it stands at 2^r i: four rounds of bytes (16 = 1/3 modulo 47) or three of pairs (8 = 1/3
// modulo 23) put every red sample first, every green one next and every blue one last, in order.
// The lanes are filled low byte first, as x86 stores them.
struct Channels {
  __m128i red, green, blue;
};

template <__m128i (*interleave)(__m128i, __m128i)>
Channels sort_channels(const unsigned char* from, int rounds) {
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
  for (int round = 0; round < rounds; ++round) {
    const __m128i x = interleave(a, _mm_unpackhi_epi64(b, b));
    const __m128i y = interleave(_mm_unpackhi_epi64(a, a), c);
    const __m128i z = interleave(b, _mm_unpackhi_epi64(c, c));
    a = x;
    b = y;
    c = z;
  }
  return Channels{a, b, c};
}

__m128i interleave_bytes(__m128i a, __m128i b) {
  return _mm_unpacklo_epi8(a, b);
}
__m128i interleave_pairs(__m128i a, __m128i b) {
  return _mm_unpacklo_epi16(a, b);
}

// Stores eight 16-bit values as 32-bit ones.
void store_pairs(std::int32_t* to, __m128i pairs) {
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(pairs, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(pairs, zero));
}

// Stores sixteen bytes as 32-bit values.
void store_bytes(std::int32_t* to, __m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  store_pairs(to, _mm_unpacklo_epi8(bytes, zero));
  store_pairs(to + 8, _mm_unpackhi_epi8(bytes, zero));
}

// Sixteen pixels a step.
std::size_t widen_bytes(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  std::size_t k = 0;
  for (; k + 16 <= pixels; k += 16, from += 48) {
    const Channels channels = sort_channels<interleave_bytes>(from, 4);
    store_bytes(out[0] + k, channels.red);
    store_bytes(out[1] + k, channels.green);
    store_bytes(out[2] + k, channels.blue);
  }
  return k;
}

// The two bytes of each sample swapped, the first (most significant) into the high byte.
__m128i swap_pairs(__m128i pairs) {
  return _mm_or_si128(_mm_slli_epi16(pairs, 8), _mm_srli_epi16(pairs, 8));
}

// Eight pixels a step.
std::size_t widen_pairs(const unsigned char* from, std::size_t pixels, std::int32_t* const out[3]) {
  std::size_t k = 0;
  for (; k + 8 <= pixels; k += 8, from += 48) {
    const Channels channels = sort_channels<interleave_pairs>(from, 3);
    store_pairs(out[0] + k, swap_pairs(channels.red));
    store_pairs(out[1] + k, swap_pairs(channels.green));
    store_pairs(out[2] + k, swap_pairs(channels.blue));
  }
  return k;
}

}  // namespace

const Kernel kSse2{kSse2Name, find_ends<Vectors>, convert_batches<Vectors>, widen_bytes,
                   widen_pairs};

}  // namespace p3::kernel
