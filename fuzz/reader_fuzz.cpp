// Fuzzes the suite's reader against the reference reader: every input is read by the rules, byte
// by byte, and by the suite in each configuration the programs can meet (a small window that cuts
// numbers, signs and comments anywhere, pixels taken in chunks or in growing arrays, the programs'
// own window through `readfile`); any difference in outcome, values, message, numbers read or
// place of refusal aborts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "reading.h"
#include "real_reader.h"

namespace {

using namespace p3::fuzz;

// One way of reading against the reference; a choice of reader kernel would be one more field,
// and every configuration run once per kernel.
struct Configuration {
  std::size_t window;  // 0: through readfile, with the programs' window
  std::uint8_t step;
  std::string name() const {
    if (window == 0) return "readfile";
    return "window " + std::to_string(window) + ", pixel step " + std::to_string(step);
  }
};

void check(const Reading& expected, std::string_view text, const Configuration& configuration) {
  const Reading real = configuration.window == 0
                           ? program_reading(text)
                           : real_reading(text, configuration.window, configuration.step);
  const std::string difference = p3::fuzz::difference(expected, real);
  if (!difference.empty()) disagree(configuration.name(), difference, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = split_input(data, size);
  const Reading expected = reference_reading(input.text);
  const Configuration configurations[] = {
      {input.window, input.step},
      {kProgramWindow, input.step},
      {0, 0},
  };
  for (const Configuration& configuration : configurations)
    check(expected, input.text, configuration);
  return 0;
}
