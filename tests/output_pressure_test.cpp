// Standard output and -o FILE under pressure, for all ten programs: a reader that lets the pipe
// fill before it drains must still get every byte, in order; a reader that closes early ends the
// program by SIGPIPE, with nothing on its standard error; a device that is full is reported as a
// write error with status 1, both when the output fills a block and when only the last flush
// fails; and a program that writes past the bound the tests set on every file is ended there.
// With -o FILE, FILE gets the bytes of standard output, with its permissions kept, and a run that
// fails or that a signal ends leaves FILE as it was and no other file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_list.h"
#include "program_run.h"
#include "random_image.h"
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
std::vector<Program> every_program() {
  std::vector<Program> programs;
  for (const p3::programs::Program& program : p3::programs::kPrograms) {
    if (program.kind == p3::programs::Kind::generator) {
      programs.push_back({program.name, {"--seed", "3"}});
    } else {
      programs.push_back({program.name, {"image.ppm"}});
    }
  }
  programs.push_back({"grayseq", {"--pgm", "image.ppm"}});
  programs.push_back({"grayomp16", {"--pgm", "image.ppm"}});
  // The team's own reading and writing, its runs of text written in order by the main thread.
  programs.push_back({"grayomp", {"--parallel-io", "image.ppm"}});
  programs.push_back({"grayomp8", {"--parallel-io", "--pgm", "image.ppm"}});
  return programs;
}
const std::vector<Program> kPrograms = every_program();

std::string image(int width, int height) {
  return p3::testing::random_image({.width = width, .height = height, .seed = 37, .odd_every = 0})
      .colour;
}

bool converter(const Program& program) {
  return program.args.back() == "image.ppm";
}

// The program's arguments with -o FILE before them.
std::vector<std::string> with_output(const Program& program, const std::string& file) {
  std::vector<std::string> args = {"-o", file};
  args.insert(args.end(), program.args.begin(), program.args.end());
  return args;
}

// The names in a folder, hidden ones included.
std::set<std::string> listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The size of the first file in `dir` whose name begins with `prefix`, once there is one and it
// holds at least `least` bytes; -1 when none has grown so far within a few seconds.
std::intmax_t wait_for_file(const std::filesystem::path& dir, const std::string& prefix,
                            std::uintmax_t least) {
  for (int round = 0; round < 10000; ++round) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.path().filename().string().starts_with(prefix)) continue;
      std::error_code error;
      const std::uintmax_t size = std::filesystem::file_size(entry.path(), error);
      if (!error && size >= least) return static_cast<std::intmax_t>(size);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return -1;
}

mode_t permissions(const std::filesystem::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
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

// Standard error is checked at the end as standard output is: a --times line that cannot be
// written fails the run with status 1 (and no message, which could not be written either), a
// failure whose message cannot be written keeps its status 1, and a run that writes nothing there
// succeeds.
TEST_F(OutputPressure, AFullStandardErrorIsAFailureWithoutAMessage) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(std::string(program.name) + " " + ::testing::PrintToString(program.args));
    const Result expected = direct(program);
    ASSERT_EQ(expected.status, 0) << expected.err;
    const Result silent = shell(dir_, command(program) + " 2>/dev/full");
    EXPECT_EQ(silent.status, 0);
    EXPECT_TRUE(silent.out == expected.out);
    Program failing = program;
    if (converter(program)) {
      Program timed = program;
      timed.args.insert(timed.args.begin(), "--times");
      const Result untold = shell(dir_, command(timed) + " 2>/dev/full");
      EXPECT_EQ(untold.status, 1);
      EXPECT_TRUE(untold.out == expected.out);
      failing.args.back() = "missing.ppm";
    } else {
      failing.args = with_output(program, "no/such/folder/out.ppm");
    }
    const Result failed = shell(dir_, command(failing) + " 2>/dev/full");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
  }
}

// A file system that runs out of room, here the bound on the size of a file: where SIGXFSZ is
// ignored the write fails as on a full device, and the run is a write error that names FILE; where
// it is not, the signal ends the program as it ends one that writes to standard output. Either way
// FILE keeps its old image and nothing else is left in the folder. 1 KiB is less than any of these
// images, the small one included, which only the last flush writes.
TEST_F(OutputPressure, AFullFileSystemLeavesTheOutputFileAsItWas) {
  dir_.write("small.ppm", image(20, 20));
  for (const Program& program : kPrograms) {
    std::vector<std::vector<std::string>> invocations = {with_output(program, "out.ppm")};
    if (converter(program)) invocations.push_back({"-o", "out.ppm", "small.ppm"});
    for (const std::vector<std::string>& args : invocations) {
      for (const bool ignored : {true, false}) {
        SCOPED_TRACE(std::string(program.name) + " " + args.back() +
                     (ignored ? ", SIGXFSZ ignored" : ""));
        dir_.write("out.ppm", "the old image");
        const std::set<std::string> before = listing(dir_.path());
        RunOptions options;
        options.args = args;
        options.output_limit = 1024;
        options.file_size_signal_ignored = ignored;
        const Result full = p3::testing::run(program.name, dir_.path(), options);
        EXPECT_EQ(full.status, ignored ? 1 : 128 + SIGXFSZ);
        EXPECT_EQ(
            full.err,
            ignored ? std::string(program.name) + ": out.ppm: write error: File too large\n" : "");
        EXPECT_EQ(p3::testing::read_file(dir_.path() / "out.ppm"), "the old image");
        EXPECT_EQ(listing(dir_.path()), before);
      }
    }
  }
}

