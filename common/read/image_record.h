#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace p3 {

// The image record of a converter that sizes its memory from the header: process-wide, zero at
// program start, filled once by `readfile`. Afterwards only `result` and `i` change, so a thread
// team may read everything else without a lock.
extern char valor[3];     // the magic to write: the input's first two bytes ("P3" for a raw image)
                          // and a terminating zero
extern std::int32_t fil;  // first header number (the width)
extern std::int32_t col;  // second header number (the height)
extern std::int32_t res;  // maximum sample value, echoed in the output and used nowhere else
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

// Releases the four arrays, in the order R, G, B, result.
void release_record();

// The huge-page size that `text`, the system's hpage_pmd_size file, gives in bytes: a power of two
// from 4 KiB to 1 GiB, with or without a newline; 2 MiB for any other text, an empty one too. The
// arrays of `resize_pixels` use huge pages of the size that file gives.
std::size_t huge_page_size(std::string_view text);

}  // namespace p3
