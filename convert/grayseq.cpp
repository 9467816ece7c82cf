// The serial converter: reads a colour image (FILE, standard input, or INPUT_NAME in the working
// directory) and writes its gray image to standard output, computing and writing one pixel at a
// time.
#include <string>

#include "converter_options.h"
#include "gray_writer.h"
#include "image_record.h"
#include "output_buffer.h"
#include "phase_times.h"
#include "readfile.h"

namespace {

const p3::ConverterHelp kHelp{
    PROGRAM_NAME,
    "Convert the plain PPM colour image (P3) in FILE to gray on one thread, and write the gray\n"
    "image to standard output: the input's magic and its header numbers in plain decimal\n"
    "(000001 is written 1, comments are left out), then each pixel's gray level (the mean of\n"
    "its three samples, truncated toward zero) three times, all on one line.\n",
    INPUT_NAME,
    "noisegen --seed 1 | " PROGRAM_NAME " - > gray.ppm",
};

std::string convert(const p3::ConverterOptions& options) {
  using namespace p3;
  PhaseClock clock;
  PhaseTimes times;
  readfile(options.input);
  times.read = clock.lap();
  Output& out = standard_output();
  writeheader(out, valor, fil, col, res);
  allocate_result();
  const std::int32_t pixels = pixel_count();
  if (!options.times) {
    for (i = 0; i < pixels; ++i) {
      result[i] = graylevel(R[i], G[i], B[i]);
      writegray(out, result[i]);
    }
    release_record();
    return {};
  }
  // Timed, the gray levels are all computed before any is written, so that each phase has a time
  // of its own; the bytes are the same.
  for (i = 0; i < pixels; ++i) result[i] = graylevel(R[i], G[i], B[i]);
  times.gray = clock.lap();
  for (i = 0; i < pixels; ++i) writegray(out, result[i]);
  out.flush();
  times.write = clock.lap();
  release_record();
  return phase_report(PROGRAM_NAME, times);
}

}  // namespace

int main(int argc, char** argv) {
  return p3::run_converter(argc, argv, kHelp, convert);
}
