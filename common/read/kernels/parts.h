#pragma once

// The parts that every kernel shares: the search of pass 1 over a kernel's own way of classifying
// a block, and the conversion of one number at a time. Each kernel's source file includes this and
// builds it with its own instruction set. So everything here has internal linkage and uses no
// function of the standard library that a compiler might leave out of line: the linker must never
// take a copy built for one instruction set in place of another's.

#include <bit>
#include <cstdint>
#include <cstring>

#include "kernel.h"

namespace p3::kernel {
namespace {

inline int trailing_zeros(std::uint64_t v) {
  return __builtin_ctzll(v);
}
inline int ones(std::uint64_t v) {
#if defined(__x86_64__) && !defined(__POPCNT__)
  // Without the instruction, the compiler would call the runtime library for each count.
  v -= (v >> 1) & 0x5555555555555555u;
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((v * 0x0101010101010101u) >> 56);
#else
  return __builtin_popcountll(v);
#endif
}
// The 64-bit and 32-bit values of the bytes from `at`, the first byte the lowest, on every
// processor: the masks and the digits' arithmetic count on that order. Each compiles to one load,
// a byte-reversing one on a big-endian processor.
inline std::uint64_t load_le64(const unsigned char* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}
inline std::uint32_t load_le32(const unsigned char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "the loads know only the two byte orders");

inline bool is_digit(unsigned char c) {
  return static_cast<unsigned>(c) - '0' < 10;
}

// Which of a block's 64 bytes are digits, whitespace and newlines, a bit for each.
struct Masks {
  std::uint64_t digit;
  std::uint64_t space;
  std::uint64_t newline;
};

// The positions of a mask's bits one at a time, for kernels without a compress instruction.
struct OffsetsByBit {
  // Writes `offset` plus the position of each bit of `mask` to `out`, in order, and returns how
  // many there were. It may write up to 32 entries, whatever the count: a mask of number ends has
  // at most 32 bits, as every end is followed by a byte that is not a digit.
  static std::size_t offsets(std::uint64_t mask, std::uint16_t offset, std::uint16_t* out) {
    const auto count = static_cast<std::size_t>(ones(mask));
    // Eight at a time without a test for each, which keeps the loop's branches predictable.
    for (std::size_t k = 0; k < count; k += 8) {
      for (int step = 0; step < 8; ++step) {
        // The high bit keeps the count defined once the mask is empty.
        out[k + step] =
            static_cast<std::uint16_t>(offset + trailing_zeros(mask | std::uint64_t{1} << 63));
        mask &= mask - 1;
      }
    }
    return count;
  }
};

// For each byte value, the positions of its bits in order, and how many there are: for kernels
// that turn a mask of number ends into offsets a byte at a time.
struct BitPositions {
  alignas(8) std::uint8_t positions[256][8];
  std::uint8_t count[256];
};

constexpr BitPositions bit_positions() {
  BitPositions table{};
  for (int byte = 0; byte < 256; ++byte) {
    int n = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte >> bit & 1) != 0) table.positions[byte][n++] = static_cast<std::uint8_t>(bit);
    }
    table.count[byte] = static_cast<std::uint8_t>(n);
  }
  return table;
}

inline constexpr BitPositions kBitPositions = bit_positions();

