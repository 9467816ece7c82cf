#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace p3::kernel {

// The reader's hot path, built once per instruction set, each in a source file of its own compiled
// for that set, behind this one interface; the tokenizer picks one when it is made. A kernel knows
// only the easy case, decimal numbers (digits, perhaps after a sign) parted by whitespace: it finds
// where numbers end in a stretch of the window (pass 1) and converts them (pass 2). Everything else
// (comments, errors, numbers of more than ten digits or beyond 31 bits, a number that the window's
// end may cut) it hands back to the tokenizer's careful path, which holds the rules. For the raw
// form a kernel widens samples, copied rather than parsed, from the window into the channel arrays,
// whole steps of pixels at a time, and leaves the rest to the portable kernel. Every
// kernel gives the same ends and values.

// The window a kernel reads: its text starts on a 64-byte boundary with `kBefore` readable bytes
// before it, and is followed by a sentinel byte that is neither digit nor whitespace and by
// `kAfter - 1` more readable bytes of any value.
inline constexpr std::size_t kBlock = 64;
inline constexpr std::size_t kBefore = 8;
inline constexpr std::size_t kAfter = 192;

// Most ends that one search finds, and how far past them it writes: up to a block's length of
// entries, then `kAhead` copies of the last end, so that a kernel may convert a whole batch beyond
// its count.
inline constexpr std::size_t kMostEnds = 2048;
inline constexpr std::size_t kAhead = 64;
inline constexpr std::size_t kEndsRoom = kMostEnds + kBlock + kAhead;

// A search covers at most this many bytes, so that offsets from its base fit 16 bits.
inline constexpr std::size_t kMostBytes = std::size_t{1} << 15;

// What a search found from `from` on.
struct Found {
  const unsigned char* base;   // what the ends count from
  std::size_t count;           // how many numbers it found
  const unsigned char* limit;  // the first byte it did not classify
  std::uint64_t newlines;      // the newlines from `from` up to `limit`
  bool signs;                  // whether a sign may start one of the numbers; if not, none does
};

struct Kernel {
  const char* name;
  // Pass 1. Finds the numbers from `from` (a byte that is not a digit) on, up to the first byte
  // that is neither digit nor whitespace nor a sign that a digit follows (at the latest the
  // sentinel at `end`), or until about `kMostEnds` numbers or `kMostBytes` bytes, and writes the
  // offset of each one's last digit from `base` into `ends`. A number that reaches `end`, or whose
  // last digit the search cannot tell from the bytes it classified, is left out.
  Found (*find)(const unsigned char* from, const unsigned char* end, std::uint16_t* ends);
  // Pass 2. Converts `count` numbers whose last digits stand at `base + ends[k]`, number k into
  // `out[k % 3][k / 3]`, and returns how many it converted: fewer than `count` when a number has
  // more than ten digits or a magnitude beyond 31 bits, which it leaves to the careful path.
  // `signs` is the search's: when false, no number has a sign.
  std::size_t (*convert_numbers)(const unsigned char* base, const std::uint16_t* ends,
                                 std::size_t count, bool signs, std::int32_t* const out[3]);
  // Raw samples, copied rather than parsed. Widens the samples of up to `pixels` pixels from
  // `from`, red, green and blue of each pixel in turn, one byte each, into `out[0][k]`,
  // `out[1][k]` and `out[2][k]` for pixel k, and returns how many pixels it widened: all of them
  // in the portable kernel, and in the others a multiple of their step, the rest being left to the
  // portable one. It may read up to `kRawAhead` bytes past the last sample.
  std::size_t (*widen_bytes)(const unsigned char* from, std::size_t pixels,
                             std::int32_t* const out[3]);
  // The same for samples of two bytes each, the most significant first.
  std::size_t (*widen_pairs)(const unsigned char* from, std::size_t pixels,
                             std::int32_t* const out[3]);
};

// How far past the last raw sample a kernel may read: the window's padding after its input holds
// that many readable bytes.
inline constexpr std::size_t kRawAhead = 64;
static_assert(kRawAhead < kAfter);

// The name of each kernel, and every name as one list, fastest first, whether this build has the
// kernel or not: the one place that names them, for the kernels themselves, the choice by
// P3GRAY_KERNEL and its refusals, the help texts, the tests and the benchmarks.
inline constexpr const char* kAvx512Name = "avx512";
inline constexpr const char* kAvx2Name = "avx2";
inline constexpr const char* kSse2Name = "sse2";
inline constexpr const char* kNeonName = "neon";
inline constexpr const char* kPortableName = "portable";
inline constexpr const char* kNames[] = {kAvx512Name, kAvx2Name, kSse2Name, kNeonName,
                                         kPortableName};

// The kernels built into this program, fastest first; the portable one is always among them.
extern const Kernel kAvx512;
extern const Kernel kAvx2;
extern const Kernel kSse2;
extern const Kernel kNeon;
extern const Kernel kPortable;

// A kernel of this build and whether this processor runs it.
struct Offer {
  const Kernel* kernel;
  const char* lacks;  // what the processor lacks when it cannot run the kernel
  bool (*runs)();
};
// The kernels of this build, fastest first.
std::span<const Offer> offers();

}  // namespace p3::kernel
