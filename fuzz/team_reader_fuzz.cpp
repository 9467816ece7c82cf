// Fuzzes the team's reader of --parallel-io against the serial reader, both over a file that holds
// the input: the same record, or the same refusal with the same message, under every kernel, with
// stretches of 1 to 8 bytes and the default, in teams of 1 to 8 threads chosen by the input.
#include <omp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reading.h"
#include "real_reader.h"
#include "team_io.h"

using namespace p3::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = split_input(data, size);
  const Reading serial = program_reading(input.text);
  static const std::vector<const p3::kernel::Kernel*> kernels = runnable_kernels();
  const int team = 1 + static_cast<int>(input.window % 8);
  omp_set_num_threads(team);
  for (const p3::kernel::Kernel* kernel : kernels) {
    for (const std::size_t stretch : {std::size_t{1} + input.step % 8, std::size_t{0}}) {
      const Reading parallel = program_reading(
          input.text, [&](const char* path) { p3::team_readfile(path, stretch, nullptr, kernel); });
      const std::string difference = p3::fuzz::difference(serial, parallel);
      if (!difference.empty()) {
        disagree(std::string(kernel->name) + ", team " + std::to_string(team) + ", stretch " +
                     std::to_string(stretch),
                 difference, input.text);
      }
    }
  }
  return 0;
}