// What out.ppm is before a run with -o out.ppm, and where the image must be after it.
struct Destination {
  const char* what;
  void (*make)(const std::filesystem::path& dir);
  const char* image;  // the file, within the folder, that holds the image after the run
  mode_t mode;        // its permission bits after the run: those it had, or those of `> FILE`
  bool link_stays;    // out.ppm is still a symbolic link after the run
};

// The run's umask, which the test sets: a new file gets 0666 & ~kMask, as `> FILE` gives it.
constexpr mode_t kMask = 027;

void make_file(const std::filesystem::path& file, mode_t mode) {
  std::ofstream(file) << "an older image";
  ::chmod(file.c_str(), mode);
}

const Destination kDestinations[] = {
    {"a new file", [](const std::filesystem::path&) {}, "out.ppm", 0666 & ~kMask, false},
    {"a file of mode 0604",
     [](const std::filesystem::path& dir) { make_file(dir / "out.ppm", 0604); }, "out.ppm", 0604,
     false},
    {"a file of mode 0751 owned by another user, where the test may give it one",
     [](const std::filesystem::path& dir) {
       make_file(dir / "out.ppm", 0751);
       if (::geteuid() == 0) static_cast<void>(::chown((dir / "out.ppm").c_str(), 65534, 65534));
     },
     "out.ppm", 0751, false},
    {"a link to a file in another folder, through a second link",
     [](const std::filesystem::path& dir) {
       std::filesystem::create_directory(dir / "sub");
       make_file(dir / "sub" / "image.ppm", 0640);
       std::filesystem::create_symlink("image.ppm", dir / "sub" / "link.ppm");
       std::filesystem::create_symlink("sub/link.ppm", dir / "out.ppm");
     },
     "sub/image.ppm", 0640, true},
    {"a link to a file that does not exist yet",
     [](const std::filesystem::path& dir) {
       std::filesystem::create_directory(dir / "sub");
       std::filesystem::create_symlink(dir / "sub" / "new.ppm", dir / "out.ppm");
     },
     "sub/new.ppm", 0666 & ~kMask, true},
};

struct FileStatus {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  bool link = false;
  bool operator==(const FileStatus&) const = default;
};

FileStatus file_status(const std::filesystem::path& file, bool follow) {
  struct stat status {};
  if ((follow ? ::stat(file.c_str(), &status) : ::lstat(file.c_str(), &status)) != 0) return {};
  return {static_cast<mode_t>(status.st_mode & 07777), status.st_uid, status.st_gid,
          S_ISLNK(status.st_mode)};
}

// Whether any file under `dir` has a name that begins with a dot, as the new file of -o does.
bool hidden_file_in(const std::filesystem::path& dir) {
  return std::ranges::any_of(std::filesystem::recursive_directory_iterator(dir),
                             [](const std::filesystem::directory_entry& entry) {
                               return entry.path().filename().string().starts_with(".");
                             });
}

// -o FILE writes the bytes of standard output into the file that FILE names, whatever FILE is:
// new, a file with an older image, whose mode (and owner and group, where the test may give them)
// it keeps, or a symbolic link, which stays and leads to the image.
TEST_F(OutputPressure, TheOutputFileGetsTheBytesOfStandardOutput) {
  const mode_t mask = ::umask(kMask);
  for (const Program& program : kPrograms) {
    const Result expected = direct(program);
    ASSERT_EQ(expected.status, 0) << expected.err;
    for (const Destination& destination : kDestinations) {
      SCOPED_TRACE(std::string(program.name) + ", " + destination.what);
      TempDir dir;
      dir.write("image.ppm", image(200, 150));
      destination.make(dir.path());
      const FileStatus before = file_status(dir.path() / destination.image, false);
      RunOptions options;
      options.args = with_output(program, "out.ppm");
      const Result written = p3::testing::run(program.name, dir.path(), options);
      EXPECT_EQ(written.status, 0);
      EXPECT_EQ(written.out, "");
      EXPECT_EQ(written.err, "");
      EXPECT_TRUE(p3::testing::read_file(dir.path() / destination.image) == expected.out)
          << "not the bytes of standard output";
      const FileStatus after = file_status(dir.path() / destination.image, false);
      EXPECT_EQ(after.mode, destination.mode);
      if (before.mode != 0) {
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
      }
      EXPECT_EQ(file_status(dir.path() / "out.ppm", false).link, destination.link_stays);
      EXPECT_FALSE(hidden_file_in(dir.path()));
    }
  }
  ::umask(mask);
}

