// Fuzzes the way from input bytes to gray image bytes: the suite reads the image (through a small
// window chosen by the input), computes each gray level and writes the image through an output
// buffer of a size chosen by the input, and the result must be the reference's own formatting of
// the image that the reference reader read. Refusals must agree as well; their detail is the
// reader target's.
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

void check(const Reading& expected, const std::string& expected_gray, std::string_view text,
           const Configuration& configuration) {
  const Reading real = real_reading(text, configuration.window, 0, *configuration.kernel);
  if (real.read_whole != expected.read_whole) {
    disagree(configuration.name(), p3::fuzz::difference(expected, real), text);
  }
  if (!real.read_whole) return;
  const std::string gray = real_gray(real, configuration.buffer);
  if (gray != expected_gray) {
    std::size_t at = 0;
    while (at < gray.size() && at < expected_gray.size() && gray[at] == expected_gray[at]) ++at;
    disagree(configuration.name(),
             "the gray image differs from byte " + std::to_string(at) + " (" +
                 std::to_string(gray.size()) + " bytes, expected " +
                 std::to_string(expected_gray.size()) + ")",
             text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = split_input(data, size);
  const Reading expected = reference_reading(input.text);
  const std::string expected_gray = expected.read_whole ? reference_gray(expected) : "";
  static const std::vector<const p3::kernel::Kernel*> kernels = runnable_kernels();
  for (const p3::kernel::Kernel* kernel : kernels) {
    const Configuration configurations[] = {
        {input.window, 36 + std::size_t{input.step}, kernel},
        {kProgramWindow, std::size_t{1} << 17, kernel},
    };
    for (const Configuration& configuration : configurations) {
      check(expected, expected_gray, input.text, configuration);
    }
  }
  return 0;
}
