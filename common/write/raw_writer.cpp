#include "raw_writer.h"

#include <cstddef>

#include "gray_writer.h"

namespace p3 {
namespace {

// Whether any of the levels lies outside 0 to `maxval`: one unsigned comparison a level, the
// results gathered without a branch, so that the loop runs a vector at a time.
bool any_outside(const std::int32_t* levels, std::int32_t count, std::int32_t maxval) {
  const auto limit = static_cast<std::uint32_t>(maxval);
  bool outside = false;
  for (std::int32_t k = 0; k < count; ++k) outside |= static_cast<std::uint32_t>(levels[k]) > limit;
  return outside;
}

// The levels from `from` on as `Bytes`-byte samples, each `Copies` times: a store of each byte
// straight into the output's buffer, a pass over as many pixels as the room left holds, the buffer
// drained between passes.
template <int Copies, int Bytes>
void write_samples(Output& out, const std::int32_t* levels, std::int32_t count) {
  constexpr std::ptrdiff_t kMost = std::ptrdiff_t{Copies} * Bytes;
  char* at = out.position();
  std::ptrdiff_t k = 0;
  while (k < count) {
    const std::ptrdiff_t stop = detail::pass_end(out, at, k, count, kMost);
    auto* bytes = reinterpret_cast<unsigned char*>(at);
    for (; k < stop; ++k) {
      const auto value = static_cast<std::uint32_t>(levels[k]);
      for (int copy = 0; copy < Copies; ++copy) {
        if constexpr (Bytes == 2) {
          bytes[0] = static_cast<unsigned char>(value >> 8);
          bytes[1] = static_cast<unsigned char>(value & 0xff);
        } else {
          bytes[0] = static_cast<unsigned char>(value);
        }
        bytes += Bytes;
      }
    }
    at = reinterpret_cast<char*>(bytes);
  }
  out.commit(at);
}

}  // namespace

std::string raw_refusal(std::int32_t maxval, const std::int32_t* levels, std::int32_t count) {
  if (maxval < 1 || maxval > kRawMaxvalLimit) {
    return "the maximum sample value " + std::to_string(maxval) +
           " cannot be written in the raw form, whose maximum is from 1 to 65535";
  }
  if (count <= 0 || !any_outside(levels, count, maxval)) return {};
  std::int32_t k = 0;
  while (static_cast<std::uint32_t>(levels[k]) <= static_cast<std::uint32_t>(maxval)) ++k;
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