// A FILE that is not a regular file cannot be replaced by a rename: it is written straight, as
// `> FILE` writes it, and no file is made beside it.
TEST_F(OutputPressure, AnOutputThatIsNoRegularFileIsWrittenStraight) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Result expected = direct(program);
    ASSERT_EQ(expected.status, 0) << expected.err;
    RunOptions options;
    options.args = with_output(program, "/dev/null");
    const Result nulled = p3::testing::run(program.name, dir_.path(), options);
    EXPECT_EQ(nulled.status, 0);
    EXPECT_EQ(nulled.err, "");
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".null.")) << entry.path();
    }
    ASSERT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    // The reader is ended where the program fails, which may leave it waiting for a writer.
    std::string line =
        "cat fifo > got & reader=$!; " + p3::testing::command_line(program.name) + " -o fifo";
    for (const std::string& arg : program.args) line += " " + arg;
    const Result piped = shell(
        dir_, line + "; status=$?; [ $status = 0 ] || kill $reader; wait $reader; exit $status");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(p3::testing::read_file(dir_.path() / "got") == expected.out);
    EXPECT_FALSE(hidden_file_in(dir_.path()));
    std::filesystem::remove(dir_.path() / "fifo");
  }
}

// A signal that ends the program in the middle of a large image: each converter while it reads a
// 300 by 200 image (which grayfixed holds too) from a pipe that stops halfway through the first
// row, noisegen while it
// writes an image of 65535 by 32768 pixels, well before the bound on its size. The new file is
// there when the signal comes, and is removed; FILE keeps its old image and its permissions, and
// the program ends by the signal, as it would without -o.
TEST_F(OutputPressure, AnEndingSignalLeavesTheOutputFileAsItWas) {
  std::vector<Program> programs;
  for (const Program& program : kPrograms) {
    if (converter(program)) programs.push_back({program.name, {"-"}});
  }
  programs.push_back({"noisegen", {"--size", "65535x32768", "--seed", "3"}});
  for (const Program& program : programs) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(program.name) + ", signal " + std::to_string(signal));
      dir_.write("out.ppm", "the old image");
      std::filesystem::permissions(dir_.path() / "out.ppm", std::filesystem::perms(0640));
      const std::set<std::string> before = listing(dir_.path());
      RunOptions options;
      options.args = with_output(program, "out.ppm");
      p3::testing::Started started(program.name, dir_.path(), options);
      if (program.args[0] == "-") {
        std::string part = "P3\n300 200\n255\n";
        for (int k = 0; k < 450; ++k) part += std::to_string(k % 256) + " ";
        EXPECT_TRUE(started.feed(part));
      }
      // The converters create the new file before they read; noisegen fills it block by block.
      const std::uintmax_t least = program.args[0] == "-" ? 0 : 1;
      ASSERT_GE(wait_for_file(dir_.path(), ".out.ppm." + std::string(program.name) + "-", least), 0)
          << "no new file beside out.ppm";
      started.signal(signal);
      const Result ended = started.wait();
      EXPECT_EQ(ended.status, 128 + signal) << ended.err;
      EXPECT_EQ(ended.err, "");
      EXPECT_EQ(p3::testing::read_file(dir_.path() / "out.ppm"), "the old image");
      EXPECT_EQ(permissions(dir_.path() / "out.ppm"), 0640u);
      EXPECT_EQ(listing(dir_.path()), before);
    }
  }
}

// A folder in which no new file can be made, even by root: one that the test makes read-only,
// where the test runs as another user than root, and otherwise /sys, where sysfs refuses to
// create files. Empty when neither can be had.
std::string unwritable_folder(const TempDir& dir) {
  if (::geteuid() != 0) {
    const std::filesystem::path folder = dir.path() / "read-only";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    return folder.string();
  }
  const int fd = ::open("/sys/p3gray-probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink("/sys/p3gray-probe");
    return "";
  }
  return errno == EACCES ? "/sys" : "";
}

// A FILE in a folder that cannot be written is refused before the program reads its input: the
// run ends with status 1 while its standard input is still open and empty. A generator writes
// nothing either.
TEST_F(OutputPressure, AFolderThatCannotBeWrittenIsRefusedAtOnce) {
  const std::string folder = unwritable_folder(dir_);
  if (folder.empty()) {
    GTEST_SKIP() << "this test runs as root, and /sys, whose sysfs refuses to create files even "
                    "for root, lets this one create files there";
  }
  const std::string file = folder + "/out.ppm";
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    RunOptions options;
    options.args = {"-o", file, converter(program) ? "-" : "--seed=3"};
    p3::testing::Started started(program.name, dir_.path(), options);
    const Result refused = started.wait();
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, std::string(program.name) + ": " + file +
                               ": cannot create a file in its folder: Permission denied\n");
    EXPECT_FALSE(std::filesystem::exists(file));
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
