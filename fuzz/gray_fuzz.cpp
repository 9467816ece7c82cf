// Fuzzes the way from input bytes to gray image bytes: the suite reads the image (through a small
// window chosen by the input), computes each gray level and writes the image through an output
// buffer of a size chosen by the input, in both forms (the colour form and the gray form of
// --pgm), one pixel at a time and by the converters' loop, and the result must be the reference's
// own formatting of the image that the reference reader read. Refusals must agree as well; their
// detail is the reader target's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reading.h"
#include "real_reader.h"

namespace {

using namespace p3::fuzz;

// One way of writing against the reference.
struct Configuration {
  std::size_t window;
  std::size_t buffer;  // the output buffer's bytes
  const p3::kernel::Kernel* kernel;
  std::string name() const {
    return std::string(kernel->name) + ", window " + std::to_string(window) + ", output buffer " +
           std::to_string(buffer);
  }
};

// The reference's images of one input, in the colour form and the gray form.
struct Expected {
  Reading reading;
  std::string colour, gray;
};

void check(const Expected& expected, std::string_view text, const Configuration& configuration) {
  const Reading real = real_reading(text, configuration.window, 0, *configuration.kernel);
  if (real.read_whole != expected.reading.read_whole) {
    disagree(configuration.name(), p3::fuzz::difference(expected.reading, real), text);
  }
  if (!real.read_whole) return;
  // Both forms, one pixel at a time and by the converters' loop.
  for (const GrayWay way :
       {GrayWay{false, false}, GrayWay{false, true}, GrayWay{true, false}, GrayWay{true, true}}) {
    const std::string gray = real_gray(real, configuration.buffer, way);
    const std::string& wanted = way.gray_form ? expected.gray : expected.colour;
    if (gray == wanted) continue;
    std::size_t at = 0;
    while (at < gray.size() && at < wanted.size() && gray[at] == wanted[at]) ++at;
    disagree(configuration.name() + (way.gray_form ? ", gray form" : ", colour form") +
                 (way.loop ? ", the converters' loop" : ", pixel by pixel"),
             "the gray image differs from byte " + std::to_string(at) + " (" +
                 std::to_string(gray.size()) + " bytes, expected " + std::to_string(wanted.size()) +
                 ")",
             text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = split_input(data, size);
  Expected expected{reference_reading(input.text), "", ""};
  if (expected.reading.read_whole) {
    expected.colour = reference_gray(expected.reading, false);
    expected.gray = reference_gray(expected.reading, true);
  }
  static const std::vector<const p3::kernel::Kernel*> kernels = runnable_kernels();
  for (const p3::kernel::Kernel* kernel : kernels) {
    const Configuration configurations[] = {
        {input.window, 36 + std::size_t{input.step}, kernel},
        {kProgramWindow, std::size_t{1} << 17, kernel},
    };
    for (const Configuration& configuration : configurations) {
      check(expected, input.text, configuration);
    }
  }
  return 0;
}
