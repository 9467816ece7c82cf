#pragma once

namespace p3 {

// Runs a program's body and turns its outcome into the exit status: 0 when the body returned and
// everything it wrote reached standard output; otherwise one line "program: file: what" on
// standard error and 1.
int run_program(const char* program, void (*body)());

}  // namespace p3