// Pass 1, over `Classify::masks(block)`, which classifies the 64 bytes from `block`,
// `Classify::signs(block)`, which gives a bit for each of them that is '+' or '-', and
// `Classify::offsets(mask, offset, out)`, which does what `OffsetsByBit::offsets` does.
template <class Classify>
Found find_ends(const unsigned char* from, const unsigned char* end, std::uint16_t* ends) {
  const auto address = reinterpret_cast<std::uintptr_t>(from);
  const unsigned char* block = from - address % kBlock;
  const unsigned char* const base = block;
  const unsigned char* const last_block = base + kMostBytes - kBlock;
  std::size_t count = 0;
  std::uint64_t newlines = 0;
  bool signs = false;
  // The bytes before `from` read as whitespace: classified blocks are aligned, so that the speed
  // does not depend on where the text stands.
  std::uint64_t before = (std::uint64_t{1} << (address % kBlock)) - 1;
  const unsigned char* limit;
  for (;;) {
    Masks masks = Classify::masks(block);
    masks.digit &= ~before;
    masks.space |= before;
    masks.newline &= ~before;
    before = 0;
    std::uint64_t other = ~(masks.digit | masks.space);
    // A digit followed by a byte that is not one ends a number.
    std::uint64_t ends_here = masks.digit & ~(masks.digit >> 1);
    // A sign that a digit follows starts a number; any other is for the careful path, which
    // refuses it. So the byte before a number's digits is whitespace or a sign of its own. Signs
    // are rare: they are looked for only in a block that holds a byte of neither class.
    if (other != 0) [[unlikely]] {
      // The byte after the block is readable, whatever it holds.
      const std::uint64_t digit_next =
          masks.digit >> 1 | (std::uint64_t{is_digit(block[kBlock])} << 63);
      const std::uint64_t starts = Classify::signs(block) & digit_next;
      signs = signs || starts != 0;
      other &= ~starts;
    }
    const auto offset = static_cast<std::uint16_t>(block - base);
    if (other != 0) {
      // Numbers are taken up to the first byte that is neither digit, whitespace nor such a sign.
      const std::uint64_t ahead = (std::uint64_t{1} << trailing_zeros(other)) - 1;
      count += Classify::offsets(ends_here & ahead, offset, ends + count);
      newlines += static_cast<std::uint64_t>(ones(masks.newline & ahead));
      limit = block + trailing_zeros(other);
      break;
    }
    // The block holds no sentinel, so the byte after it is still in the window.
    if (is_digit(block[kBlock])) ends_here &= ~(std::uint64_t{1} << 63);
    count += Classify::offsets(ends_here, offset, ends + count);
    newlines += static_cast<std::uint64_t>(ones(masks.newline));
    if (count > kMostEnds - kBlock / 2 || block == last_block) {
      limit = block + kBlock;
      break;
    }
    block += kBlock;
  }
  // A number that reaches the end of the window may go on in the next one.
  if (count > 0 && base + ends[count - 1] + 1 == end) --count;
  if (count > 0) {
    for (std::size_t k = 0; k < kAhead; ++k) ends[count + k] = ends[count - 1];
  }
  return Found{base, count, limit, newlines, signs};
}

