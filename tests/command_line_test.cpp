// The command line of every program end to end: --help, --version, usage errors, the FILE operand,
// "-" for standard input, "--", --times and -o, in one table run against each family of programs.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
// GCC 12 warns of an uninitialised std::function inside <regex> itself where it inlines the
// automaton's states under the sanitizers' flags: a false positive in its own header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "program_list.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using p3::testing::RunOptions;
using p3::testing::TempDir;

// Programs that share a command line, and what a conversion of the fixture writes.
struct Family {
  std::vector<std::string> programs;
  bool converter;
  const char* builtin = nullptr;     // the input read without FILE
  const char* gray = nullptr;        // the conversion of kImage
  const char* other_gray = nullptr;  // the conversion of kOther
};

constexpr const char* kImage = "P3\n2 1\n255\n255 0 0 10 20 31\n";
constexpr const char* kOther = "P3 1 1 255 30 60 90";

using p3::programs::Kind;

// The programs of one kind, from the build's list.
std::vector<std::string> programs_of(Kind kind) {
  std::vector<std::string> names;
  for (const p3::programs::Program& program : p3::programs::kPrograms) {
    if (program.kind == kind) names.emplace_back(program.name);
  }
  return names;
}

// The program called `name` in the build's list.
const p3::programs::Program& listed(const std::string& name) {
  for (const p3::programs::Program& program : p3::programs::kPrograms) {
    if (name == program.name) return program;
  }
  throw std::invalid_argument("no program " + name + " in the build's list");
}

const std::vector<Family> kFamilies = {
    {.programs = programs_of(Kind::serial),
     .converter = true,
     .builtin = listed("grayseq").input,
     .gray = "P3\n2 1\n255\n85 85 85 20 20 20 ",
     .other_gray = "P3\n1 1\n255\n60 60 60 "},
    {.programs = programs_of(Kind::fixed),
     .converter = true,
     .builtin = listed("grayfixed").input,
     .gray = "P3 \n2 1 \n255\n85 85 85 20 20 20 ",
     .other_gray = "P3 \n1 1 \n255\n60 60 60 "},
    {.programs = programs_of(Kind::team),
     .converter = true,
     .builtin = listed("grayomp").input,
     .gray = "P3\n2 1\n255\n85 85 85 20 20 20 ",
     .other_gray = "P3\n1 1\n255\n60 60 60 "},
    {.programs = programs_of(Kind::generator), .converter = false},
};

// A time that --times reports, as a regular expression: digits and a point, one digit at least not
// 0. Every phase takes some time, so a phase reported as 0 ms is one whose lap was lost to another
// phase.
const std::string kTime = "[0-9.]*[1-9][0-9.]*";

// What --times says of a team program's phase, as a regular expression: one thread, or the team
// (the one the program fixes, or the runtime's default, whatever its size) with its slowest and
// fastest thread, which may be too quick to show.
std::string team_phase(const std::string& team) {
  const std::string any_time = "[0-9.]+";
  return "\\((1 thread|" + team + ", slowest " + any_time + " ms, fastest " + any_time + " ms)\\)";
}

// The line of --times that `program` writes on standard error, as a regular expression: the
// serial converters compute on one thread, a team program names each phase's threads.
std::regex times_line(const std::string& program) {
  const p3::programs::Program& listed_program = listed(program);
  if (listed_program.kind != Kind::team) {
    return std::regex(program + ": read " + kTime + " ms, gray levels " + kTime +
                      " ms \\(1 thread\\), write " + kTime + " ms\n");
  }
  const std::string team = listed_program.team == 0
                               ? "[0-9]+ threads?"
                               : std::to_string(listed_program.team) + " threads";
  return std::regex(program + ": read " + kTime + " ms " + team_phase(team) + ", gray levels " +
                    kTime + " ms " + team_phase(team) + ", write " + kTime + " ms " +
                    team_phase(team) + "\n");
}

// The programs that a case holds for.
enum class Programs { converters, generators, every };

// What standard output (or the file of -o) must hold.
enum class Out {
  nothing,
  usage,       // the program's --help text
  version,     // kVersion
  gray,        // the family's conversion of the image in FILE.ppm (kImage)
  other_gray,  // the family's conversion of kOther
};

