#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "failure.h"

namespace p3 {

// The image record of a converter that sizes its memory from the header: process-wide, zero at
// program start, filled once by `readfile`. Afterwards only `result` and `i` change, so a thread
// team may read everything else without a lock.
//
// `valor`, `fil`, `col`, `res`, `R`, `G`, `B`, `result` and `i` (and in convert/grayfixed.cpp, its
// own static record, `filas`, `columnas` and `v` for `fil`, `col` and `res`) are the suite's own
// names for the image, kept as they are. Where they are used:
//   valor   set by readfile (readfile.cpp); written as the output's magic by grayseq and grayomp
//           (convert/grayseq.cpp, convert/grayomp.cpp) unless --pgm asks for P2;
//   fil     the width, the first header number; col the height, the second: set by readfile,
//           multiplied by pixel_count, written in the output's header by grayseq and grayomp;
//   res     the maximum sample value, the third header number: set by readfile, written in the
//           output's header, and handed to write_levels, which chooses the table of level texts
//           by it (gray_writer.h), in grayseq and grayomp;
//   R G B   each pixel's red, green and blue samples, in file order: grown and filled by readfile
//           (resize_pixels), read by the converters' loops;
//   result  each pixel's gray level: allocated by allocate_result, filled and written by grayseq
//           and grayomp;
//   i       the converters' shared pixel index, brought up to date by grayseq and grayomp once
//           their loops, which run on local indices, are done.
// The fuzz target (fuzz/real_reader.cpp), the tests and bench/memory_floor.cpp read and reset them.
extern char valor[3];     // the magic to write: the input's first two bytes ("P3" for a raw image)
                          // and a terminating zero
extern std::int32_t fil;  // first header number (the width)
extern std::int32_t col;  // second header number (the height)
extern std::int32_t res;  // maximum sample value: the output's, and its choice of level texts
extern std::int32_t* R;   // red sample of each pixel, in file order
extern std::int32_t* G;   // green sample of each pixel
extern std::int32_t* B;   // blue sample of each pixel
extern std::int32_t* result;  // gray level of each pixel
extern std::int32_t i;        // the converters' shared pixel index

// `fil` times `col`; zero or less means the image has no pixel.
std::int32_t pixel_count();

// Gives one of the record's arrays room for `pixels` entries (at least 1), keeping its first `kept`
// entries; throws Failure when the memory cannot be had.
void resize_pixels(std::int32_t*& array, std::int32_t kept, std::int32_t pixels);

// Allocates `result` with one entry per pixel; throws Failure when the memory cannot be had.
void allocate_result();

// `bytes` of memory for a large array, to be released with std::free, or null where it cannot be
// had: from a huge page or more on, aligned to huge pages and advised to use them, so that filling
// it costs a few dozen page faults instead of thousands (see image_record.cpp). Not touched here.
void* allocate_large(std::size_t bytes);

// The refusal of an image whose memory cannot be had, naming its pixels and the bytes that its
// conversion needs: the four arrays' 16 bytes a pixel, and what `hold_beside_arrays` says.
Failure out_of_memory();

// What a conversion holds beside the arrays at its peak (the team's input in memory and the gray
// image's text, --parallel-io), for the refusal of an image whose memory cannot be had.
void hold_beside_arrays(std::uint64_t input_bytes, std::uint64_t text_bytes);

// Releases the four arrays, in the order R, G, B, result.
void release_record();

// The huge-page size that `text`, the system's hpage_pmd_size file, gives in bytes: a power of two
// from 4 KiB to 1 GiB, with or without a newline; 2 MiB for any other text, an empty one too. The
// arrays of `resize_pixels` use huge pages of the size that file gives.
std::size_t huge_page_size(std::string_view text);

}  // namespace p3
