#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "output_file.h"
#include "quoted_name.h"

namespace p3 {
namespace {

// What --version says after its first line, as GNU programs do: the copyright and the licence.
constexpr const char* kLicence =
    "Copyright (C) 2026 The p3gray developers.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

CommandLine::CommandLine(int argc, char** argv, const char* program,
                         std::function<std::string()> help, ShowText show,
                         std::span<const ::option> options)
    : argc_(argc), argv_(argv), program_(program), help_(std::move(help)), show_(show) {
  if (options.size() > kMostOptions) throw std::logic_error("too many options");
  std::size_t n = 0;
  for (const ::option& own : options) options_[n++] = own;
  options_[n++] = {"output", required_argument, nullptr, kOutput};
  options_[n++] = {"help", no_argument, nullptr, kHelp};
  options_[n++] = {"version", no_argument, nullptr, kVersion};
  options_[n] = {nullptr, 0, nullptr, 0};
  // getopt would write the option as it was given, control bytes and all; what is wrong is said
  // here instead, in getopt's words, with the option quoted as every name from the user is.
  ::opterr = 0;
  ::optind = 1;
}

int CommandLine::next() {
  int got;
  // A later -o takes the place of an earlier one, as a later value of any option does.
  while ((got = ::getopt_long(argc_, argv_, "o:", options_, nullptr)) == kOutput) {
    output_ = ::optarg;
  }
  switch (got) {
    case -1:
      choose_output(output_);
      return -1;
    case kHelp:
      show_(program_, help_());
      std::abort();  // `show_` ends the program
    case kVersion:
      show_(program_, version_line(program_) + "\n" + kLicence);
      std::abort();
    case '?':
      usage_error(option_problem());
    default:
      return got;
  }
}

std::span<char*> CommandLine::operands(std::size_t most) const {
  const std::span<char*> operands(argv_ + ::optind, argv_ + argc_);
  if (operands.size() > most) usage_error("extra operand " + quoted_value(operands[most]));
  return operands;
}

std::string CommandLine::option_problem() const {
  const int got = ::optopt;
  // getopt_long has stepped past the word that holds the option.
  const std::string_view word = argv_[::optind - 1];
  // optopt holds the value of one of these options that lacks a value or takes none; -o, the one
  // short option, can only lack its value.
  for (const ::option* own = options_; own->name != nullptr; ++own) {
    if (own->val != got) continue;
    if (!word.starts_with("--")) {
      return "option requires an argument -- " +
             quoted_value(std::string(1, static_cast<char>(got)));
    }
    return std::string("option '--") + own->name + "' " +
           (own->has_arg == no_argument ? "doesn't allow an argument" : "requires an argument");
  }
  // Any other short option is unknown.
  if (got != 0) return "invalid option -- " + quoted_value(std::string(1, static_cast<char>(got)));
  // optopt is 0 for a long option that none or several of these begin with.
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::string possibilities;
  int matches = 0;
  for (const ::option* own = options_; own->name != nullptr; ++own) {
    if (!std::string_view(own->name).starts_with(name)) continue;
    possibilities += std::string(" '--") + own->name + "'";
    ++matches;
  }
  if (matches > 1) {
    return "option " + quoted_value(word) + " is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option " + quoted_value(word);
}

void CommandLine::usage_error(const std::string& message) const {
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program_, message.c_str());
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program_);
  std::exit(2);
}

void CommandLine::bad_value(const char* option, const char* expected) const {
  usage_error("invalid value " + quoted_value(value()) + " for --" + option + ": " + expected);
}

std::string output_help(std::size_t column, const char* image, const char* program) {
  const std::string indent(column, ' ');
  return "  -o, --output=OUTPUT\n" + indent + "write " + image +
         " to the file OUTPUT instead of standard output,\n" + indent + "through a new file ." +
         "OUTPUT." + program + "-XXXXXX beside it that takes\n" + indent +
         "OUTPUT's place once the image is whole, and is removed if the\n" + indent +
         "run fails or is interrupted; OUTPUT - is standard output\n";
}

std::string version_line(const char* program) {
  return std::string(program) + " (p3gray) " P3GRAY_VERSION;
}

}  // namespace p3