// The value of eight decimal digits, one per byte from the lowest byte (the first digit) up, each
// byte 0 to 9.
inline std::uint32_t eight_digits(std::uint64_t v) {
  v = v * 10 + (v >> 8);
  v = ((v & 0x000000FF000000FFu) * 0x000F424000000064u +
       ((v >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// The eight bytes up to a number's last digit, as `load_le64` gives them, hold all of a number of
// up to seven digits and the byte before its digits, whitespace or its sign; the bytes before that
// may be anything. Of the digits, whitespace and signs, only a digit has bit 4 set. These are the
// bytes with that bit clear.
inline std::uint64_t not_digits(std::uint64_t slot) {
  return ~slot & 0x1010101010101010u;
}

// The value of the digits at the slot's end, after its last byte that is not a digit (`gaps`, as
// `not_digits` gave them, holds at least one), negative when that byte is a minus. Shifts by
// constants only: a shift by a count in a register is slow on some processors.
inline std::int32_t slot_value(std::uint64_t slot, std::uint64_t gaps) {
  // Bit 4 of each byte at or before the last gap (a gap at or after it), and of that gap alone.
  std::uint64_t upto = gaps | gaps >> 8;
  upto |= upto >> 16;
  upto |= upto >> 32;
  const std::uint64_t last_gap = upto & ~(upto >> 8);
  // The bytes up to the last gap count as leading zeros: 0x10 - 0x01 is a byte's low nibble.
  const auto value =
      static_cast<std::int32_t>(eight_digits(slot & 0x0F0F0F0F0F0F0F0Fu & ~(upto - (upto >> 4))));
  // 0x100 - 0x01 is all of the gap's byte, which is never the slot's last.
  const bool minus = ((slot ^ 0x2D2D2D2D2D2D2D2Du) & ((last_gap << 4) - (last_gap >> 4))) == 0;
  return minus ? -value : value;
}

// The value of a number of eight or more digits whose last digit stands at `last`, when it has at
// most ten and its magnitude fits 31 bits; false otherwise, for the careful path, which takes
// -2147483648 and refuses the numbers that do not fit.
inline bool long_value(const unsigned char* last, std::int32_t& value) {
  const unsigned char* start = last - 7;
  while (last - start < 9 && is_digit(start[-1])) --start;
  if (is_digit(start[-1])) return false;
  std::uint64_t magnitude = 0;
  for (const unsigned char* p = start; p < last - 7; ++p) magnitude = magnitude * 10 + (*p - '0');
  magnitude = magnitude * 100000000 + eight_digits(load_le64(last - 7) ^ 0x3030303030303030u);
  if (magnitude > 0x7FFFFFFFu) return false;
  const auto positive = static_cast<std::int32_t>(magnitude);
  value = start[-1] == '-' ? -positive : positive;
  return true;
}

// One number's value from its last digit; false for one that `long_value` leaves.
inline bool value_at(const unsigned char* last, std::int32_t& value) {
  const std::uint64_t slot = load_le64(last - 7);
  if (const std::uint64_t gaps = not_digits(slot); gaps != 0) {
    value = slot_value(slot, gaps);
    return true;
  }
  return long_value(last, value);
}

// The value of a number without a sign of up to three digits from the four bytes up to its last
// digit, as `load_le32` gives them; false for a longer one, which `value_at` takes. The bytes
// before the digits are whitespace or, past that, any byte.
inline bool short_value(const unsigned char* last, std::int32_t& value) {
  const std::uint32_t slot = load_le32(last - 3);
  const std::uint32_t gaps = ~slot & 0x10101010u;
  if (gaps == 0) return false;
  // The bytes up to the last one that is not a digit count as leading zeros.
  std::uint32_t d = slot & 0x0F0F0F0Fu & (0xFFFFFFFFu << (31 - __builtin_clz(gaps) + 4));
  d = (d * 10 + (d >> 8)) & 0x00FF00FFu;  // digit pairs: thousands and hundreds, tens and ones
  value = static_cast<std::int32_t>((d * 0x00640001u) >> 16);
  return true;
}

// Converts numbers from number `k` on, each by `take` (as `value_at` does), number k into
// `out[k % 3][k / 3]`; returns the index of the first one that `take` leaves, or `count`.
template <class Take>
std::size_t convert_from(Take take, const unsigned char* base, const std::uint16_t* ends,
                         std::size_t k, std::size_t count, std::int32_t* const out[3]) {
  for (; k < count && k % 3 != 0; ++k) {
    if (!take(base + ends[k], out[k % 3][k / 3])) return k;
  }
  std::int32_t* const first = out[0];
  std::int32_t* const second = out[1];
  std::int32_t* const third = out[2];
  std::size_t pixel = k / 3;
  for (; k + 3 <= count; k += 3, ++pixel) {
    if (!take(base + ends[k], first[pixel])) return k;
    if (!take(base + ends[k + 1], second[pixel])) return k + 1;
    if (!take(base + ends[k + 2], third[pixel])) return k + 2;
  }
  if (k < count && !take(base + ends[k], first[pixel])) return k;
  if (k + 1 < count && !take(base + ends[k + 1], second[pixel])) return k + 1;
  return count;
}

// Pass 2 one number at a time: short numbers from four bytes each while they last, and from the
// first longer one on (the image's samples are wide), or from the start when there are signs,
// each number from its eight.
inline std::size_t convert_each(const unsigned char* base, const std::uint16_t* ends,
                                std::size_t count, bool signs, std::int32_t* const out[3]) {
  const std::size_t k =
      signs ? 0
            : convert_from([](const unsigned char* last,
                              std::int32_t& value) { return short_value(last, value); },
                           base, ends, 0, count, out);
  if (k == count) return count;
  return convert_from(
      [](const unsigned char* last, std::int32_t& value) { return value_at(last, value); }, base,
      ends, k, count, out);
}

// Hands out the values of a batch that a vector kernel converted into `values`: up to `count` of
// them, as `convert` does, after converting the long numbers among them (a bit for each in
// `long_ones`) one at a time. Returns how many it handed out.
inline std::size_t hand_out(std::int32_t* values, std::uint64_t long_ones,
                            const unsigned char* base, const std::uint16_t* ends, std::size_t count,
                            std::int32_t* const out[3]) {
  for (; long_ones != 0; long_ones &= long_ones - 1) {
    const int k = trailing_zeros(long_ones);
    if (static_cast<std::size_t>(k) >= count) break;
    if (!value_at(base + ends[k], values[k])) count = static_cast<std::size_t>(k);
  }
  for (std::size_t k = 0; k < count; ++k) out[k % 3][k / 3] = values[k];
  return count;
}

// Pass 2 in batches of three vectors of numbers from number `k` on (a batch's first), over a
// kernel's
// - `Vector::kLanes`, how many numbers a vector holds;
// - `Vector::group(base, ends)`, the values of the first `kLanes` numbers of `ends` (`values`),
//   each from its last eight bytes, and a bit for each of them that has eight or more digits,
//   whose value is not there (`long_ones`);
// - `Vector::narrow(base, ends)`, the same from four bytes a number, for numbers without signs,
//   each bit saying the number has four or more digits;
// - `Vector::store(to, group)`, which stores a group's values in order;
// - `Vector::store_triples(a, b, c, out)`, which stores three groups' values as `convert` does.
// Returns how many it converted, as `convert` does; the narrow way stops instead at the first
// batch with a long number, and returns that batch's first.
template <class Vector, bool kNarrow>
std::size_t batches_from(const unsigned char* base, const std::uint16_t* ends, std::size_t k,
                         std::size_t count, std::int32_t* const out[3]) {
  constexpr std::size_t kLanes = Vector::kLanes;
  constexpr std::size_t kBatch = 3 * kLanes;
  const auto group = [base](const std::uint16_t* at) {
    if constexpr (kNarrow) {
      return Vector::narrow(base, at);
    } else {
      return Vector::group(base, at);
    }
  };
  for (std::size_t pixel = k / 3; k < count; k += kBatch, pixel += kLanes) {
    const auto a = group(ends + k);
    const auto b = group(ends + k + kLanes);
    const auto c = group(ends + k + 2 * kLanes);
    const std::uint64_t long_ones = std::uint64_t{a.long_ones} |
                                    std::uint64_t{b.long_ones} << kLanes |
                                    std::uint64_t{c.long_ones} << 2 * kLanes;
    std::int32_t* const here[3] = {out[0] + pixel, out[1] + pixel, out[2] + pixel};
    if (count - k >= kBatch && long_ones == 0) {
      Vector::store_triples(a, b, c, here);
      continue;
    }
    if (kNarrow && long_ones != 0) return k;
    // The end of the count, or a long number: one at a time from here.
    alignas(64) std::int32_t values[kBatch];
    Vector::store(values, a);
    Vector::store(values + kLanes, b);
    Vector::store(values + 2 * kLanes, c);
    const std::size_t left = count - k < kBatch ? count - k : kBatch;
    const std::size_t done = hand_out(values, long_ones, base, ends + k, left, here);
    if (done < left) return k + done;
  }
  return count;
}

// Pass 2 by batches: the narrow way while the numbers are short, and from the first batch with a
// longer one on (the image's samples are wide), or from the start when there are signs, the wide
// way.
template <class Vector>
std::size_t convert_batches(const unsigned char* base, const std::uint16_t* ends, std::size_t count,
                            bool signs, std::int32_t* const out[3]) {
  const std::size_t k = signs ? 0 : batches_from<Vector, true>(base, ends, 0, count, out);
  if (k == count) return count;
  return batches_from<Vector, false>(base, ends, k, count, out);
}

}  // namespace
}  // namespace p3::kernel
