// The serial converter: reads a netpbm image (FILE, standard input, or INPUT_NAME in the working
// directory) and writes its gray image to standard output, computing and writing one pixel at a
// time.
#include <string>

#include "converter_options.h"
#include "gray_writer.h"
#include "image_record.h"
#include "output_buffer.h"
#include "phase_times.h"
#include "raw_writer.h"
#include "readfile.h"

namespace {

const p3::ConverterHelp kHelp{
    PROGRAM_NAME,
    "Convert the netpbm image in FILE (P1 to P7) to gray on one thread, and\n"
    "write the gray image to standard output in the plain form: the magic P3 and the\n"
    "image's header numbers in plain decimal (000001 is written 1, comments are left out),\n"
    "then each pixel's gray level (the mean of its three samples, truncated toward zero)\n"
    "three times, all on one line; with --pgm, the magic P2 and each level once; with --raw,\n"
    "the raw form (P6, or P5 with --pgm).\n",
    INPUT_NAME,
    "noisegen --seed 1 | " PROGRAM_NAME " - > gray.ppm",
};

// The raw form: every level is computed and checked before the header is written, since an image
// that the raw form cannot hold is refused with nothing written.
std::string convert_raw(const p3::ConverterOptions& options, p3::PhaseClock& clock,
                        p3::PhaseTimes& times) {
  using namespace p3;
  allocate_result();
  const std::int32_t pixels = pixel_count();
  std::int32_t* const gray = result;
  const bool writable = store_raw_levels(
      gray, pixels, res, [](std::int32_t k) { return graylevel(R[k], G[k], B[k]); });
  i = pixels > 0 ? pixels : 0;
  times.gray = clock.lap();
  if (!writable) check_raw_levels(options, res, gray, pixels);
  Output& out = standard_output();
  writeheader(out, raw_magic(options.pgm), fil, col, res);
  write_raw_levels(out, options.pgm, res, gray, pixels);
  return end_conversion(options, PROGRAM_NAME, out, clock, times);
}

std::string convert(const p3::ConverterOptions& options) {
  using namespace p3;
  PhaseClock clock;
  PhaseTimes times;
  readfile(options.input);
  times.read = clock.lap();
  if (options.raw) return convert_raw(options, clock, times);
  Output& out = standard_output();
  writeheader(out, options.pgm ? "P2" : valor, fil, col, res);
  allocate_result();
  const std::int32_t pixels = pixel_count();
  // The loops read the arrays through local copies of the record's pointers and count with a
  // local index, which the output's byte stores cannot alias; `i` is brought up to date after
  // each loop, to what counting with it would have left in it.
  const std::int32_t* const red = R;
  const std::int32_t* const green = G;
  const std::int32_t* const blue = B;
  std::int32_t* const gray = result;
  const std::int32_t counted = pixels > 0 ? pixels : 0;
  if (!options.times) {
    write_levels(out, options.pgm, res, pixels,
                 [=](std::ptrdiff_t k) { return gray[k] = graylevel(red[k], green[k], blue[k]); });
    i = counted;
    return end_conversion(options, PROGRAM_NAME, out, clock, times);
  }
  // Timed, the gray levels are all computed before any is written, so that each phase has a time
  // of its own; the bytes are the same.
  for (std::int32_t k = 0; k < pixels; ++k) gray[k] = graylevel(red[k], green[k], blue[k]);
  i = counted;
  times.gray = clock.lap();
  write_levels(out, options.pgm, res, pixels, [=](std::ptrdiff_t k) { return gray[k]; });
  i = counted;
  return end_conversion(options, PROGRAM_NAME, out, clock, times);
}

}  // namespace

int main(int argc, char** argv) {
  return p3::run_converter(argc, argv, kHelp, convert);
}
