// Fuzzes the suite's reader against the reference reader: every input is read by the rules, byte
// by byte, and by the suite in each configuration the programs can meet (a small window that cuts
// numbers, signs and comments anywhere, with the pixels taken in chunks or in growing arrays; the
// programs' own window; a descriptor that hands the input over in pieces of varying length, as a
// pipe does; each of them with every kernel this processor runs; `readfile` itself); any difference
// in outcome, values, message, numbers read or place of refusal aborts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reading.h"
#include "real_reader.h"

namespace {

using namespace p3::fuzz;

// One way of reading against the reference.
struct Configuration {
  enum class Source { text, pieces, file } source;
  std::size_t window;
  std::uint8_t step;                 // pixels at a time; for pieces, what draws their lengths
  const p3::kernel::Kernel* kernel;  // for file, the one P3GRAY_KERNEL chooses
  std::string name() const {
    switch (source) {
      case Source::text:
        return std::string(kernel->name) + ", text, window " + std::to_string(window) +
               ", pixel step " + std::to_string(step);
      case Source::pieces:
        return std::string(kernel->name) + ", pieces, window " + std::to_string(window) +
               ", seed " + std::to_string(step);
      case Source::file:
        break;
    }
    return "readfile";
  }
};

Reading real(std::string_view text, const Configuration& configuration) {
  switch (configuration.source) {
    case Configuration::Source::text:
      return real_reading(text, configuration.window, configuration.step, *configuration.kernel);
    case Configuration::Source::pieces:
      return piecewise_reading(text, configuration.window, configuration.step,
                               *configuration.kernel);
    case Configuration::Source::file:
      break;
  }
  return program_reading(text);
}

void check(const Reading& expected, std::string_view text, const Configuration& configuration) {
  const std::string difference = p3::fuzz::difference(expected, real(text, configuration));
  if (!difference.empty()) disagree(configuration.name(), difference, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = split_input(data, size);
  const Reading expected = reference_reading(input.text);
  using Source = Configuration::Source;
  static const std::vector<const p3::kernel::Kernel*> kernels = runnable_kernels();
  for (const p3::kernel::Kernel* kernel : kernels) {
    const Configuration configurations[] = {
        {Source::text, input.window, input.step, kernel},
        {Source::text, kProgramWindow, input.step, kernel},
        {Source::pieces, input.window, input.step, kernel},
    };
    for (const Configuration& configuration : configurations) {
      check(expected, input.text, configuration);
    }
  }
  check(reference_file_reading(input.text), input.text, {Source::file, kProgramWindow, 0, nullptr});
  return 0;
}
