#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "converter_options.h"
#include "kernels/kernel.h"
#include "output_buffer.h"
#include "phase_times.h"
#include "work_split.h"

// The team programs' --parallel-io: the OpenMP team reads the input, computes the gray levels and
// writes the output, where by default it computes the gray levels alone and the main thread reads
// and writes. The bytes, statuses and messages are those of the default order for every input:
// whatever the team cannot do exactly, it hands to the serial reader or writer. This library, the
// one besides convert/ that uses OpenMP, is linked by the team programs alone.

namespace p3 {

// Fills the image record as readfile does, with the team. A regular file is read by the team, each
// thread its own part (pread); another input (a pipe) whole by the main thread. The header is read
// by the main thread; the plain form's body is cut into stretches that the team reads in two
// passes around a short serial one (team_text_samples.h), the raster of a binary form (P6, P5, P7)
// into blocks of pixels that each thread widens. Any other form, and any input that the team cannot
// read exactly, is read by the serial reader from the same bytes in memory, with its messages.
// `stretch_bytes` is the length of a stretch of the plain form: 0 for one a thread, at least
// kShortestStretch; the tests set it down to 1, to put a stretch's edge at every byte. `kernel`
// is the one P3GRAY_KERNEL chooses unless a test gives another. Returns whether the team read it
// (false: the serial reader did).
bool team_readfile(const char* path, std::size_t stretch_bytes = 0, TeamPhase* phase = nullptr,
                   const kernel::Kernel* kernel = nullptr);

// The shortest stretch of text a thread reads, by default.
inline constexpr std::size_t kShortestStretch = std::size_t{1} << 16;

// The pixels of a piece of the gray image: the gray levels are computed and measured a piece at a
// time, each thread a run of pieces.
inline constexpr std::int32_t kPiecePixels = 8192;

// The gray levels of the record computed by the team, in pieces of kPiecePixels pixels (the last
// one shorter), each thread a run of whole pieces, with the length of each piece's text.
struct TeamLevels {
  bool gray_form = false;
  std::vector<Block> blocks;  // the pieces, in order
  std::vector<std::uint64_t> lengths;
};

// Allocates `result` and fills it with the team, measuring each piece's text.
TeamLevels team_graylevels(bool gray_form, TeamPhase* phase = nullptr);

// Whether the team writer writes what `options` ask for of the record's image: the colour form
// and --pgm of a P3 image, with or without -o and --times. Any other option, among them one this
// writer does not know, has the serial writer write.
bool team_can_write(const ConverterOptions& options);

// Writes the gray image of the record, its header and then the levels of `levels`, in rounds:
// each thread puts the text of a run of pieces into its own room of about 1 MiB, and the main
// thread writes the rooms of a round in order while the team puts the next round into a second set
// of rooms; into a regular file as into a pipe. Fails as `out` fails.
void team_write(Output& out, const TeamLevels& levels, TeamPhase* phase = nullptr);

}  // namespace p3
