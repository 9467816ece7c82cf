#include "converter_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "command_line.h"
#include "image_record.h"
#include "input_file.h"
#include "kernel_choice.h"
#include "raw_writer.h"
#include "run_program.h"

namespace p3 {
namespace {

enum : int { kTimes = 0x100, kPgm, kRaw, kParallelIo };

// The team programs' own option comes last, so that the others take the table without it.
const ::option kOptions[] = {
    {"times", no_argument, nullptr, kTimes},
    {"pgm", no_argument, nullptr, kPgm},
    {"raw", no_argument, nullptr, kRaw},
    {"parallel-io", no_argument, nullptr, kParallelIo},
};
constexpr std::size_t kEveryConverter = 3;

std::string help_text(const ConverterHelp& help) {
  const std::string program = help.program;
  return "Usage: " + program + " [OPTION]... [FILE]\n" + help.description + "With no FILE, read " +
         help.builtin +
         " in the working directory; with FILE -, read standard\n"
         "input. The input is read whole before anything is written; '#' starts a comment that\n"
         "runs to the end of its line.\n"
         "\n" +
         output_help(17, "the gray image", help.program) +
         "      --pgm      write the gray image in the plain gray form (PGM, magic P2): each\n"
         "                 gray level once instead of three times, under the same header\n"
         "                 numbers\n"
         "      --raw      write the gray image in the raw form (magic P6, or P5 with --pgm):\n"
         "                 each gray level as a binary sample, of one byte for a maximum below\n"
         "                 256 and of two (most significant first) from 256 to 65535; an image\n"
         "                 whose maximum or any gray level the raw form cannot hold (a level\n"
         "                 outside 0 to the maximum) is refused before anything is written\n"
         "      --times    after success, report the time of each phase on standard error\n" +
         (help.parallel_io != nullptr ? std::string(help.parallel_io) : std::string()) +
         "      --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "P3GRAY_KERNEL in the environment (" +
         kernel::name_list("or") +
         ") names the\n"
         "reader's kernel, which is otherwise the fastest this processor runs.\n"
         "\n"
         "Exit status: 0 on success, 1 if the image cannot be read or written, 2 on a usage "
         "error.\n"
         "\n"
         "Example: " +
         help.example + "\nIn the gray form: " + program + " --pgm image.ppm > gray.pgm\n" +
         "In the raw gray form: " + program + " --raw --pgm image.ppm > gray.pgm\n";
}

// Whether standard input holds something that a user may have meant to convert: a pipe, a FIFO, a
// socket or a regular file with bytes in it. A terminal, /dev/null, an empty file and a closed
// standard input hold nothing of the kind.
bool standard_input_has_data() {
  struct stat status;
  if (::fstat(0, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
         (S_ISREG(status.st_mode) && status.st_size > 0);
}

}  // namespace

ConverterOptions parse_converter_options(int argc, char** argv, const ConverterHelp& help) {
  // The help text is only made when it is asked for: a conversion takes no heap memory for it.
  CommandLine line(
      argc, argv, help.program, [&help] { return help_text(help); }, show_text,
      std::span<const ::option>(kOptions).first(help.parallel_io != nullptr ? std::size(kOptions)
                                                                            : kEveryConverter));
  ConverterOptions options{help.builtin};
  for (int option; (option = line.next()) != -1;) {
    if (option == kTimes) options.times = true;
    if (option == kPgm) options.pgm = true;
    if (option == kRaw) options.raw = true;
    if (option == kParallelIo) options.parallel_io = true;
  }
  if (const auto operands = line.operands(1); !operands.empty()) {
    options.input = operands[0];
    options.builtin = false;
  }
  return options;
}

void check_raw_levels(const ConverterOptions& options, std::int32_t maxval,
                      const std::int32_t* levels, std::int32_t count) {
  std::string refusal = raw_refusal(maxval, levels, count);
  if (!refusal.empty()) throw Failure{input_name(options.input), std::move(refusal)};
}

std::string end_conversion(const ConverterOptions& options, const char* program, Output& out,
                           PhaseClock& clock, PhaseTimes& times) {
  if (!options.times) {
    release_record();
    return {};
  }
  out.flush();
  times.write = clock.lap();
  release_record();
  return phase_report(program, times);
}

int run_converter(int argc, char** argv, const ConverterHelp& help,
                  std::string (*convert)(const ConverterOptions&)) {
  const ConverterOptions options = parse_converter_options(argc, argv, help);
  return run_program(help.program, [&options, &help, convert] {
    // `producer | grayseq` without "-" reads the built-in name, not the pipe, as it always has;
    // the user hears of it, since netpbm's filters would have read the pipe there. Where there is
    // no such file, the refusal to open it says how to give an input instead.
    if (options.builtin && standard_input_has_data() && ::access(options.input, F_OK) == 0) {
      std::fprintf(stderr,
                   "%s: warning: reading %s from the working directory; standard input is not "
                   "read without '-'\n",
                   help.program, help.builtin);
    }
    try {
      return convert(options);
    } catch (CannotOpen& failure) {
      // A user who meant to pipe an image in, or to name one, learns here how.
      if (options.builtin) failure.what += " (give FILE, or - to read standard input)";
      throw;
    } catch (NotNetpbm& failure) {
      // The recipe ends in this program, reading what it makes.
      failure.what += std::string(" | ") + help.program + " -";
      throw;
    }
  });
}

}  // namespace p3
