// The command line of every program end to end: --help, --version, usage errors, the FILE operand,
// "-" for standard input, "--", --times and -o, in one table run against each family of programs.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace {

using p3::testing::RunOptions;
using p3::testing::TempDir;

// Programs that share a command line, and what a conversion of the fixture writes.
struct Family {
  std::vector<std::string> programs;
  bool converter;
  const char* builtin;     // the input read without FILE
  const char* gray;        // the conversion of kImage
  const char* other_gray;  // the conversion of kOther
};

constexpr const char* kImage = "P3\n2 1\n255\n255 0 0 10 20 31\n";
constexpr const char* kOther = "P3 1 1 255 30 60 90";

const std::vector<Family> kFamilies = {
    {{"grayseq", "grayseqalt"},
     true,
     "imagen_ascii.ppm",
     "P3\n2 1\n255\n85 85 85 20 20 20 ",
     "P3\n1 1\n255\n60 60 60 "},
    {{"grayfixed"},
     true,
     "imagen_ascii.ppm",
     "P3 \n2 1 \n255\n85 85 85 20 20 20 ",
     "P3 \n1 1 \n255\n60 60 60 "},
    {{"grayomp", "grayomp4", "grayomp8", "grayomp16", "grayomp32"},
     true,
     "2000x1000.ppm",
     "P3\n2 1\n255\n85 85 85 20 20 20 ",
     "P3\n1 1\n255\n60 60 60 "},
    {{"noisegen", "stripegen"}, false, nullptr, nullptr, nullptr},
};

// What --times says of each converter's team: the serial ones compute on one thread, the grayomp
// programs on the team they fix, and grayomp on the runtime's default team, whatever its size.
const std::map<std::string, std::string> kTeams = {
    {"grayseq", "1 thread"},     {"grayseqalt", "1 thread"},  {"grayfixed", "1 thread"},
    {"grayomp", "# threads?"},   {"grayomp4", "4 threads"},   {"grayomp8", "8 threads"},
    {"grayomp16", "16 threads"}, {"grayomp32", "32 threads"},
};

// One invocation and what it must give. In the texts, PROG stands for the program's name, GRAY
// for the family's conversion of the image in FILE.ppm (kImage), OTHER for that of kOther, TEAM for
// what --times says of the program's team, and BUILTIN for the family's built-in input name.
struct Case {
  const char* name;
  bool converters;  // run against the converters; else against the generators
  std::vector<std::string> args;
  std::string input;  // standard input
  int status;
  std::string out;            // "*" for any output that begins with "Usage: PROG "
  std::string err;            // a pattern (see `matches`) when it begins with '^'
  bool builtin_there = true;  // the folder holds the converter's built-in input
  // The file of the folder that must hold `out` after the run, standard output staying empty; no
  // other file may appear in the folder, whatever the case.
  const char* file = nullptr;
};

const std::string kTry = "Try 'PROG --help' for more information.\n";

// --version: the suite's version, then its copyright and the MIT licence.
const std::string kVersion = "PROG (p3gray) " P3GRAY_VERSION
                             "\nCopyright (C) 2026 The p3gray developers.\n"
                             "License MIT: <https://opensource.org/licenses/MIT>.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

// A file in every converter's folder, whose name holds a newline and an escape sequence, and whose
// image is cut short.
const std::string kCutName = "cut\n\x1b[7m.ppm";
constexpr const char* kCutImage = "P3 1 1 255 1 2";

