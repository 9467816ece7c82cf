#pragma once

#include <string_view>

namespace p3 {

// Fills the image record from the image in the file `path` ("-" for standard input), plain (P3) or
// raw (P6), whole or not at all: an input that cannot be read whole (a missing file, a header or
// pixel data cut short or not made of numbers, a number or pixel count beyond 32 bits, a header
// that announces more pixels than the file can hold, a raw image's maximum outside 1 to 65535)
// throws a Failure that names the file and says what was expected where. The record's magic is
// the one to write: the input's, or "P3" for a raw image. Nothing after the last pixel is read.
void readfile(const char* path);

// The same from `text`, the bytes of the input `path` already in memory, with the same record and
// the same messages as reading them from the file.
void readfile_text(const char* path, std::string_view text);

}  // namespace p3
