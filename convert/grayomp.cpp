// The parallel converter: reads a netpbm image (FILE, standard input, or INPUT_NAME in the working
// directory), computes every gray level with an OpenMP thread team, then writes the gray image to
// standard output. Built with TEAM_SIZE defined, it fixes the team at that many threads whatever
// OMP_NUM_THREADS says; without it, the team has the runtime's default size. The bytes written
// never depend on the team.
#include <omp.h>

#include <algorithm>
#include <string>

#include "converter_options.h"
#include "gray_writer.h"
#include "image_record.h"
#include "output_buffer.h"
#include "phase_times.h"
#include "raw_writer.h"
#include "readfile.h"
#include "team_defaults.h"
#include "team_io.h"
#include "team_times.h"
#include "work_split.h"

namespace {

#define P3_TEXT(x) #x
#define P3_STRING(x) P3_TEXT(x)
#ifdef TEAM_SIZE
#define P3_TEAM "a team of " P3_STRING(TEAM_SIZE) " OpenMP threads, whatever OMP_NUM_THREADS says,"
#else
#define P3_TEAM "the OpenMP runtime's default team, whose size OMP_NUM_THREADS sets,"
#endif

const p3::ConverterHelp kHelp{
    PROGRAM_NAME,
    "Convert the netpbm image in FILE (P1 to P7) to gray with\n" P3_TEAM
    "\n"
    "and write the gray image to standard output in the plain form, byte for byte what\n"
    "grayseq writes (with --pgm or --raw, what grayseq writes with them). The team's idle\n"
    "threads wait passively and each has a 256 KiB stack, unless OMP_WAIT_POLICY or\n"
    "GOMP_SPINCOUNT, and OMP_STACKSIZE or GOMP_STACKSIZE, choose otherwise\n"
    "(OMP_WAIT_POLICY=active spins).\n",
    INPUT_NAME,
    "noisegen --size 2000x1000 --seed 7 > 2000x1000.ppm && " PROGRAM_NAME " --times > gray.ppm",
    "      --parallel-io  let the team read the input and write the output too (not the\n"
    "                 suite's default order, in which the team computes the gray levels alone):\n"
    "                 the same bytes, messages and status, faster where there is a team;\n"
    "                 it holds the input and two rounds of the text in memory beside the\n"
    "                 16 bytes a pixel\n",
};

// The gray levels and the output of --parallel-io, computed and written by the team (team_io.h).
std::string write_in_team(const p3::ConverterOptions& options, p3::PhaseClock& clock,
                          p3::PhaseTimes& times) {
  using namespace p3;
  const TeamLevels levels = team_graylevels(options.pgm, &times.gray_team);
  times.gray = clock.lap();
  times.threads = times.gray_team.threads;
  Output& out = standard_output();
  team_write(out, levels, &times.write_team);
  return end_conversion(options, PROGRAM_NAME, out, clock, times);
}

std::string convert(const p3::ConverterOptions& options) {
  using namespace p3;
  PhaseClock clock;
  PhaseTimes times;
  times.by_thread = true;
#ifdef TEAM_SIZE
  // A team cannot outgrow OMP_THREAD_LIMIT; asking for no more than it gives the same team without
  // the runtime's warning about a request it cannot meet.
  omp_set_num_threads(std::min(TEAM_SIZE, omp_get_thread_limit()));
#endif
  // A team of one thread reads and writes on the main thread all the same, the quicker way to it.
  if (options.parallel_io && omp_get_max_threads() > 1) {
    // Read by the team; an output that the team's writer does not write is written as by default.
    team_readfile(options.input, 0, &times.read_team);
    times.read = clock.lap();
    if (team_can_write(options)) return write_in_team(options, clock, times);
  } else {
    readfile(options.input);
    times.read = clock.lap();
  }
  allocate_result();

  // Every thread converts its own contiguous block, found from the team that is actually running
  // (it can be smaller than asked for). The record is only read here and the blocks are disjoint,
  // so nothing needs a lock; the region's end joins the team before anything is written.
  std::int32_t team = 1;
  ThreadTimes thread_times;
#pragma omp parallel
  {
    const ThreadTimes::Clock::time_point began = ThreadTimes::Clock::now();
    const std::int32_t threads = omp_get_num_threads();
    const std::int32_t thread = omp_get_thread_num();
    if (thread == 0) team = threads;
    const Block block = work_split(pixel_count(), threads, thread);
    for (std::int32_t k = block.start; k < block.end; ++k) result[k] = graylevel(R[k], G[k], B[k]);
    thread_times.add(began);
  }
  times.gray = clock.lap();
  times.threads = team;
  thread_times.report(&times.gray_team);

  Output& out = standard_output();
  // Through a local copy of the array's pointer, which the output's byte stores cannot alias; `i`
  // then holds what counting with it would have left in it.
  const std::int32_t pixels = pixel_count();
  const std::int32_t* const gray = result;
  if (options.raw) {
    // Every level is checked before the header: an image that the raw form cannot hold is
    // refused with nothing written.
    check_raw_levels(options, res, gray, pixels);
    writeheader(out, raw_magic(options.pgm), fil, col, res);
    write_raw_levels(out, options.pgm, res, gray, pixels);
  } else {
    writeheader(out, options.pgm ? "P2" : valor, fil, col, res);
    write_levels(out, options.pgm, res, pixels, [=](std::ptrdiff_t k) { return gray[k]; });
  }
  i = pixels > 0 ? pixels : 0;
  return end_conversion(options, PROGRAM_NAME, out, clock, times);
}

}  // namespace

int main(int argc, char** argv) {
  p3::settle_team_environment();
  return p3::run_converter(argc, argv, kHelp, convert);
}
