// The fixed-capacity converter: reads a netpbm image (FILE, standard input, or INPUT_NAME in the
// working directory) into process-wide arrays of 150000 pixels and writes its gray image to
// standard output under a header of its own, "P3 \n" and the numbers with a blank before each of
// the first two newlines. It takes no heap memory: the arrays, the reader's window and the output
// buffer are all static.
#include <cstdint>
#include <cstring>
#include <string>

#include "converter_options.h"
#include "failure.h"
#include "gray_writer.h"
#include "input_file.h"
#include "output_buffer.h"
#include "p3_input.h"
#include "phase_times.h"
#include "raw_writer.h"
#include "tokenizer.h"

namespace {

constexpr std::int32_t kCapacity = 150000;

// The image record: zero at program start, filled once by `readfile`, never released. The suite's
// own names, as in common/read/image_record.h, where `filas`, `columnas` and `v` are `fil`, `col`
// and `res`.
char valor[3];       // the magic: the input's first two bytes and a terminating zero; not written
std::int32_t filas;  // first header number (the width)
std::int32_t columnas;           // second header number (the height)
std::int32_t v;                  // maximum sample value: the output's, and write_levels' table
std::int32_t R[kCapacity];       // red sample of each pixel, in file order
std::int32_t G[kCapacity];       // green sample of each pixel
std::int32_t B[kCapacity];       // blue sample of each pixel
std::int32_t result[kCapacity];  // gray level of each pixel
std::int32_t i;                  // the reader's pixel index: how many pixels it has read

// `filas` times `columnas`; zero or less means the image has no pixel.
std::int32_t pixel_count() {
  return static_cast<std::int32_t>(std::int64_t{filas} * columnas);
}

void read_record(p3::Tokenizer& input, const p3::Header& header) {
  std::memcpy(valor, header.magic, sizeof valor);
  filas = header.width;
  columnas = header.height;
  v = header.maxval;
  const std::int32_t pixels = header.pixels;
  // Refused before any sample is read, so that no sample lands outside the arrays.
  if (pixels > kCapacity) {
    throw p3::Failure{"", std::to_string(filas) + " by " + std::to_string(columnas) + " is " +
                              std::to_string(pixels) + " pixels, more than the capacity of " +
                              std::to_string(kCapacity)};
  }
  // All the samples in one call, straight into the arrays: a call per triple pays the reader's
  // set-up each time, which made the reading about four times slower.
  p3::read_pixels(input, header, R, G, B, pixels);
  i = pixels > 0 ? pixels : 0;
}

// Fills the record from the image in the file `path` ("-" for standard input), plain or raw,
// whole or not at all: an input that cannot be read whole, or that holds more pixels than the
// arrays, throws a Failure that names the input.
void readfile(const char* path) {
  p3::read_input(path, read_record);
}

// The magic ("P3", "P2" in the gray form, "P6" or "P5" in the raw form) and a blank, a newline,
// the two dimensions each followed by a blank, a newline, the maximum value, a newline.
void write_header(p3::Output& out, const char* magic) {
  out.write(magic);
  out.write(" \n");
  out.number(filas);
  out.put(' ');
  out.number(columnas);
  out.write(" \n");
  out.number(v);
  out.put('\n');
}

const p3::ConverterHelp kHelp{
    PROGRAM_NAME,
    "Convert the netpbm image in FILE (P1 to P7) of at most 150000 pixels, to\n"
    "gray in static arrays, taking no heap memory, and write the gray image to standard output\n"
    "in the plain form under a header of its own: \"P3 \" (\"P2 \" with --pgm, which writes each\n"
    "level once instead of three times), the two dimensions each followed by a blank, and the\n"
    "maximum value; with --raw, the raw form under the same layout, magic P6 (P5 with --pgm).\n",
    INPUT_NAME,
    PROGRAM_NAME " small.ppm > gray.ppm",
};

std::string convert(const p3::ConverterOptions& options) {
  p3::PhaseClock clock;
  p3::PhaseTimes times;
  readfile(options.input);
  times.read = clock.lap();
  p3::Output& out = p3::standard_output();
  const std::int32_t pixels = pixel_count();
  if (options.raw) {
    // Every level is computed and checked before the header: an image that the raw form cannot
    // hold is refused with nothing written.
    const bool writable = p3::store_raw_levels(
        result, pixels, v, [](std::int32_t k) { return p3::graylevel(R[k], G[k], B[k]); });
    times.gray = clock.lap();
    if (!writable) p3::check_raw_levels(options, v, result, pixels);
    write_header(out, p3::raw_magic(options.pgm));
    p3::write_raw_levels(out, options.pgm, v, result, pixels);
    if (!options.times) return {};
    out.flush();
    times.write = clock.lap();
    return p3::phase_report(PROGRAM_NAME, times);
  }
  write_header(out, options.pgm ? "P2" : "P3");
  // The output's bytes go through a position of writegrays' own, which no byte store can alias,
  // so the loop keeps its index and position in registers.
  if (!options.times) {
    p3::write_levels(out, options.pgm, v, pixels,
                     [](std::ptrdiff_t k) { return result[k] = p3::graylevel(R[k], G[k], B[k]); });
    return {};
  }
  // Timed, the gray levels are all computed before any is written, so that each phase has a time
  // of its own; the bytes are the same.
  for (std::int32_t k = 0; k < pixels; ++k) result[k] = p3::graylevel(R[k], G[k], B[k]);
  times.gray = clock.lap();
  p3::write_levels(out, options.pgm, v, pixels, [](std::ptrdiff_t k) { return result[k]; });
  out.flush();
  times.write = clock.lap();
  return p3::phase_report(PROGRAM_NAME, times);
}

}  // namespace

int main(int argc, char** argv) {
  return p3::run_converter(argc, argv, kHelp, convert);
}
