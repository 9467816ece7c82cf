// The serial converter: reads the colour image INPUT_NAME from the working directory and writes
// its gray image to standard output, computing and writing one pixel at a time.
#include "gray_writer.h"
#include "image_record.h"
#include "output_buffer.h"
#include "readfile.h"
#include "run_program.h"

namespace {

void convert() {
  using namespace p3;
  readfile(INPUT_NAME);
  Output& out = standard_output();
  writeheader(out, valor, fil, col, res);
  allocate_result();
  const std::int32_t pixels = pixel_count();
  for (i = 0; i < pixels; ++i) {
    result[i] = graylevel(R[i], G[i], B[i]);
    writegray(out, result[i]);
  }
  release_record();
}

}  // namespace

int main() {
  return p3::run_program(PROGRAM_NAME, convert);
}