const std::vector<Case> kCases = {
    {"help", true, {"--help"}, "", 0, "*", ""},
    {"help", false, {"--help"}, "", 0, "*", ""},
    {"help among other options", true, {"nofile.ppm", "--help"}, "", 0, "*", ""},
    {"version", true, {"--version"}, "", 0, kVersion, ""},
    {"version", false, {"--version"}, "", 0, kVersion, ""},
    {"unknown option",
     true,
     {"--bogus"},
     "",
     2,
     "",
     "PROG: unrecognized option '--bogus'\n" + kTry},
    {"unknown option",
     false,
     {"--bogus", "--seed", "1"},
     "",
     2,
     "",
     "PROG: unrecognized option '--bogus'\n" + kTry},
    {"unknown short option", true, {"-x"}, "", 2, "", "PROG: invalid option -- 'x'\n" + kTry},
    {"unknown option with an escape sequence",
     true,
     {"--\x1b[31m"},
     "",
     2,
     "",
     "PROG: unrecognized option '--'$'\\033''[31m'\n" + kTry},
    {"unknown option with a newline and a value",
     false,
     {"--a\nb=1"},
     "",
     2,
     "",
     "PROG: unrecognized option '--a'$'\\n''b=1'\n" + kTry},
    {"unknown short option, not text",
     true,
     {"-\xe9"},
     "",
     2,
     "",
     "PROG: invalid option -- ''$'\\351'\n" + kTry},
    {"unknown short option among others",
     false,
     {"-\ax"},
     "",
     2,
     "",
     "PROG: invalid option -- ''$'\\a'\n" + kTry},
    {"an abbreviated option that takes no value",
     true,
     {"--ti=3"},
     "",
     2,
     "",
     "PROG: option '--times' doesn't allow an argument\n" + kTry},
    {"an abbreviated option that lacks its value",
     false,
     {"--se"},
     "",
     2,
     "",
     "PROG: option '--seed' requires an argument\n" + kTry},
    {"a value for an option that takes none",
     true,
     {"--times=3"},
     "",
     2,
     "",
     "PROG: option '--times' doesn't allow an argument\n" + kTry},
    {"a value for --raw",
     false,
     {"--raw=1"},
     "",
     2,
     "",
     "PROG: option '--raw' doesn't allow an argument\n" + kTry},
    {"--raw, which only the generators take",
     true,
     {"--raw"},
     "",
     2,
     "",
     "PROG: unrecognized option '--raw'\n" + kTry},
    {"a missing value",
     false,
     {"--seed"},
     "",
     2,
     "",
     "PROG: option '--seed' requires an argument\n" + kTry},
    {"bad seed: negative",
     false,
     {"--seed", "-1"},
     "",
     2,
     "",
     "PROG: invalid value '-1' for --seed: a decimal number from 0 to 4294967295\n" + kTry},
    {"bad seed: not a number",
     false,
     {"--seed=12x"},
     "",
     2,
     "",
     "PROG: invalid value '12x' for --seed: a decimal number from 0 to 4294967295\n" + kTry},
    {"bad seed: beyond 32 bits",
     false,
     {"--seed", "4294967296"},
     "",
     2,
     "",
     "PROG: invalid value '4294967296' for --seed: a decimal number from 0 to 4294967295\n" + kTry},
    {"bad seed: a sign",
     false,
     {"--seed", "+5"},
     "",
     2,
     "",
     "PROG: invalid value '+5' for --seed: a decimal number from 0 to 4294967295\n" + kTry},
    {"an operand too many",
     true,
     {"FILE.ppm", "b.ppm"},
     "",
     2,
     "",
     "PROG: extra operand 'b.ppm'\n" + kTry},
    {"an operand", false, {"out.ppm"}, "", 2, "", "PROG: extra operand 'out.ppm'\n" + kTry},
    {"an operand too many, not text",
     true,
     {"FILE.ppm", "\xff"},
     "",
     2,
     "",
     "PROG: extra operand ''$'\\377'\n" + kTry},
    {"an operand with a newline",
     false,
     {"a\nb"},
     "",
     2,
     "",
     "PROG: extra operand 'a'$'\\n''b'\n" + kTry},
    {"bad seed: an escape",
     false,
     {"--seed", "1\x1b[0m"},
     "",
     2,
     "",
     "PROG: invalid value '1'$'\\033''[0m' for --seed: a decimal number from 0 to 4294967295\n" +
         kTry},
    {"a missing FILE whose name holds a newline",
     true,
     {"a\nb.ppm"},
     "",
     1,
     "",
     "PROG: 'a'$'\\n''b.ppm': cannot open: No such file or directory\n"},
    {"a missing FILE whose name holds an escape and a byte that is not text",
     true,
     {"\x1b[31m\xff.ppm"},
     "",
     1,
     "",
     "PROG: ''$'\\033''[31m'$'\\377''.ppm': cannot open: No such file or directory\n"},
    {"a missing FILE whose name has blanks and quotes, shown as it is",
     true,
     {"my 'photo'.ppm"},
     "",
     1,
     "",
     "PROG: my 'photo'.ppm: cannot open: No such file or directory\n"},
    {"a FILE cut short, whose name holds control bytes",
     true,
     {kCutName},
     "",
     1,
     "",
     "PROG: 'cut'$'\\n\\033''[7m.ppm': line 1, column 15: expected the blue sample of pixel 1 "
     "of 1, found the end of the file\n"},
    {"FILE instead of the built-in name", true, {"FILE.ppm"}, "", 0, "GRAY", ""},
    {"options after FILE",
     true,
     {"FILE.ppm", "--times"},
     "",
     0,
     "GRAY",
     "^PROG: read # ms, gray levels # ms (TEAM), write # ms\n"},
    {"- reads standard input", true, {"-"}, kOther, 0, "OTHER", ""},
    {"-- ends the options",
     true,
     {"--", "--times"},
     "",
     1,
     "",
     "PROG: --times: cannot open: No such file or directory\n"},
    {"a missing FILE",
     true,
     {"nofile.ppm"},
     "",
     1,
     "",
     "PROG: nofile.ppm: cannot open: No such file or directory\n"},
    {"a missing FILE, and no built-in input either",
     true,
     {"nofile.ppm"},
     "",
     1,
     "",
     "PROG: nofile.ppm: cannot open: No such file or directory\n",
     false},
    {"no FILE, and no built-in input",
     true,
     {},
     "",
     1,
     "",
     "PROG: BUILTIN: cannot open: No such file or directory (give FILE, or - to read standard "
     "input)\n",
     false},
    {"no FILE but an option, and no built-in input",
     true,
     {"--times"},
     "P3 1 1 255 1 2 3",
     1,
     "",
     "PROG: BUILTIN: cannot open: No such file or directory (give FILE, or - to read standard "
     "input)\n",
     false},
    {"an empty FILE, quoted in the message",
     true,
     {""},
     "",
     1,
     "",
     "PROG: '': cannot open: No such file or directory\n"},
    {"standard input named in a refusal",
     true,
     {"-"},
     "P3\n1 1\n255\n1 2\n",
     1,
     "",
     "PROG: standard input: line 5, column 1: expected the blue sample of pixel 1 of 1, found "
     "the end of the file\n"},
    {"empty standard input",
     true,
     {"-"},
     "",
     1,
     "",
     "PROG: standard input: line 1, column 1: expected the magic number (two bytes), found the "
     "end of the file\n"},
    {"-o FILE", true, {"-o", "gray.ppm", "FILE.ppm"}, "", 0, "GRAY", "", true, "gray.ppm"},
    {"--output=FILE", true, {"FILE.ppm", "--output=gray.ppm"}, "", 0, "GRAY", "", true, "gray.ppm"},
    {"-o joined to FILE, reading standard input",
     true,
     {"-ogray.ppm", "-"},
     kOther,
     0,
     "OTHER",
     "",
     true,
     "gray.ppm"},
    {"--output abbreviated, with --times",
     true,
     {"--out", "gray.ppm", "--times", "FILE.ppm"},
     "",
     0,
     "GRAY",
     "^PROG: read # ms, gray levels # ms (TEAM), write # ms\n",
     true,
     "gray.ppm"},
    {"the last -o",
     true,
     {"-o", "a.ppm", "-o", "gray.ppm", "FILE.ppm"},
     "",
     0,
     "GRAY",
     "",
     true,
     "gray.ppm"},
    {"-o onto the input itself",
     true,
     {"-o", "FILE.ppm", "FILE.ppm"},
     "",
     0,
     "GRAY",
     "",
     true,
     "FILE.ppm"},
    {"-o - is standard output", true, {"-o", "-", "FILE.ppm"}, "", 0, "GRAY", ""},
    {"-o before --help, which goes to standard output",
     true,
     {"-o", "a.ppm", "--help"},
     "",
     0,
     "*",
     ""},
    {"-o before --help, which goes to standard output",
     false,
     {"-o", "a.ppm", "--help"},
     "",
     0,
     "*",
     ""},
    {"-o lacks its value",
     true,
     {"FILE.ppm", "-o"},
     "",
     2,
     "",
     "PROG: option requires an argument -- 'o'\n" + kTry},
    {"--output lacks its value",
     false,
     {"--output"},
     "",
     2,
     "",
     "PROG: option '--output' requires an argument\n" + kTry},
    {"-o and an operand too many: nothing is created",
     false,
     {"-o", "a.ppm", "b.ppm"},
     "",
     2,
     "",
     "PROG: extra operand 'b.ppm'\n" + kTry},
    {"-o into a missing folder",
     true,
     {"-o", "no/gray.ppm", "FILE.ppm"},
     "",
     1,
     "",
     "PROG: no/gray.ppm: cannot create a file in its folder: No such file or directory\n"},
    {"-o into a missing folder whose name holds a newline",
     false,
     {"--seed", "1", "-o", "a\nb/gray.ppm"},
     "",
     1,
     "",
     "PROG: 'a'$'\\n''b/gray.ppm': cannot create a file in its folder: No such file or "
     "directory\n"},
    {"-o onto a folder",
     true,
     {"-o", ".", "FILE.ppm"},
     "",
     1,
     "",
     "PROG: .: cannot create: Is a directory\n"},
    {"-o onto the empty name",
     true,
     {"-o", "", "FILE.ppm"},
     "",
     1,
     "",
     "PROG: '': cannot create: No such file or directory\n"},
    {"-o onto a name that only a folder can have",
     false,
     {"-o", "gray.ppm/"},
     "",
     1,
     "",
     "PROG: gray.ppm/: cannot create: Is a directory\n"},
    {"-o with a FILE cut short: nothing is written",
     true,
     {"-o", "gray.ppm", kCutName},
     "",
     1,
     "",
     "PROG: 'cut'$'\\n\\033''[7m.ppm': line 1, column 15: expected the blue sample of pixel 1 "
     "of 1, found the end of the file\n"},
    {"-o with a missing input: nothing is written",
     true,
     {"-o", "gray.ppm"},
     "",
     1,
     "",
     "PROG: BUILTIN: cannot open: No such file or directory (give FILE, or - to read standard "
     "input)\n",
     false},
};

