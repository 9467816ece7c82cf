#pragma once

namespace p3 {

// Opens the file `name` for reading and returns its descriptor; throws a Failure that names the
// file and the system's reason when it cannot be opened.
int open_input(const char* name);

}  // namespace p3
