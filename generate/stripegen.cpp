// The stripe pattern generator: writes an 800 by 800 test pattern of red bands, a green ramp and
// one blue level per row to standard output, from the standard generator seeded with --seed or,
// once the header is written, with the current time.
#include <string>

#include "generator_options.h"
#include "output_buffer.h"
#include "run_program.h"
#include "stripe_image.h"

namespace {

const p3::GeneratorHelp kHelp{
    PROGRAM_NAME,
    "Write an 800 by 800 plain PPM colour test pattern (P3) to standard output: red bands of\n"
    "100 columns, a green ramp over the first 256 rows and one blue level per row, from one\n"
    "value of the C library's rand per row, the generator seeded with the current time in\n"
    "seconds; one line \"red green blue \" per pixel, or with --raw the raw form (P6), three\n"
    "bytes a pixel.\n",
    PROGRAM_NAME " --seed 1 | grayseq - > stripes-gray.ppm",
    false,
    800,
    800,
};

}  // namespace

int main(int argc, char** argv) {
  const p3::GeneratorOptions options = p3::parse_generator_options(argc, argv, kHelp);
  return p3::run_program(PROGRAM_NAME, [&options] {
    p3::Output& out = p3::standard_output();
    p3::write_stripe_header(out, options.raw);
    p3::write_stripe_rows(out, p3::seed_or_clock(options), options.raw);
    return std::string();
  });
}