// Whether `text` matches `pattern` whole: '#' stands for a number other than zero (digits and
// points, one digit at least not 0), a character followed by '?' may be missing, and every other
// character stands for itself. Every phase that --times reports takes some time, so a phase
// reported as 0 ms is one whose lap was lost to another phase.
bool matches(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '#') {
    std::size_t n = 0;
    bool nonzero = false;
    while (n < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[n])) != 0 || text[n] == '.')) {
      nonzero = nonzero || (text[n] >= '1' && text[n] <= '9');
      ++n;
    }
    return nonzero && matches(text.substr(n), pattern.substr(1));
  }
  if (pattern.size() > 1 && pattern[1] == '?') {
    return matches(text, pattern.substr(2)) ||
           (!text.empty() && text[0] == pattern[0] && matches(text.substr(1), pattern.substr(2)));
  }
  return !text.empty() && text[0] == pattern[0] && matches(text.substr(1), pattern.substr(1));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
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
  if (c.out == "*") {
    EXPECT_EQ(run.out.rfind("Usage: " + program + " [OPTION]...", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--help"), std::string::npos);
    EXPECT_NE(run.out.find("Example: "), std::string::npos);
    if (family.converter) {
      EXPECT_NE(run.out.find(family.builtin), std::string::npos);
    }
  } else {
    std::string out = replaced(c.out, "PROG", program);
    if (family.converter) {
      out = replaced(replaced(out, "OTHER", family.other_gray), "GRAY", family.gray);
    }
    EXPECT_EQ(run.out, out);
  }
  std::string err =
      replaced(replaced(c.err, "PROG", program), "BUILTIN", family.converter ? family.builtin : "");
  if (family.converter) err = replaced(err, "TEAM", kTeams.at(program));
  if (!err.empty() && err[0] == '^') {
    EXPECT_TRUE(matches(run.err, std::string_view(err).substr(1))) << run.err;
  } else {
    EXPECT_EQ(run.err, err);
  }
}

TEST(CommandLine, EveryProgramTakesItsOptionsAndOperands) {
  for (const Family& family : kFamilies) {
    for (const std::string& program : family.programs) {
      for (const Case& c : kCases) {
        if (c.converters == family.converter) expect_case(family, program, c);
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
                             replaced(kTry, "PROG", "noisegen"));
    }
  }
  for (const std::string option : {"--size", "--maxval"}) {
    TempDir dir;
    RunOptions options;
    options.args = {option, "1023"};
    const auto run = p3::testing::run("stripegen", dir.path(), options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "stripegen: unrecognized option '" + option + "'\n" +
                           replaced(kTry, "PROG", "stripegen"));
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
                           replaced(kTry, "PROG", "noisegen"));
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
                           replaced(kTry, "PROG", "noisegen"));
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
