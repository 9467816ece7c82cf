#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "output_buffer.h"
#include "quoted_name.h"
#include "run_program.h"

namespace p3 {
namespace {

// Writes `text` to standard output and ends the program: status 0 once it is delivered, 1 with a
// message when it cannot be.
[[noreturn]] void show(const char* program, const std::string& text) {
  std::exit(run_program(program, [&text] {
    standard_output().write(text);
    return std::string();
  }));
}

}  // namespace

CommandLine::CommandLine(int argc, char** argv, const char* program,
                         std::function<std::string()> help, std::span<const ::option> options)
    : argc_(argc), argv_(argv), program_(program), help_(std::move(help)) {
  if (options.size() > kMostOptions) throw std::logic_error("too many options");
  std::size_t n = 0;
  for (const ::option& own : options) options_[n++] = own;
  options_[n++] = {"help", no_argument, nullptr, kHelp};
  options_[n++] = {"version", no_argument, nullptr, kVersion};
  options_[n] = {nullptr, 0, nullptr, 0};
  ::opterr = 1;  // getopt says itself what is wrong with an option, under the program's name
  ::optind = 1;
  if (argc_ > 0) argv_[0] = const_cast<char*>(program_);
}

int CommandLine::next() {
  const int got = ::getopt_long(argc_, argv_, "", options_, nullptr);
  switch (got) {
    case -1:
      return -1;
    case kHelp:
      show(program_, help_());
    case kVersion:
      show(program_, version_line(program_) + "\n");
    case '?':
      // getopt_long has said what is wrong: an option it does not know, or one that is ambiguous,
      // lacks its value or takes none.
      usage_error("");
    default:
      return got;
  }
}

std::span<char*> CommandLine::operands(std::size_t most) const {
  const std::span<char*> operands(argv_ + ::optind, argv_ + argc_);
  if (operands.size() > most) usage_error("extra operand " + quoted_value(operands[most]));
  return operands;
}

void CommandLine::usage_error(const std::string& message) const {
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program_, message.c_str());
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program_);
  std::exit(2);
}

void CommandLine::bad_value(const char* option, const char* expected) const {
  usage_error("invalid value " + quoted_value(value()) + " for --" + option + ": " + expected);
}

std::string version_line(const char* program) {
  return std::string(program) + " (p3gray) " P3GRAY_VERSION;
}

}  // namespace p3
