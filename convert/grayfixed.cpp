// The fixed-capacity converter: reads the colour image INPUT_NAME from the working directory into
// process-wide arrays of 150000 pixels and writes its gray image to standard output under a header
// of its own, "P3 \n" and the numbers with a blank before each of the first two newlines. It takes
// no heap memory: the arrays, the reader's window and the output buffer are all static.
#include <cstdint>
#include <cstring>
#include <string>

#include "failure.h"
#include "gray_writer.h"
#include "input_file.h"
#include "output_buffer.h"
#include "p3_input.h"
#include "run_program.h"
#include "tokenizer.h"

namespace {

constexpr std::int32_t kCapacity = 150000;

// The image record: zero at program start, filled once by `readfile`, never released.
char valor[3];       // the magic: the input's first two bytes and a terminating zero; not written
std::int32_t filas;  // first header number (the width)
std::int32_t columnas;           // second header number (the height)
std::int32_t v;                  // maximum sample value, echoed in the output and used nowhere else
std::int32_t R[kCapacity];       // red sample of each pixel, in file order
std::int32_t G[kCapacity];       // green sample of each pixel
std::int32_t B[kCapacity];       // blue sample of each pixel
std::int32_t result[kCapacity];  // gray level of each pixel
std::int32_t i;                  // the reader's pixel index

// `filas` times `columnas`; zero or less means the image has no pixel.
std::int32_t pixel_count() {
  return static_cast<std::int32_t>(std::int64_t{filas} * columnas);
}

void read_record(p3::Tokenizer& input) {
  const p3::Header header = p3::read_header(input);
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
  for (i = 0; i < pixels; ++i) p3::read_pixels(input, &R[i], &G[i], &B[i], 1);
}

// Fills the record from the P3 image in the file `name`, whole or not at all: an input that cannot
// be read whole, or that holds more pixels than the arrays, throws a Failure that names the file.
void readfile(const char* name) {
  p3::read_input(name, read_record, pixel_count);
}

// "P3 \n", the two dimensions each followed by a blank, a newline, the maximum value, a newline.
void write_header(p3::Output& out) {
  out.write("P3 \n");
  out.number(filas);
  out.put(' ');
  out.number(columnas);
  out.write(" \n");
  out.number(v);
  out.put('\n');
}

void convert() {
  readfile(INPUT_NAME);
  p3::Output& out = p3::standard_output();
  write_header(out);
  const std::int32_t pixels = pixel_count();
  for (std::int32_t k = 0; k < pixels; ++k) {
    result[k] = p3::graylevel(R[k], G[k], B[k]);
    p3::writegray(out, result[k]);
  }
}

}  // namespace

int main() {
  return p3::run_program(PROGRAM_NAME, convert);
}
