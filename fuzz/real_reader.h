#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/kernel.h"
#include "reading.h"

namespace p3::fuzz {

// A fuzz input: two bytes that choose how the text is read, then the text itself.
struct FuzzInput {
  std::size_t window;     // bytes of input the tokenizer's window holds: 1 to 256
  std::uint8_t step;      // how the caller takes the pixels or writes the gray image
  std::string_view text;  // the bytes read as an image
};

FuzzInput split_input(const std::uint8_t* data, std::size_t size);

// The window of the programs themselves, without its padding.
inline constexpr std::size_t kProgramWindow = std::size_t{1} << 18;

// Reads `text` with the suite's reader through a window of `window` input bytes: the header, then
// the pixels `step` at a time, or for step 0 in arrays that start at what the rest of the input
// could hold and double, as `readfile` takes them. Memory follows the pixels that are really
// there, never the count that the header announces.
Reading real_reading(std::string_view text, std::size_t window, std::uint8_t step,
                     const kernel::Kernel& kernel);

// Reads `text` as `real_reading` does, from a pipe-like descriptor that hands it over in pieces
// of 1 to `window` bytes (their lengths drawn from `seed`), one piece per read: a window that is
// only partly filled before the input ends, as reading standard input from a pipe often gives.
Reading piecewise_reading(std::string_view text, std::size_t window, std::uint8_t seed,
                          const kernel::Kernel& kernel);

// The kernels of this build that this processor runs, fastest first: every configuration of a
// fuzz target is read once with each.
std::vector<const kernel::Kernel*> runnable_kernels();

// Reads `text` as the converters do, with `readfile` over a file that holds it, its 256 KiB
// window and the kernel that P3GRAY_KERNEL chooses. Only the outcome, the record and the message
// can be seen from outside.
// `read`, where given, reads the file in readfile's place (the team's reader of --parallel-io).
Reading program_reading(std::string_view text,
                        const std::function<void(const char*)>& read = nullptr);

// How the gray image is written: in the colour form or the gray form (--pgm), and one pixel at a
// time (writegray) or by the converters' loop over the whole image (writegrays), which takes the
// levels up to the image's maximum from a table of its own where that maximum is from 256 to 9999
// (built here whatever the pixel count, which small inputs would otherwise not reach).
struct GrayWay {
  bool gray_form;
  bool loop;
};

// Writes the gray image of `image` (read whole) as the converters do, the way `way` says,
// through an Output with a buffer of `buffer` bytes (at least 36), and returns the bytes that
// reached the file.
std::string real_gray(const Reading& image, std::size_t buffer, GrayWay way);

// Reports a disagreement between the reference and the suite on `text` and aborts, so that the
// fuzzer keeps the input.
[[noreturn]] void disagree(const std::string& configuration, const std::string& difference,
                           std::string_view text);

}  // namespace p3::fuzz
