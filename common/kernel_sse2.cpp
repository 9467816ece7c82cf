// The SSE2 kernel: classifies a block in four 16-byte vectors and converts one number at a time.
#include <emmintrin.h>

#include "kernel_parts.h"

namespace p3::kernel {
namespace {

struct Vectors : OffsetsByBit {
  static Masks masks(const unsigned char* block) {
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i four = _mm_set1_epi8('\r' - '\t');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i newline = _mm_set1_epi8('\n');
    Masks masks{0, 0, 0};
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      // Unsigned ranges by the minimum: a byte is in [low, low + n] when min(b - low, n) is b -
      // low.
      const __m128i d = _mm_sub_epi8(bytes, zero);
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
};

}  // namespace

const Kernel kSse2{"sse2", find_ends<Vectors>, convert_each};

}  // namespace p3::kernel
