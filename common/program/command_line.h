#pragma once

#include <getopt.h>

#include <functional>
#include <span>
#include <string>

namespace p3 {

// The command line of a program of the suite, GNU style: long options anywhere among the operands
// until "--", parsed by getopt_long. `--help`, `--version` and `-o FILE` (`--output=FILE`) are
// every program's and are handled here: once the options are read, FILE is the output's
// (output_file.h). A usage error ends the program with one line saying what is wrong, a pointer to
// --help and status 2, as grep, diff and the core utilities do. Takes no heap memory.
class CommandLine {
 public:
  // Writes the text of --help or --version as the program's whole output and ends the program
  // (run_program.h's show_text); it does not return.
  using ShowText = void (*)(const char* program, const std::string& text);

  // `options` are the program's own (long forms only, `flag` null, `val` above 0xff), without the
  // terminating entry; `help` makes the whole text of --help when it is asked for, and `show`
  // shows it or the text of --version.
  CommandLine(int argc, char** argv, const char* program, std::function<std::string()> help,
              ShowText show, std::span<const ::option> options);

  // The `val` of the next of the program's own options, or -1 once all are read.
  int next();
  // The value given to the option that `next` just returned. getopt_long keeps it in a global,
  // but it belongs to this parse, so it is asked of the command line.
  // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
  const char* value() const { return ::optarg; }
  // The operands, once `next` has returned -1; more than `most` of them are a usage error.
  std::span<char*> operands(std::size_t most) const;

  // Reports a usage error and exits with status 2.
  [[noreturn]] void usage_error(const std::string& message) const;
  // Reports that an option's value cannot be taken, naming both, and exits with status 2.
  [[noreturn]] void bad_value(const char* option, const char* expected) const;

 private:
  // What is wrong with the option that getopt_long has just refused, as getopt would say it.
  std::string option_problem() const;

  static constexpr int kHelp = 0x7f00;
  static constexpr int kVersion = 0x7f01;
  static constexpr int kOutput = 'o';  // the one option with a short form
  static constexpr std::size_t kMostOptions = 8;

  int argc_;
  char** argv_;
  const char* program_;
  std::function<std::string()> help_;
  ShowText show_;
  const char* output_ = nullptr;        // FILE of the last -o, until the options are read
  ::option options_[kMostOptions + 4];  // the program's own, --output, --help, --version, the end
};

// What --help says of -o, with the description in the given column; `image` names what is
// written ("the image", "the gray image").
std::string output_help(std::size_t column, const char* image, const char* program);

// The suite's version, as the first line of --version: "program (p3gray) 1.2.0".
std::string version_line(const char* program);

}  // namespace p3
