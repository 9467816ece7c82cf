// Hostile inputs end to end, for every converter: an input that announces far more than it holds,
// that never ends a number or a comment, that is noise, or that stops half-way through a pipe, is
// refused with status 1, one line on standard error and nothing on standard output, without
// memory for what it announces (an address-space limit, where AddressSanitizer does not rule one
// out); and an image followed by a large surplus is converted without the surplus being read.
// Each large file is made once, by the one test that reads it, in a folder shared by the binary.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "program_list.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using Result = p3::testing::Run;
using p3::testing::RunOptions;
using p3::testing::TempDir;

constexpr auto kConverters = p3::programs::names(p3::programs::kConverters);

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;

class HostileInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new TempDir; }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static const std::filesystem::path& dir() { return dir_->path(); }

  // Writes `head` into the file `name` and extends it with zero bytes to `size` bytes, which the
  // file system keeps as a hole, taking no disk space.
  static std::filesystem::path sparse_file(const std::string& name, const std::string& head,
                                           std::uint64_t size) {
    std::filesystem::path file = dir_->write(name, head);
    std::filesystem::resize_file(file, size);
    return file;
  }

  // Runs a converter, limited to far less memory than the announced images would take when
  // `limited`. A refusal comes before any thread team starts; an image that is converted starts
  // one, whose threads' stacks and allocation arenas take more address space than such a limit.
  static Result convert(const std::string& program, RunOptions options, bool limited) {
    options.memory_limit = memory_limit(limited);
    return p3::testing::run(program, dir(), options);
  }

  static std::uint64_t memory_limit(bool limited) {
    return limited && !p3::testing::kAddressSanitizer ? 256 * kMegabyte : 0;
  }

  // The shell's words that run `program`. A shell that runs them under the limit passes it on to
  // them; under an emulator, which takes no limit from the shell, they hold the limit themselves.
  static std::string command(const std::string& program, bool limited = true) {
    return p3::testing::command_line(program, memory_limit(limited));
  }

  // Runs `command` with /bin/sh in the shared folder.
  static Result shell(const std::string& command, bool limited = true) {
    RunOptions options;
    options.args = {"-c", command};
    return convert("/bin/sh", options, limited);
  }

  static Result convert_file(const std::string& program, const std::string& file,
                             bool limited = true) {
    RunOptions options;
    options.args = {file};
    return convert(program, options, limited);
  }

  static void expect_refusal(const Result& run, const std::string& err) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, err);
  }

  // The surplus test for one image, which must convert to the example's gray image.
  static void expect_surplus_unread(const std::string& image);

  static TempDir* dir_;
};

TempDir* HostileInput::dir_ = nullptr;

// What `program` says when it refuses the input `source` for `what`.
std::string refusal(const std::string& program, const std::string& source,
                    const std::string& what) {
  return program + ": " + source + ": " + what;
}

// 2147483647 pixels over 25 bytes, in the plain form and in the raw one with one and two bytes a
// sample: the converters that size their arrays from the input reach the end of its data with no
// memory for the pixels announced; grayfixed refuses the header. Through a file, whose size bounds
// the first arrays, and through a pipe, whose size is not known.
TEST_F(HostileInput, AHeaderOfTwoBillionPixels) {
  struct Case {
    const char* file;
    const char* content;
    const char* what;
  };
  const Case cases[] = {
      {"huge.ppm", "P3 2147483647 1 255 1 2 3",
       "line 1, column 26: expected the red sample of pixel 2 of 2147483647, found the end of the "
       "file\n"},
      {"huge_raw.ppm", "P6 2147483647 1 255\n\1\2\3\4",
       "byte offset 24: expected 6442450941 samples of one byte each, found the end of the file "
       "after 4\n"},
      {"huge_raw16.ppm", "P6 1 2147483647 65535 \1\2\3",
       "byte offset 25: expected 6442450941 samples of two bytes each, found the end of the file "
       "after 1 and one byte\n"},
  };
  for (const Case& c : cases) {
    dir_->write(c.file, c.content);
    for (const std::string program : kConverters) {
      SCOPED_TRACE(program + " " + c.file);
      const std::string what =
          program == "grayfixed"
              ? std::string(c.file == std::string("huge_raw16.ppm") ? "1 by 2147483647"
                                                                    : "2147483647 by 1") +
                    " is 2147483647 pixels, more than the capacity of 150000\n"
              : c.what;
      expect_refusal(convert_file(program, c.file), refusal(program, c.file, what));
      expect_refusal(shell(std::string("cat ") + c.file + " | " + command(program) + " -"),
                     refusal(program, "standard input", what));
    }
  }
}

