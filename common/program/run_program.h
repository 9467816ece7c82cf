#pragma once

#include <functional>
#include <string>

namespace p3 {

// Runs a program's body and turns its outcome into the exit status: 0 when the body returned and
// everything it wrote reached standard output, or the output that -o chose (output_file.h), which
// is opened before the body runs; otherwise one line "program: file: what" on standard error, the
// new file of -o removed, and 1. The body returns a line to write on standard error once its output
// is complete (a report that the user asked for), or nothing.
int run_program(const char* program, const std::function<std::string()>& body);

// Writes `text` (the text of --help or --version) as a program's whole output, through
// run_program, and ends the program: status 0 once it is delivered, 1 with a message when it
// cannot be.
[[noreturn]] void show_text(const char* program, const std::string& text);

}  // namespace p3
