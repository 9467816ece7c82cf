#include "raw_samples.h"

#include <algorithm>
#include <string>

#include "failure.h"

namespace p3 {
namespace {

[[noreturn]] void refuse_cut_raster(const ByteWindow& input, const Header& header) {
  const auto width = static_cast<std::uint64_t>(header.sample_bytes);
  const std::uint64_t arrived = input.offset() - header.raster_offset;
  const std::uint64_t expected = 3 * static_cast<std::uint64_t>(header.pixels);
  std::string what = "byte offset " + std::to_string(input.offset()) + ": expected " +
                     std::to_string(expected) + " samples of " +
                     (width == 1 ? "one byte" : "two bytes") +
                     " each, found the end of the file after " + std::to_string(arrived / width);
  if (arrived % width != 0) what += " and one byte";
  throw Failure{"", what};
}

}  // namespace

void widen_raw(const kernel::Kernel& kernel, int sample_bytes, const unsigned char* from,
               std::size_t pixels, std::int32_t* const out[3]) {
  const bool narrow = sample_bytes == 1;
  const std::size_t widened = (narrow ? kernel.widen_bytes : kernel.widen_pairs)(from, pixels, out);
  std::int32_t* const rest[3] = {out[0] + widened, out[1] + widened, out[2] + widened};
  (narrow ? kernel::kPortable.widen_bytes : kernel::kPortable.widen_pairs)(
      from + widened * 3 * static_cast<std::size_t>(sample_bytes), pixels - widened, rest);
}

void read_raw_pixels(ByteWindow& input, const kernel::Kernel& kernel, const Header& header,
                     std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                     std::int32_t count) {
  const std::size_t pixel_bytes = 3 * static_cast<std::size_t>(header.sample_bytes);
  // The kernel widens as many pixels as its steps take; the portable kernel, whose loop takes one
  // pixel at a time, widens the rest and the pixels cut by the window's end.
  const auto widen_plainly =
      header.sample_bytes == 1 ? kernel::kPortable.widen_bytes : kernel::kPortable.widen_pairs;
  const std::size_t total = count > 0 ? static_cast<std::size_t>(count) : 0;
  for (std::size_t done = 0; done < total;) {
    std::int32_t* const out[3] = {red + done, green + done, blue + done};
    const std::span<const unsigned char> bytes = input.rest();
    if (const std::size_t whole = std::min(bytes.size() / pixel_bytes, total - done); whole > 0) {
      widen_raw(kernel, header.sample_bytes, bytes.data(), whole, out);
      input.consume(whole * pixel_bytes);
      done += whole;
      continue;
    }
    // Less than a pixel is left in the window: this one is taken across the windows, or the input
    // ends before it does.
    unsigned char pixel[6];
    if (input.bytes(reinterpret_cast<char*>(pixel), pixel_bytes) < pixel_bytes) {
      refuse_cut_raster(input, header);
    }
    widen_plainly(pixel, 1, out);
    ++done;
  }
}

}  // namespace p3
