#include "raw_writer.h"

#include <cstddef>

#include "gray_writer.h"

namespace p3 {
namespace {

// `count` levels as `Bytes`-byte samples, each `Copies` times, stored at `to`: the output's buffer
// and the levels never overlap, which lets the loop run a vector at a time.
template <int Copies, int Bytes>
void store_samples(unsigned char* __restrict to, const std::int32_t* __restrict levels,
                   std::ptrdiff_t count) {
  for (std::ptrdiff_t k = 0; k < count; ++k) {
    const auto value = static_cast<std::uint32_t>(levels[k]);
    for (std::ptrdiff_t copy = 0; copy < Copies; ++copy) {
      if constexpr (Bytes == 2) {
        to[(k * Copies + copy) * 2] = static_cast<unsigned char>(value >> 8);
        to[(k * Copies + copy) * 2 + 1] = static_cast<unsigned char>(value & 0xff);
      } else {
        to[k * Copies + copy] = static_cast<unsigned char>(value);
      }
    }
  }
}

// The levels as raw samples, straight into the output's buffer: a pass over as many pixels as the
// room left holds, the buffer drained between passes.
template <int Copies, int Bytes>
void write_samples(Output& out, const std::int32_t* levels, std::int32_t count) {
  constexpr std::ptrdiff_t kMost = std::ptrdiff_t{Copies} * Bytes;
  char* at = out.position();
  std::ptrdiff_t k = 0;
  while (k < count) {
    const std::ptrdiff_t stop = detail::pass_end(out, at, k, count, kMost);
    store_samples<Copies, Bytes>(reinterpret_cast<unsigned char*>(at), levels + k, stop - k);
    at += (stop - k) * kMost;
    k = stop;
  }
  out.commit(at);
}

}  // namespace

std::string raw_refusal(std::int32_t maxval, const std::int32_t* levels, std::int32_t count) {
  if (maxval < 1 || maxval > kRawMaxvalLimit) {
    return "the maximum sample value " + std::to_string(maxval) +
           " cannot be written in the raw form, whose maximum is from 1 to 65535";
  }
  std::int32_t k = 0;
  while (k < count && static_cast<std::uint32_t>(levels[k]) <= static_cast<std::uint32_t>(maxval)) {
    ++k;
  }
  if (k >= count) return {};
  return "pixel " + std::to_string(k + 1) + " of " + std::to_string(count) +
         " has the gray level " + std::to_string(levels[k]) +
         ", which the raw form cannot hold: its samples are from 0 to the maximum " +
         std::to_string(maxval);
}

void write_raw_levels(Output& out, bool gray_form, std::int32_t maxval, const std::int32_t* levels,
                      std::int32_t count) {
  const bool wide = maxval > 255;
  if (gray_form) {
    wide ? write_samples<kGrayCopies, 2>(out, levels, count)
         : write_samples<kGrayCopies, 1>(out, levels, count);
  } else {
    wide ? write_samples<kColourCopies, 2>(out, levels, count)
         : write_samples<kColourCopies, 1>(out, levels, count);
  }
}

}  // namespace p3
