// A converter given no FILE reads its built-in name, never standard input. Where standard input
// holds something a user may have meant to convert (a pipe, a FIFO, a file with bytes in it), the
// converter says on standard error that it was not read, and converts the built-in input as
// always; where it holds nothing of the kind (a terminal, /dev/null, an empty file, a closed
// descriptor), or where FILE is given, standard error stays empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace {

using Result = p3::testing::Run;
using p3::testing::RunOptions;
using p3::testing::TempDir;

struct Converter {
  const char* program;
  const char* builtin;
};

const Converter kConverters[] = {
    {"grayseq", "imagen_ascii.ppm"},
    {"grayfixed", "imagen_ascii.ppm"},
    {"grayomp", "2000x1000.ppm"},
    {"grayomp4", "2000x1000.ppm"},
};

const char kImage[] = "P3\n2 1\n255\n255 0 0 0 255 255\n";
const char kOther[] = "P3\n1 1\n255\n9 9 9\n";

struct Case {
  const char* name;
  const char* shell;  // how the shell starts the converter, PROGRAM standing for its command
  std::string input;  // the test's own standard input, a regular file
  bool warns;
};

const Case kCases[] = {
    {"a pipe", "printf '%s' \"$OTHER\" | PROGRAM", "", true},
    {"a FIFO", "mkfifo fifo && { printf '%s' \"$OTHER\" > fifo & } && PROGRAM < fifo", "", true},
    {"a file with bytes in it", "PROGRAM", kOther, true},
    {"an empty file", "PROGRAM", "", false},
    {"/dev/null", "PROGRAM < /dev/null", "", false},
    {"a closed standard input", "PROGRAM <&-", "", false},
    {"FILE given, with a pipe", "printf '%s' \"$OTHER\" | PROGRAM image.ppm", "", false},
    {"- given, with a pipe", "printf '%s' \"$IMAGE\" | PROGRAM -", "", false},
};

std::string replaced(std::string text, const std::string& word, const std::string& by) {
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size())) {
    text.replace(at, word.size(), by);
  }
  return text;
}

TEST(UnreadInput, AConverterWithoutFileSaysSoWhereStandardInputHoldsData) {
  for (const Converter& converter : kConverters) {
    TempDir dir;
    dir.write(converter.builtin, kImage);
    dir.write("image.ppm", kImage);
    RunOptions plain;
    plain.args = {"image.ppm"};
    const Result expected = p3::testing::run(converter.program, dir.path(), plain);
    ASSERT_EQ(expected.status, 0) << expected.err;
    const std::string warning = std::string(converter.program) + ": warning: reading " +
                                converter.builtin +
                                " from the working directory; standard input is not read "
                                "without '-'\n";
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(converter.program) + ", " + c.name);
      std::filesystem::remove(dir.path() / "fifo");
      RunOptions options;
      options.args = {"-c", replaced(c.shell, "PROGRAM",
                                     "exec " + p3::testing::command_line(converter.program))};
      options.env = {std::string("OTHER=") + kOther, std::string("IMAGE=") + kImage};
      options.input = c.input;
      options.time_limit = 30;
      const Result run = p3::testing::run("/bin/sh", dir.path(), options);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, c.warns ? warning : "");
      EXPECT_TRUE(run.out == expected.out) << "not the built-in input's gray image";
    }
  }
}

}  // namespace
