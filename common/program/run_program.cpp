#include "run_program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "failure.h"
#include "output_buffer.h"
#include "output_file.h"

namespace p3 {
namespace {

// The last buffered block can fail to reach its destination after every earlier write succeeded,
// and some file systems report an error only when the descriptor is closed. A program that exits 0
// without checking both would claim an image it never delivered; with -o FILE, the image takes
// FILE's place only after both.
void finish_standard_output() {
  standard_output().flush();
  close_output();
}

// Standard error is unbuffered, so every failed write has set its error flag by now.
bool standard_error_failed() {
  return std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
}

// A message that cannot be written leaves the status the failure's own.
void report(const char* program, const Failure& failure) {
  if (failure.file.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, failure.what.c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s\n", program, failure.file.c_str(), failure.what.c_str());
  }
}

}  // namespace

int run_program(const char* program, const std::function<std::string()>& body) {
  try {
    if (const char* file = open_output(program)) standard_output().name_file(file);
    const std::string report = body();
    finish_standard_output();
    if (!report.empty()) std::fprintf(stderr, "%s\n", report.c_str());
    // A line of standard error that was lost (a full device) fails the run as a lost image does;
    // no message can tell it, standard error itself having failed.
    return standard_error_failed() ? 1 : 0;
  } catch (const Failure& failure) {
    report(program, failure);
  } catch (const std::bad_alloc&) {
    report(program, Failure{"", "out of memory"});
  } catch (const std::exception& error) {
    report(program, Failure{"", std::string("internal error: ") + error.what()});
  }
  discard_output();
  return 1;
}

void show_text(const char* program, const std::string& text) {
  std::exit(run_program(program, [&text] {
    standard_output().write(text);
    return std::string();
  }));
}

}  // namespace p3
