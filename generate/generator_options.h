#pragma once

#include <cstdint>
#include <optional>

namespace p3 {

// What a generator was asked to do: `noisegen [-o FILE] [--seed N] [--size WxH] [--maxval M]
// [--raw]`, `stripegen [-o FILE] [--seed N] [--raw]`; the command line hands FILE to output_file.h.
struct GeneratorOptions {
  std::optional<unsigned> seed;  // --seed: the generator's seed instead of the clock
  std::int32_t width = 0;        // --size, where the generator takes it; else its own size
  std::int32_t height = 0;
  std::int32_t maxval = 255;  // --maxval, where the generator takes it
  bool raw = false;           // --raw: the raw form (P6) instead of the plain one (P3)
};

// What a generator's --help says of it.
struct GeneratorHelp {
  const char* program;
  const char* description;  // what it writes, each line ended by a newline
  const char* example;
  bool takes_size;     // whether it takes --size
  std::int32_t width;  // its size without --size
  std::int32_t height;
  bool takes_maxval = false;  // whether it takes --maxval, from 1 to 65535 (default 255)
};

// Parses a generator's command line; --help, --version and usage errors end the program here.
GeneratorOptions parse_generator_options(int argc, char** argv, const GeneratorHelp& help);

// The seed asked for, or else the clock's (see clock_seed), read at the time of the call.
unsigned seed_or_clock(const GeneratorOptions& options);

}  // namespace p3
