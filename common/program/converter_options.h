#pragma once

#include <cstdint>
#include <string>

#include "output_buffer.h"
#include "phase_times.h"

namespace p3 {

// What a converter was asked to do: `PROGRAM [-o OUTPUT] [--pgm] [--raw] [--times] [--parallel-io]
// [FILE]`; the command line hands OUTPUT to output_file.h.
struct ConverterOptions {
  const char* input;    // the path to read: FILE, "-" for standard input, or the built-in name
  bool times = false;   // report the time of each phase after success
  bool pgm = false;     // write the gray form (P2): each level once instead of three times
  bool raw = false;     // write the raw form (P6, or P5 with `pgm`): each level as binary samples
  bool builtin = true;  // no FILE was given: `input` is the built-in name
  // --parallel-io, which only the team programs take: the team also reads and writes.
  bool parallel_io = false;

  bool operator==(const ConverterOptions&) const = default;
};

// What a converter's --help says of it.
struct ConverterHelp {
  const char* program;
  const char* description;  // what it does, a sentence or two, each line ended by a newline
  const char* builtin;      // the input it reads when no FILE is given
  const char* example;      // one command line
  // For a team program: what --help says of --parallel-io, which only such a program takes; none
  // (null) for the others, which refuse it as any unknown option.
  const char* parallel_io = nullptr;
};

// Parses a converter's command line; --help, --version and usage errors end the program here.
ConverterOptions parse_converter_options(int argc, char** argv, const ConverterHelp& help);

// A converter's `main`: parses its command line, runs `convert` with the options and returns the
// exit status (see run_program). `convert` returns the --times report, or nothing. When the
// built-in name, read because no FILE was given, cannot be opened, the message says how else to
// give an input.
int run_converter(int argc, char** argv, const ConverterHelp& help,
                  std::string (*convert)(const ConverterOptions&));

// Before a converter writes the raw form (--raw): refuses, with a Failure that names the input, an
// image of the maximum `maxval` and the levels `levels[0]` to `levels[count - 1]` that the raw form
// cannot hold (raw_refusal), so that nothing of it is written.
void check_raw_levels(const ConverterOptions& options, std::int32_t maxval,
                      const std::int32_t* levels, std::int32_t count);

// The end of a heap converter's conversion, once every level is written into `out`: the record's
// arrays released, and with --times the write phase ended with the last byte handed over (before
// the arrays are released, in every program alike) and the report of `program`'s phases returned;
// without it, nothing.
std::string end_conversion(const ConverterOptions& options, const char* program, Output& out,
                           PhaseClock& clock, PhaseTimes& times);

}  // namespace p3
