// The parallel converter: reads the colour image INPUT_NAME from the working directory, computes
// every gray level with an OpenMP thread team, then writes the gray image to standard output. Built
// with TEAM_SIZE defined, it fixes the team at that many threads whatever OMP_NUM_THREADS says;
// without it, the team has the runtime's default size. The bytes written never depend on the team.
#include <omp.h>

#include <algorithm>

#include "gray_writer.h"
#include "image_record.h"
#include "output_buffer.h"
#include "readfile.h"
#include "run_program.h"
#include "work_split.h"

namespace {

void convert() {
  using namespace p3;
  readfile(INPUT_NAME);
  allocate_result();
#ifdef TEAM_SIZE
  // A team cannot outgrow OMP_THREAD_LIMIT; asking for no more than it gives the same team without
  // the runtime's warning about a request it cannot meet.
  omp_set_num_threads(std::min(TEAM_SIZE, omp_get_thread_limit()));
#endif

  // Every thread converts its own contiguous block, found from the team that is actually running
  // (it can be smaller than asked for). The record is only read here and the blocks are disjoint,
  // so nothing needs a lock; the region's end joins the team before anything is written.
#pragma omp parallel
  {
    const Block block = work_split(pixel_count(), omp_get_num_threads(), omp_get_thread_num());
    for (std::int32_t k = block.start; k < block.end; ++k) result[k] = graylevel(R[k], G[k], B[k]);
  }

  Output& out = standard_output();
  writeheader(out, valor, fil, col, res);
  const std::int32_t pixels = pixel_count();
  for (i = 0; i < pixels; ++i) writegray(out, result[i]);
  release_record();
}

}  // namespace

int main() {
  return p3::run_program(PROGRAM_NAME, convert);
}