// One invocation and what it must give. In `err`, {program} stands for the program's name and
// {built-in input} for the family's built-in input name.
struct Case {
  const char* name;
  Programs programs;
  std::vector<std::string> args;
  std::string input{};  // standard input
  int status = 0;
  Out out = Out::nothing;
  std::string err{};
  bool err_is_times_line = false;  // standard error holds the line of --times alone
  bool builtin_there = true;       // the folder holds the converter's built-in input
  // The file of the folder that must hold `out` after the run, standard output staying empty; no
  // other file may appear in the folder, whatever the case.
  const char* file = nullptr;
};

const std::string kTry = "Try '{program} --help' for more information.\n";

// --version: the suite's version, then its copyright and the MIT licence.
const std::string kVersion = "{program} (p3gray) " P3GRAY_VERSION
                             "\nCopyright (C) 2026 The p3gray developers.\n"
                             "License MIT: <https://opensource.org/licenses/MIT>.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

// A file in every converter's folder, whose name holds a newline and an escape sequence, and whose
// image is cut short.
const std::string kCutName = "cut\n\x1b[7m.ppm";
constexpr const char* kCutImage = "P3 1 1 255 1 2";

const std::vector<Case> kCases = {
    {.name = "help", .programs = Programs::every, .args = {"--help"}, .out = Out::usage},
    {.name = "help among other options",
     .programs = Programs::converters,
     .args = {"nofile.ppm", "--help"},
     .out = Out::usage},
    {.name = "version", .programs = Programs::every, .args = {"--version"}, .out = Out::version},
    {.name = "unknown option",
     .programs = Programs::converters,
     .args = {"--bogus"},
     .status = 2,
     .err = "{program}: unrecognized option '--bogus'\n" + kTry},
    {.name = "unknown option",
     .programs = Programs::generators,
     .args = {"--bogus", "--seed", "1"},
     .status = 2,
     .err = "{program}: unrecognized option '--bogus'\n" + kTry},
    {.name = "unknown short option",
     .programs = Programs::converters,
     .args = {"-x"},
     .status = 2,
     .err = "{program}: invalid option -- 'x'\n" + kTry},
    {.name = "unknown option with an escape sequence",
     .programs = Programs::converters,
     .args = {"--\x1b[31m"},
     .status = 2,
     .err = "{program}: unrecognized option '--'$'\\033''[31m'\n" + kTry},
    {.name = "unknown option with a newline and a value",
     .programs = Programs::generators,
     .args = {"--a\nb=1"},
     .status = 2,
     .err = "{program}: unrecognized option '--a'$'\\n''b=1'\n" + kTry},
    {.name = "unknown short option, not text",
     .programs = Programs::converters,
     .args = {"-\xe9"},
     .status = 2,
     .err = "{program}: invalid option -- ''$'\\351'\n" + kTry},
    {.name = "unknown short option among others",
     .programs = Programs::generators,
     .args = {"-\ax"},
     .status = 2,
     .err = "{program}: invalid option -- ''$'\\a'\n" + kTry},
    {.name = "an abbreviated option that takes no value",
     .programs = Programs::converters,
     .args = {"--ti=3"},
     .status = 2,
     .err = "{program}: option '--times' doesn't allow an argument\n" + kTry},
    {.name = "an abbreviated option that lacks its value",
     .programs = Programs::generators,
     .args = {"--se"},
     .status = 2,
     .err = "{program}: option '--seed' requires an argument\n" + kTry},
    {.name = "a value for an option that takes none",
     .programs = Programs::converters,
     .args = {"--times=3"},
     .status = 2,
     .err = "{program}: option '--times' doesn't allow an argument\n" + kTry},
    {.name = "a value for --raw",
     .programs = Programs::every,
     .args = {"--raw=1"},
     .status = 2,
     .err = "{program}: option '--raw' doesn't allow an argument\n" + kTry},
    {.name = "a missing value",
     .programs = Programs::generators,
     .args = {"--seed"},
     .status = 2,
     .err = "{program}: option '--seed' requires an argument\n" + kTry},
    {.name = "bad seed: negative",
     .programs = Programs::generators,
     .args = {"--seed", "-1"},
     .status = 2,
     .err = "{program}: invalid value '-1' for --seed: a decimal number from 0 to 4294967295\n" +
            kTry},
    {.name = "bad seed: not a number",
     .programs = Programs::generators,
     .args = {"--seed=12x"},
     .status = 2,
     .err = "{program}: invalid value '12x' for --seed: a decimal number from 0 to 4294967295\n" +
            kTry},
    {.name = "bad seed: beyond 32 bits",
     .programs = Programs::generators,
     .args = {"--seed", "4294967296"},
     .status = 2,
     .err = "{program}: invalid value '4294967296' for --seed: a decimal number from 0 to "
            "4294967295\n" +
            kTry},
    {.name = "bad seed: a sign",
     .programs = Programs::generators,
     .args = {"--seed", "+5"},
     .status = 2,
     .err = "{program}: invalid value '+5' for --seed: a decimal number from 0 to 4294967295\n" +
            kTry},
    {.name = "an operand too many",
     .programs = Programs::converters,
     .args = {"FILE.ppm", "b.ppm"},
     .status = 2,
     .err = "{program}: extra operand 'b.ppm'\n" + kTry},
    {.name = "an operand",
     .programs = Programs::generators,
     .args = {"out.ppm"},
     .status = 2,
     .err = "{program}: extra operand 'out.ppm'\n" + kTry},
    {.name = "an operand too many, not text",
     .programs = Programs::converters,
     .args = {"FILE.ppm", "\xff"},
     .status = 2,
     .err = "{program}: extra operand ''$'\\377'\n" + kTry},
    {.name = "an operand with a newline",
     .programs = Programs::generators,
     .args = {"a\nb"},
     .status = 2,
     .err = "{program}: extra operand 'a'$'\\n''b'\n" + kTry},
    {.name = "bad seed: an escape",
     .programs = Programs::generators,
     .args = {"--seed", "1\x1b[0m"},
     .status = 2,
     .err = "{program}: invalid value '1'$'\\033''[0m' for --seed: a decimal number from 0 to "
            "4294967295\n" +
            kTry},
    {.name = "a missing FILE whose name holds a newline",
     .programs = Programs::converters,
     .args = {"a\nb.ppm"},
     .status = 1,
     .err = "{program}: 'a'$'\\n''b.ppm': cannot open: No such file or directory\n"},
    {.name = "a missing FILE whose name holds an escape and a byte that is not text",
     .programs = Programs::converters,
     .args = {"\x1b[31m\xff.ppm"},
     .status = 1,
     .err = "{program}: ''$'\\033''[31m'$'\\377''.ppm': cannot open: No such file or directory\n"},
    {.name = "a missing FILE whose name has blanks and quotes, shown as it is",
     .programs = Programs::converters,
     .args = {"my 'photo'.ppm"},
     .status = 1,
     .err = "{program}: my 'photo'.ppm: cannot open: No such file or directory\n"},
    {.name = "a FILE cut short, whose name holds control bytes",
     .programs = Programs::converters,
     .args = {kCutName},
     .status = 1,
     .err = "{program}: 'cut'$'\\n\\033''[7m.ppm': line 1, column 15: expected the blue sample of "
            "pixel 1 of 1, found the end of the file\n"},
    {.name = "FILE instead of the built-in name",
     .programs = Programs::converters,
     .args = {"FILE.ppm"},
     .out = Out::gray},
    {.name = "options after FILE",
     .programs = Programs::converters,
     .args = {"FILE.ppm", "--times"},
     .out = Out::gray,
     .err_is_times_line = true},
    {.name = "- reads standard input",
     .programs = Programs::converters,
     .args = {"-"},
     .input = kOther,
     .out = Out::other_gray},
    {.name = "-- ends the options",
     .programs = Programs::converters,
     .args = {"--", "--times"},
     .status = 1,
     .err = "{program}: --times: cannot open: No such file or directory\n"},
    {.name = "a missing FILE",
     .programs = Programs::converters,
     .args = {"nofile.ppm"},
     .status = 1,
     .err = "{program}: nofile.ppm: cannot open: No such file or directory\n"},
    {.name = "a missing FILE, and no built-in input either",
     .programs = Programs::converters,
     .args = {"nofile.ppm"},
     .status = 1,
     .err = "{program}: nofile.ppm: cannot open: No such file or directory\n",
     .builtin_there = false},
    {.name = "no FILE, and no built-in input",
     .programs = Programs::converters,
     .args = {},
     .status = 1,
     .err = "{program}: {built-in input}: cannot open: No such file or directory (give FILE, or - "
            "to read standard input)\n",
     .builtin_there = false},
    {.name = "no FILE but an option, and no built-in input",
     .programs = Programs::converters,
     .args = {"--times"},
     .input = "P3 1 1 255 1 2 3",
     .status = 1,
     .err = "{program}: {built-in input}: cannot open: No such file or directory (give FILE, or - "
            "to read standard input)\n",
     .builtin_there = false},
    {.name = "an empty FILE, quoted in the message",
     .programs = Programs::converters,
     .args = {""},
     .status = 1,
     .err = "{program}: '': cannot open: No such file or directory\n"},
    {.name = "standard input named in a refusal",
     .programs = Programs::converters,
     .args = {"-"},
     .input = "P3\n1 1\n255\n1 2\n",
     .status = 1,
     .err = "{program}: standard input: line 5, column 1: expected the blue sample of pixel 1 of "
            "1, found the end of the file\n"},
    {.name = "empty standard input",
     .programs = Programs::converters,
     .args = {"-"},
     .status = 1,
     .err = "{program}: standard input: line 1, column 1: expected the magic number (two bytes), "
            "found the end of the file\n"},
    {.name = "-o FILE",
     .programs = Programs::converters,
     .args = {"-o", "gray.ppm", "FILE.ppm"},
     .out = Out::gray,
     .file = "gray.ppm"},
    {.name = "--output=FILE",
     .programs = Programs::converters,
     .args = {"FILE.ppm", "--output=gray.ppm"},
     .out = Out::gray,
     .file = "gray.ppm"},
    {.name = "-o joined to FILE, reading standard input",
     .programs = Programs::converters,
     .args = {"-ogray.ppm", "-"},
     .input = kOther,
     .out = Out::other_gray,
     .file = "gray.ppm"},
    {.name = "--output abbreviated, with --times",
     .programs = Programs::converters,
     .args = {"--out", "gray.ppm", "--times", "FILE.ppm"},
     .out = Out::gray,
     .err_is_times_line = true,
     .file = "gray.ppm"},
    {.name = "the last -o",
     .programs = Programs::converters,
     .args = {"-o", "a.ppm", "-o", "gray.ppm", "FILE.ppm"},
     .out = Out::gray,
     .file = "gray.ppm"},
    {.name = "-o onto the input itself",
     .programs = Programs::converters,
     .args = {"-o", "FILE.ppm", "FILE.ppm"},
     .out = Out::gray,
     .file = "FILE.ppm"},
    {.name = "-o - is standard output",
     .programs = Programs::converters,
     .args = {"-o", "-", "FILE.ppm"},
     .out = Out::gray},
    {.name = "-o before --help, which goes to standard output",
     .programs = Programs::every,
     .args = {"-o", "a.ppm", "--help"},
     .out = Out::usage},
    {.name = "-o lacks its value",
     .programs = Programs::converters,
     .args = {"FILE.ppm", "-o"},
     .status = 2,
     .err = "{program}: option requires an argument -- 'o'\n" + kTry},
    {.name = "--output lacks its value",
     .programs = Programs::generators,
     .args = {"--output"},
     .status = 2,
     .err = "{program}: option '--output' requires an argument\n" + kTry},
    {.name = "-o and an operand too many: nothing is created",
     .programs = Programs::generators,
     .args = {"-o", "a.ppm", "b.ppm"},
     .status = 2,
     .err = "{program}: extra operand 'b.ppm'\n" + kTry},
    {.name = "-o into a missing folder",
     .programs = Programs::converters,
     .args = {"-o", "no/gray.ppm", "FILE.ppm"},
     .status = 1,
     .err =
         "{program}: no/gray.ppm: cannot create a file in its folder: No such file or directory\n"},
    {.name = "-o into a missing folder whose name holds a newline",
     .programs = Programs::generators,
     .args = {"--seed", "1", "-o", "a\nb/gray.ppm"},
     .status = 1,
     .err = "{program}: 'a'$'\\n''b/gray.ppm': cannot create a file in its folder: No such file or "
            "directory\n"},
    {.name = "-o onto a folder",
     .programs = Programs::converters,
     .args = {"-o", ".", "FILE.ppm"},
     .status = 1,
     .err = "{program}: .: cannot create: Is a directory\n"},
    {.name = "-o onto the empty name",
     .programs = Programs::converters,
     .args = {"-o", "", "FILE.ppm"},
     .status = 1,
     .err = "{program}: '': cannot create: No such file or directory\n"},
    {.name = "-o onto a name that only a folder can have",
     .programs = Programs::generators,
     .args = {"-o", "gray.ppm/"},
     .status = 1,
     .err = "{program}: gray.ppm/: cannot create: Is a directory\n"},
    {.name = "-o with a FILE cut short: nothing is written",
     .programs = Programs::converters,
     .args = {"-o", "gray.ppm", kCutName},
     .status = 1,
     .err = "{program}: 'cut'$'\\n\\033''[7m.ppm': line 1, column 15: expected the blue sample of "
            "pixel 1 of 1, found the end of the file\n"},
    {.name = "-o with a missing input: nothing is written",
     .programs = Programs::converters,
     .args = {"-o", "gray.ppm"},
     .status = 1,
     .err = "{program}: {built-in input}: cannot open: No such file or directory (give FILE, or - "
            "to read standard input)\n",
     .builtin_there = false},
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool holds_for(const Case& c, const Family& family) {
  return c.programs == Programs::every || (c.programs == Programs::converters) == family.converter;
}

// Runs one case against one program of a family and checks what it gave.
void expect_case(const Family& family, const std::string& program, const Case& c) {
  SCOPED_TRACE(program + ": " + c.name);
  TempDir dir;
  if (family.converter) {
    // The built-in input holds another image, so that reading it instead shows.
    if (c.builtin_there) dir.write(family.builtin, kOther);
    dir.write("FILE.ppm", kImage);
    dir.write(kCutName, kCutImage);
  }
  std::set<std::string> expected_files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    expected_files.insert(entry.path().filename().string());
  }
  if (c.file != nullptr) expected_files.insert(c.file);
  RunOptions options;
  options.args = c.args;
  options.input = c.input;
  auto run = p3::testing::run(program, dir.path(), options);
  EXPECT_EQ(run.status, c.status);
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files, expected_files);
  if (c.file != nullptr) {
    EXPECT_EQ(run.out, "");
    run.out = p3::testing::read_file(dir.path() / c.file);
  }
  switch (c.out) {
    case Out::usage:
      EXPECT_EQ(run.out.rfind("Usage: " + program + " [OPTION]...", 0), 0u) << run.out;
      EXPECT_NE(run.out.find("--help"), std::string::npos);
      EXPECT_NE(run.out.find("Example: "), std::string::npos);
      if (family.converter) {
        EXPECT_NE(run.out.find(family.builtin), std::string::npos);
      }
      break;
    case Out::nothing:
      EXPECT_EQ(run.out, "");
      break;
    case Out::version:
      EXPECT_EQ(run.out, replaced(kVersion, "{program}", program));
      break;
    case Out::gray:
      EXPECT_EQ(run.out, family.gray);
      break;
    case Out::other_gray:
      EXPECT_EQ(run.out, family.other_gray);
      break;
  }
  if (c.err_is_times_line) {
    EXPECT_TRUE(std::regex_match(run.err, times_line(program))) << run.err;
  } else {
    const std::string err = replaced(c.err, "{program}", program);
    EXPECT_EQ(run.err, replaced(err, "{built-in input}", family.converter ? family.builtin : ""));
  }
}

