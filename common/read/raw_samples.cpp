#include "raw_samples.h"

#include <algorithm>
#include <string>

#include "failure.h"
#include "kernels/raw_sample.h"

namespace p3 {
namespace {

[[noreturn]] void refuse_cut_raster(const ByteWindow& input, const Header& header) {
  const auto width = static_cast<std::uint64_t>(header.sample_bytes);
  const std::uint64_t arrived = input.offset() - header.raster_offset;
  const std::uint64_t expected =
      static_cast<std::uint64_t>(header.depth) * static_cast<std::uint64_t>(header.pixels);
  std::string what = "byte offset " + std::to_string(input.offset()) + ": expected " +
                     std::to_string(expected) + " samples of " +
                     (width == 1 ? "one byte" : "two bytes") +
                     " each, found the end of the file after " + std::to_string(arrived / width);
  if (arrived % width != 0) what += " and one byte";
  throw Failure{"", what};
}

using kernel::sample;

// The pixels of the depths that the kernels do not widen, one at a time, as the kernels' own
// entries do: a gray sample (depth 1, or 2 with alpha) into all three arrays, and the colour
// samples of depth 4 with their alpha left out.
template <std::size_t kWidth, std::size_t kDepth>
std::size_t widen_tuples(const unsigned char* from, std::size_t pixels,
                         std::int32_t* const out[3]) {
  std::int32_t* const red = out[0];
  std::int32_t* const green = out[1];
  std::int32_t* const blue = out[2];
  for (std::size_t k = 0; k < pixels; ++k, from += kDepth * kWidth) {
    if constexpr (kDepth < 3) {
      red[k] = green[k] = blue[k] = sample<kWidth>(from);
    } else {
      red[k] = sample<kWidth>(from);
      green[k] = sample<kWidth>(from + kWidth);
      blue[k] = sample<kWidth>(from + 2 * kWidth);
    }
  }
  return pixels;
}

using Widen = std::size_t (*)(const unsigned char*, std::size_t, std::int32_t* const[3]);

// The fast way to widen whole pixels, and the plain way for those it leaves and a pixel cut by
// the window's end: the kernel's entries for colour (depth 3), which leave to the portable kernel,
// and the loops above for the other depths.
struct Widening {
  Widen fast;
  Widen plainly;
};

template <std::size_t kWidth>
Widening widening_of(int depth) {
  switch (depth) {
    case 1:
      return {widen_tuples<kWidth, 1>, widen_tuples<kWidth, 1>};
    case 2:
      return {widen_tuples<kWidth, 2>, widen_tuples<kWidth, 2>};
    default:
      return {widen_tuples<kWidth, 4>, widen_tuples<kWidth, 4>};
  }
}

Widening widening(const kernel::Kernel& kernel, const Header& header) {
  const bool narrow = header.sample_bytes == 1;
  if (header.depth == 3) {
    return narrow ? Widening{kernel.widen_bytes, kernel::kPortable.widen_bytes}
                  : Widening{kernel.widen_pairs, kernel::kPortable.widen_pairs};
  }
  return narrow ? widening_of<1>(header.depth) : widening_of<2>(header.depth);
}

}  // namespace

void widen_raw(const kernel::Kernel& kernel, const Header& header, const unsigned char* from,
               std::size_t pixels, std::int32_t* const out[3]) {
  const Widening widen = widening(kernel, header);
  const std::size_t widened = widen.fast(from, pixels, out);
  std::int32_t* const rest[3] = {out[0] + widened, out[1] + widened, out[2] + widened};
  const std::size_t pixel_bytes =
      static_cast<std::size_t>(header.depth) * static_cast<std::size_t>(header.sample_bytes);
  widen.plainly(from + widened * pixel_bytes, pixels - widened, rest);
}

void read_raw_pixels(ByteWindow& input, const kernel::Kernel& kernel, const Header& header,
                     std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                     std::int32_t count) {
  const std::size_t pixel_bytes =
      static_cast<std::size_t>(header.depth) * static_cast<std::size_t>(header.sample_bytes);
  const Widening widen = widening(kernel, header);
  const std::size_t total = count > 0 ? static_cast<std::size_t>(count) : 0;
  for (std::size_t done = 0; done < total;) {
    std::int32_t* const out[3] = {red + done, green + done, blue + done};
    const std::span<const unsigned char> bytes = input.rest();
    if (const std::size_t whole = std::min(bytes.size() / pixel_bytes, total - done); whole > 0) {
      widen_raw(kernel, header, bytes.data(), whole, out);
      input.consume(whole * pixel_bytes);
      done += whole;
      continue;
    }
    // Less than a pixel is left in the window: this one is taken across the windows, or the input
    // ends before it does.
    unsigned char pixel[8];
    if (input.bytes(reinterpret_cast<char*>(pixel), pixel_bytes) < pixel_bytes) {
      refuse_cut_raster(input, header);
    }
    widen.plainly(pixel, 1, out);
    ++done;
  }
}

}  // namespace p3
