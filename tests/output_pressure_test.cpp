// Standard output under pressure, for all ten programs: a reader that lets the pipe fill before it
// drains must still get every byte, in order; a reader that closes early ends the program by
// SIGPIPE, with nothing on its standard error; a device that is full is reported as a write error
// with status 1, both when the output fills a block and when only the last flush fails; and a
// program that writes past the bound the tests set on every file is ended there.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"

namespace {

using p3::testing::RunOptions;
using p3::testing::TempDir;
using Result = p3::testing::Run;

struct Program {
  const char* name;
  std::vector<std::string> args;
};

// Every program writes far more than a pipe holds (64 KiB): the converters a 200 by 150 image, in
// the gray form of --pgm too, the generators their default sizes.
const Program kPrograms[] = {
    {"grayseq", {"image.ppm"}},          {"grayseqalt", {"image.ppm"}},
    {"grayfixed", {"image.ppm"}},        {"grayomp", {"image.ppm"}},
    {"grayomp4", {"image.ppm"}},         {"grayomp8", {"image.ppm"}},
    {"grayomp16", {"image.ppm"}},        {"grayomp32", {"image.ppm"}},
    {"noisegen", {"--seed", "3"}},       {"stripegen", {"--seed", "3"}},
    {"grayseq", {"--pgm", "image.ppm"}}, {"grayomp16", {"--pgm", "image.ppm"}},
};

std::string image(int width, int height) {
  std::string text = "P3\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int k = 0; k < 3 * width * height; ++k) text += std::to_string(k * 37 % 256) + " ";
  return text;
}

// The program's command line for a shell, from the folder that holds its input.
std::string command(const Program& program) {
  std::string line = p3::testing::command_line(program.name);
  for (const std::string& arg : program.args) line += " " + arg;
  return line;
}

Result shell(const TempDir& dir, const std::string& script) {
  RunOptions options;
  options.args = {"-c", script};
  return p3::testing::run("/bin/bash", dir.path(), options);
}

class OutputPressure : public ::testing::Test {
 protected:
  OutputPressure() { dir_.write("image.ppm", image(200, 150)); }
  Result direct(const Program& program) {
    RunOptions options;
    options.args = program.args;
    return p3::testing::run(program.name, dir_.path(), options);
  }
  TempDir dir_;
};

TEST_F(OutputPressure, ASlowReaderGetsEveryByte) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(std::string(program.name) + " " + ::testing::PrintToString(program.args));
    const Result expected = direct(program);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_GT(expected.out.size(), 1u << 16);
    const Result slow = shell(dir_, command(program) + " | (sleep 0.3; cat)");
    EXPECT_EQ(slow.status, 0);
    EXPECT_EQ(slow.err, "");
    EXPECT_TRUE(slow.out == expected.out)
        << slow.out.size() << " bytes, expected " << expected.out.size();
  }
}

// Status 141 is 128 plus SIGPIPE; the shell adds nothing to standard error for it.
TEST_F(OutputPressure, AReaderThatClosesEarlyEndsTheProgramBySigpipe) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(std::string(program.name) + " " + ::testing::PrintToString(program.args));
    const Result expected = direct(program);
    ASSERT_EQ(expected.status, 0) << expected.err;
    const Result early = shell(dir_, command(program) + " | head -c 10; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(early.status, 141);
    EXPECT_EQ(early.err, "");
    EXPECT_EQ(early.out, expected.out.substr(0, 10));
  }
}

TEST_F(OutputPressure, AFullDeviceIsAWriteError) {
  dir_.write("small.ppm", image(20, 20));
  for (const Program& program : kPrograms) {
    std::vector<std::vector<std::string>> invocations = {program.args};
    // A small image fills no block: only the flush at the end meets the full device.
    if (program.args.back() == "image.ppm") {
      invocations.push_back(program.args);
      invocations.back().back() = "small.ppm";
    }
    for (const std::vector<std::string>& args : invocations) {
      SCOPED_TRACE(std::string(program.name) + " " + ::testing::PrintToString(args));
      RunOptions options;
      options.args = args;
      options.stdout_path = "/dev/full";
      const Result full = p3::testing::run(program.name, dir_.path(), options);
      EXPECT_EQ(full.status, 1);
      EXPECT_EQ(full.err, std::string(program.name) + ": write error: No space left on device\n");
    }
  }
}

// Every file that a program run by the tests writes is bounded (RLIMIT_FSIZE), so that one that
// writes without end fails at once instead of filling the disk: 4000 by 4000 pixels of noise, some
// 190 MB, are ended by SIGXFSZ at a bound of 1 MiB and at the tests' own bound.
TEST_F(OutputPressure, AnOutputPastTheBoundEndsTheProgram) {
  for (const std::uint64_t bound : {std::uint64_t{1} << 20, p3::testing::kOutputLimit}) {
    SCOPED_TRACE(std::to_string(bound) + " bytes");
    RunOptions options;
    options.args = {"--size", "4000x4000", "--seed", "3"};
    options.output_limit = bound;
    const Result bounded = p3::testing::run("noisegen", dir_.path(), options);
    EXPECT_EQ(bounded.status, 128 + SIGXFSZ);
    EXPECT_EQ(bounded.out.size(), bound);
    EXPECT_EQ(bounded.err, "");
  }
}

}  // namespace
