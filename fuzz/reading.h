#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace p3::fuzz {

// What reading one input gave, in a form that two readers of it can be compared in: everything a
// converter takes from the input, or the refusal it reports and where reading stood.
struct Reading {
  bool read_whole = false;
  // The first two bytes, a zero byte for each one the input lacks; read whole, the magic that the
  // converters write ("P3" for a raw image).
  std::string magic;
  std::int32_t width = 0, height = 0, maxval = 0;
  std::vector<std::int32_t> red, green, blue;
  std::string message;  // a refusal's message, as it follows "program: file: "
  // Known only where the reader can be watched from outside (not through `readfile`).
  bool detailed = false;
  std::uint64_t numbers_read = 0;  // header numbers and samples read before the end or refusal
  std::uint64_t consumed = 0;      // bytes consumed after reading whole: through the last number
  std::uint64_t line = 0, column = 0;  // where a refusal stands; 0 for one of no place
};

// Why `real` differs from `expected`, or empty when it does not. `detailed` fields are compared
// only where both readings have them.
std::string difference(const Reading& expected, const Reading& real);

// The input read by the rules, byte by byte, with nothing of the suite's reader: the plain reading
// that the real one must agree with.
Reading reference_reading(std::string_view text);

// The same for the input as a file that the programs read, named FILE: a refused file of another
// format's signature is told as that format.
Reading reference_file_reading(std::string_view text);

// The gray image that the converters write for an image read whole, formatted here from the
// samples: in the colour form, or with --pgm (`gray_form`) in the gray form.
std::string reference_gray(const Reading& image, bool gray_form);

}  // namespace p3::fuzz
