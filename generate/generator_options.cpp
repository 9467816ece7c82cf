/*
 * Turns a generator's command line into its options and builds the matching help text, both
 * steered by one GeneratorHelp: its flags decide which options exist and its size is the default.
 * The parser copies the permitted entries of a fixed table, hands them to a CommandLine and loops
 * over what that yields, passing numeric values through one strict reader before storing them.
 * After a bad value is reported, the code counts on that call not returning. The clock is
 * consulted only in the separate seed lookup, when no seed was given.
 */
#include "generator_options.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "clock_seed.h"
#include "command_line.h"
#include "run_program.h"

namespace p3 {
namespace {

// Starting at 0x100 keeps these codes above any single character and clear of the -1 that ends the
// option loop.
enum : int { kSeed = 0x100, kSize, kMaxval, kRaw };

// The converters count pixels in a signed 32-bit integer.
constexpr std::int64_t kMostPixels = 2147483647;

// The parser picks entries by index, so reordering this table means changing those indices too.
const ::option kOptions[] = {
    {"seed", required_argument, nullptr, kSeed},
    {"size", required_argument, nullptr, kSize},
    {"maxval", required_argument, nullptr, kMaxval},
    {"raw", no_argument, nullptr, kRaw},
};

// The whole of `text` as a decimal number from `least` to `most`: digits only, no sign, no
// whitespace.
template <typename Number>
std::optional<Number> whole_number(std::string_view text, Number least, Number most) {
  Number value{};
  // Signed from_chars would accept a leading minus, so the first character must be a digit; the
  // empty test has to come before text[0].
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow shows up in `error`, trailing text in `end`: "12x" parses as 12 but stops at the x
  // and is refused.
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

// The size and maxval paragraphs follow the same flags the parser tests, so help and accepted
// options must change together.
std::string help_text(const GeneratorHelp& help) {
  const std::string program = help.program;
  std::string text =
      "Usage: " + program + " [OPTION]...\n" + help.description + "\n" +
      output_help(19, "the image", help.program) +
      "      --seed N     draw from the generator seeded with N (0 to 4294967295)\n"
      "                   instead of the current time in seconds; the GNU C library's\n"
      "                   srand takes 0 as 1, so --seed 0 and 1 write the same image\n";
  if (help.takes_size) {
    text += "      --size WxH   write W by H pixels, each from 1 to 65535 (default " +
            std::to_string(help.width) + "x" + std::to_string(help.height) +
            "),\n"
            "                   at most " +
            std::to_string(kMostPixels) + " pixels in all, the most a converter reads\n";
  }
  if (help.takes_maxval) {
    text +=
        "      --maxval M   write M as the maximum and take every sample modulo M, so from 0\n"
        "                   to M - 1; M from 1 to 65535 (default 255)\n";
  }
  // Only a maximum above 255 takes two bytes a sample, and only --maxval sets one.
  text += "      --raw        write the raw form (P6) of the same image, sample for sample:\n";
  text += help.takes_maxval
              ? "                   one byte a sample, two (most significant first) where M is\n"
                "                   above 255\n"
              : "                   one byte a sample\n";
  return text +
         "      --help       display this help and exit\n"
         "      --version    output version information and exit\n"
         "\n"
         "Exit status: 0 on success, 1 if the image cannot be written, 2 on a usage error.\n"
         "\n"
         "Example: " +
         help.example + "\n";
}

}  // namespace

GeneratorOptions parse_generator_options(int argc, char** argv, const GeneratorHelp& help) {
  // --seed and --raw always, then the generator's own.
  ::option taken[std::size(kOptions)] = {kOptions[0], kOptions[3]};
  std::size_t count = 2;
  // Without the flag the entry never reaches CommandLine; `taken` has room for the full table, and
  // `count` marks how much is filled.
  if (help.takes_size) taken[count++] = kOptions[1];
  if (help.takes_maxval) taken[count++] = kOptions[2];
  CommandLine line(
      argc, argv, help.program, [&help] { return help_text(help); }, show_text,
      std::span(taken, count));
  GeneratorOptions options{std::nullopt, help.width, help.height};
  // A repeated option overwrites the earlier value, so the last one wins.
  for (int option; (option = line.next()) != -1;) {
    // The one option without a value.
    if (option == kRaw) {
      options.raw = true;
      continue;
    }
    const std::string_view value = line.value();
    if (option == kSeed) {
      // The upper bound makes the narrowing to unsigned lossless.
      options.seed = whole_number<unsigned long>(value, 0, 4294967295u);
      if (!options.seed) line.bad_value("seed", "a decimal number from 0 to 4294967295");
    } else if (option == kSize) {
      const std::size_t x = value.find('x');
      const auto width = whole_number<std::int32_t>(value.substr(0, x), 1, 65535);
      // Without an x, npos + 1 wraps to 0 and "640" would be read as the height too. "640x480"
      // splits at 3 into 640 and 480.
      const auto height = x == std::string_view::npos
                              ? std::nullopt
                              : whole_number<std::int32_t>(value.substr(x + 1), 1, 65535);
      if (!width || !height) line.bad_value("size", "WIDTHxHEIGHT, each from 1 to 65535");
      // An image that no converter can read is refused before anything is written.
      if (std::int64_t{*width} * *height > kMostPixels) {
        line.bad_value("size", ("at most " + std::to_string(kMostPixels) +
                                " pixels in all, the most a converter reads")
                                   .c_str());
      }
      options.width = *width;
      options.height = *height;
    } else if (option == kMaxval) {
      const auto maxval = whole_number<std::int32_t>(value, 1, 65535);
      if (!maxval) line.bad_value("maxval", "a decimal number from 1 to 65535");
      options.maxval = *maxval;
    }
  }
  line.operands(0);
  return options;
}

unsigned seed_or_clock(const GeneratorOptions& options) {
  // Tests presence, not value, so an explicit seed of 0 is kept.
  return options.seed ? *options.seed : clock_seed();
}

}  // namespace p3