TEST_F(HostileInput, AHundredMegabytesOfDigits) {
  {
    std::ofstream file(dir() / "digits.ppm", std::ios::binary);
    file << "P3 ";
    const std::string block(kMegabyte, '7');
    for (int k = 0; k < 100; ++k) file << block;
  }
  for (const std::string program : kConverters) {
    SCOPED_TRACE(program);
    expect_refusal(convert_file(program, "digits.ppm"),
                   program +
                       ": digits.ppm: line 1, column 4: the width (first header number) does not "
                       "fit a signed 32-bit integer\n");
  }
}

// Noise is refused somewhere near its start; where depends on the bytes, but every converter
// says the same.
TEST_F(HostileInput, TenMegabytesOfRandomBytes) {
  {
    std::mt19937_64 random(20261218);
    std::string noise(10 * kMegabyte, '\0');
    // Each draw's bytes lowest first, so that the file is the same on every processor.
    for (std::size_t k = 0; k + 8 <= noise.size(); k += 8) {
      const std::uint64_t bytes = random();
      for (std::size_t b = 0; b < 8; ++b) noise[k + b] = static_cast<char>(bytes >> 8 * b);
    }
    dir_->write("noise.ppm", noise);
  }
  std::string first;
  for (const std::string program : kConverters) {
    SCOPED_TRACE(program);
    const Result run = convert_file(program, "noise.ppm");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string prefix = program + ": noise.ppm: line ";
    ASSERT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    const std::string what = run.err.substr(program.size());
    if (first.empty()) first = what;
    EXPECT_EQ(what, first);
  }
}

// A comment holds any byte, zero bytes too, and runs to the end of the file.
TEST_F(HostileInput, AHundredMegabyteCommentThatNeverEnds) {
  sparse_file("comment.ppm", "P3 #", 100 * kMegabyte + 4);
  for (const std::string program : kConverters) {
    SCOPED_TRACE(program);
    expect_refusal(convert_file(program, "comment.ppm"),
                   program + ": comment.ppm: line 1, column " +
                       std::to_string(100 * kMegabyte + 5) +
                       ": expected the width (first header number), found the end of the file\n");
  }
}

// The writer sends the first part of an image, pauses and sends some more, then closes the FIFO
// half-way through the pixels.
TEST_F(HostileInput, AFifoWhoseWriterStopsHalfWay) {
  const std::filesystem::path fifo = dir() / "half.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* first;
    const char* more;
    const char* what;
  };
  const Case cases[] = {
      {"P3 2 2 255 1 2 ", "3 4 5",
       "line 1, column 21: expected the blue sample of pixel 2 of 4, found the end of the file"},
      // printf's escapes: a newline, then the bytes 1 to 5.
      {R"(P6 2 2 255\n\1\2)", R"(\3\4\5)",
       "byte offset 16: expected 12 samples of one byte each, found the end of the file after 5"},
  };
  for (const Case& c : cases) {
    for (const std::string program : kConverters) {
      SCOPED_TRACE(program + " " + c.first);
      expect_refusal(shell(std::string("{ printf '") + c.first + "'; sleep 0.1; printf '" + c.more +
                           "'; } > half.fifo & exec " + command(program) + " half.fifo"),
                     program + ": half.fifo: " + c.what + "\n");
    }
  }
}

// 200 MB after the last pixel are never read: the converter's standard input is the file, opened
// by the shell, whose offset afterwards (from /proc, by the next command in the same group) shows
// how far the converter read: no further than one window of 256 KiB.
TEST_F(HostileInput, AnImageFollowedBySurplusIsConvertedWithoutReadingIt) {
  for (const std::string& image : {std::string("P3\n2 1\n255\n255 0 0 0 255 255\n"),
                                   std::string("P6\n2 1\n255\n\xff\x00\x00\x00\xff\xff", 17)}) {
    expect_surplus_unread(image);
  }
}

void HostileInput::expect_surplus_unread(const std::string& image) {
  sparse_file("surplus.ppm", image, 200 * kMegabyte);
  for (const std::string program : kConverters) {
    SCOPED_TRACE(program + " " + image.substr(0, 2));
    const std::string gray = program == "grayfixed" ? "P3 \n2 1 \n255\n85 85 85 170 170 170 "
                                                    : "P3\n2 1\n255\n85 85 85 170 170 170 ";
    const Result by_name = convert_file(program, "surplus.ppm", false);
    EXPECT_EQ(by_name.status, 0);
    EXPECT_EQ(by_name.out, gray);
    EXPECT_EQ(by_name.err, "");

    const Result by_input =
        shell("{ " + command(program, false) +
                  " - && sed -n 's/^pos:[[:space:]]*//p' /proc/self/fdinfo/0 >&2; } "
                  "< surplus.ppm",
              false);
    EXPECT_EQ(by_input.status, 0);
    EXPECT_EQ(by_input.out, gray);
    const std::uint64_t read = std::stoull(by_input.err);
    EXPECT_LE(read, (std::uint64_t{1} << 18) + image.size()) << "bytes read";
  }
}

}  // namespace
