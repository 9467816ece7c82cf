#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace p3::testing {

// How a run of one of the built programs ended.
struct Run {
  int status = -1;  // exit status, or 128 plus the signal that ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

struct RunOptions {
  std::vector<std::string> args;  // arguments after the program's name
  std::string input;              // standard input
  std::vector<std::string> env;   // NAME=value pairs added to the environment
  std::string stdout_path;        // where standard output goes instead (e.g. /dev/full)
};

// The path of a program of the suite in the build tree; an absolute path stands for itself.
std::filesystem::path program(const std::string& name);

// Runs `name` from the build tree with `dir` as its working directory; an absolute path in `name`
// runs that program instead (such as a tool that runs one of the suite's programs in turn).
Run run(const std::string& name, const std::filesystem::path& dir, const RunOptions& options = {});

}  // namespace p3::testing
