// The noise generator: writes an 800 by 600 image of random samples to standard output, from the
// standard generator seeded with the current time.
#include "clock_seed.h"
#include "noise_image.h"
#include "output_buffer.h"
#include "run_program.h"

namespace {

void generate() {
  p3::write_noise_image(p3::standard_output(), p3::clock_seed());
}

}  // namespace

int main() {
  return p3::run_program(PROGRAM_NAME, generate);
}
