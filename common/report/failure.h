#pragma once

#include <string>

namespace p3 {

// A failure that ends a program: what went wrong and, where there is one, the file it concerns.
// `run_program` reports it on standard error as "program: file: what" and exits with status 1.
struct Failure {
  std::string file;  // empty when the failure concerns no file (a write to standard output)
  std::string what;
};

// The system's text for an errno value.
std::string system_reason(int error);

}  // namespace p3
