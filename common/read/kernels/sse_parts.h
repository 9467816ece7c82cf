#pragma once

// What the SSE2 and AVX2 kernels share beyond parts.h: turning a mask of number ends into offsets
// a byte at a time through the table of bit positions, as neither has a compress instruction.
// Internal linkage, as for parts.h.

#include <emmintrin.h>

#include "parts.h"

namespace p3::kernel {
namespace {

struct OffsetsByTable {
  // Writes `offset` plus the position of each bit of `mask` to `out`, in order, and returns how
  // many there were. It writes eight entries for each byte of the mask, whatever its count, each
  // byte's after the entries of the bytes before it: up to 40 entries for a mask of number ends.
  static std::size_t offsets(std::uint64_t mask, std::uint16_t offset, std::uint16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    __m128i base = _mm_set1_epi16(static_cast<short>(offset));
    std::size_t count = 0;
    for (int part = 0; part < 8; ++part, mask >>= 8) {
      const auto byte = static_cast<unsigned>(mask & 0xFF);
      const __m128i positions =
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPositions.positions[byte]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count),
                       _mm_add_epi16(_mm_unpacklo_epi8(positions, zero), base));
      count += kBitPositions.count[byte];
      base = _mm_add_epi16(base, _mm_set1_epi16(8));
    }
    return count;
  }
};

}  // namespace
}  // namespace p3::kernel