TEST(CommandLine, EveryProgramTakesItsOptionsAndOperands) {
  for (const Family& family : kFamilies) {
    for (const std::string& program : family.programs) {
      for (const Case& c : kCases) {
        if (holds_for(c, family)) expect_case(family, program, c);
      }
    }
  }
}

// A bad --size or --maxval is a usage error that names the option and the value, and nothing is
// written; stripegen takes neither.
TEST(CommandLine, NoisegenRefusesABadSizeOrMaximum) {
  struct Option {
    const char* name;
    const char* expected;
    std::vector<const char*> values;
  };
  const std::vector<Option> options_refused = {
      {"size",
       "WIDTHxHEIGHT, each from 1 to 65535",
       {"0x5", "5x0", "800", "5x", "x5", "65536x1", "1x65536", "-1x5", "2x3x4", "+2x3", "2 x3"}},
      {"maxval",
       "a decimal number from 1 to 65535",
       {"0", "65536", "-1", "-65535", "+255", "", " 255", "255 ", "255x", "12x", "x", "0x10", "1e3",
        "4294967551", "99999999999999999999"}},
  };
  for (const Option& option : options_refused) {
    for (const char* value : option.values) {
      SCOPED_TRACE(std::string("--") + option.name + " '" + value + "'");
      TempDir dir;
      RunOptions options;
      options.args = {std::string("--") + option.name, value};
      const auto run = p3::testing::run("noisegen", dir.path(), options);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string("noisegen: invalid value '") + value + "' for --" +
                             option.name + ": " + option.expected + "\n" +
                             replaced(kTry, "{program}", "noisegen"));
    }
  }
  for (const std::string option : {"--size", "--maxval"}) {
    TempDir dir;
    RunOptions options;
    options.args = {option, "1023"};
    const auto run = p3::testing::run("stripegen", dir.path(), options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "stripegen: unrecognized option '" + option + "'\n" +
                           replaced(kTry, "{program}", "stripegen"));
  }
  // An abbreviation of both of its options.
  for (const char* option : {"--s", "--s=1"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    RunOptions options;
    options.args = {option};
    const auto run = p3::testing::run("noisegen", dir.path(), options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("noisegen: option '") + option +
                           "' is ambiguous; possibilities: '--seed' '--size'\n" +
                           replaced(kTry, "{program}", "noisegen"));
  }
  // Each dimension in range, but more pixels than the converters count: refused before anything
  // is written. Above 65535 by 32768 is the first such height.
  for (const char* size : {"65535x65535", "46341x46341", "65535x32769", "32769x65535"}) {
    SCOPED_TRACE(size);
    TempDir dir;
    RunOptions options;
    options.args = {"--size", size, "--seed", "1"};
    const auto run = p3::testing::run("noisegen", dir.path(), options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("noisegen: invalid value '") + size +
                           "' for --size: at most 2147483647 pixels in all, the most a converter "
                           "reads\n" +
                           replaced(kTry, "{program}", "noisegen"));
  }
  // The largest at that height is taken: the run is stopped by the limit on what it may write.
  {
    TempDir dir;
    RunOptions options;
    options.args = {"--size", "65535x32768", "--seed", "1"};
    options.output_limit = 4096;
    const auto run = p3::testing::run("noisegen", dir.path(), options);
    EXPECT_EQ(run.status, 128 + SIGXFSZ);
    EXPECT_EQ(run.out.rfind("P3\n65535 32768 \n 255\n", 0), 0u);
  }
}

// A generator's image through a pipe into a converter's standard input, in the plain form and in
// the raw one, which converts to the same bytes.
TEST(CommandLine, AGeneratorPipesIntoAConverter) {
  TempDir dir;
  RunOptions options;
  const std::string noisegen = p3::testing::command_line("noisegen");
  const std::string grayseq = p3::testing::command_line("grayseq");
  options.args = {
      "-c", noisegen + " --size 300x200 --seed 9 | " + grayseq + " - > piped.ppm && " + noisegen +
                " --raw --size 300x200 --seed 9 | " + grayseq + " - > raw.ppm && " + noisegen +
                " --size 300x200 --seed 9 > noise.ppm && " + grayseq + " noise.ppm > direct.ppm"};
  const auto run = p3::testing::run("/bin/sh", dir.path(), options);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string piped = p3::testing::read_file(dir.path() / "piped.ppm");
  EXPECT_EQ(piped.rfind("P3\n300 200\n255\n", 0), 0u);
  EXPECT_TRUE(piped == p3::testing::read_file(dir.path() / "direct.ppm"));
  EXPECT_TRUE(piped == p3::testing::read_file(dir.path() / "raw.ppm"));
}

}  // namespace
