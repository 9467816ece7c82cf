#pragma once

#include <cstdint>

#include "tokenizer.h"

namespace p3 {

// Opens the file `name` for reading and returns its descriptor; throws a Failure that names the
// file and the system's reason when it cannot be opened.
int open_input(const char* name);

// Opens the file `name`, hands its content to `read` through a tokenizer over a static window, and
// closes it again. Whatever `read` throws becomes a Failure that names the file: a ReadError says
// what was expected where, numbering pixels against `pixels()`, the image's pixel count as far as
// the header has given it. A program reads one input at a time: the window is not reentrant.
void read_input(const char* name, void (*read)(Tokenizer&), std::int32_t (*pixels)());

}  // namespace p3
