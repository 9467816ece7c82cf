#pragma once

namespace p3 {

// Fills the image record from the P3 image in the file `path` ("-" for standard input), whole or
// not at all: an input that cannot be read whole (a missing file, a header or pixel data cut short
// or not made of numbers, a number or pixel count beyond 32 bits, a header that announces more
// pixels than the file can hold) throws a Failure that names the file and says what was expected
// where. Nothing after the last pixel is read.
void readfile(const char* path);

}  // namespace p3
