// The stripe pattern generator: writes an 800 by 800 test pattern of red bands, a green ramp and
// one blue level per row to standard output, from the standard generator seeded with the current
// time once the header is written.
#include "clock_seed.h"
#include "output_buffer.h"
#include "run_program.h"
#include "stripe_image.h"

namespace {

void generate() {
  p3::Output& out = p3::standard_output();
  p3::write_stripe_header(out);
  p3::write_stripe_rows(out, p3::clock_seed());
}

}  // namespace

int main() {
  return p3::run_program(PROGRAM_NAME, generate);
}
