// The noise generator: writes an image of random samples to standard output, 800 by 600 pixels
// unless --size says otherwise, from the standard generator seeded with --seed or the current time.
#include <string>

#include "generator_options.h"
#include "noise_image.h"
#include "output_buffer.h"
#include "run_program.h"

namespace {

const p3::GeneratorHelp kHelp{
    PROGRAM_NAME,
    "Write a plain PPM colour image (P3) of random noise to standard output: every sample a\n"
    "value of the C library's rand modulo 255 (or --maxval), the generator seeded with the\n"
    "current time in seconds; the header \"P3\", \"WIDTH HEIGHT \" and \" 255\" (or the\n"
    "maximum), then one line per row. With --raw, the same image in the raw form (P6).\n",
    PROGRAM_NAME " --size 2000x1000 --seed 7 > 2000x1000.ppm",
    true,
    p3::kNoiseWidth,
    p3::kNoiseHeight,
    true,
};

}  // namespace

int main(int argc, char** argv) {
  const p3::GeneratorOptions options = p3::parse_generator_options(argc, argv, kHelp);
  return p3::run_program(PROGRAM_NAME, [&options] {
    p3::write_noise_image(p3::standard_output(), p3::seed_or_clock(options), options.width,
                          options.height, options.maxval, options.raw);
    return std::string();
  });
}
