// The output file of -o where its name or what it names is out of the ordinary: a name so long
// that the hidden new file's name beside it must be cut short; a Unix socket, which cannot be
// opened and is refused at once; and a chain of symbolic links as long as the system follows,
// and one link longer, where -o does what `> FILE` does.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "program_run.h"
#include "random_image.h"
#include "temp_dir.h"

namespace {

using p3::testing::RunOptions;
using p3::testing::TempDir;
using Result = p3::testing::Run;

// The converters of each of the three entry files; the longest name makes the shortest room for
// FILE's name in the new file's.
const char* const kPrograms[] = {"grayseq", "grayfixed", "grayomp32"};

Result run(const std::string& program, const std::filesystem::path& dir,
           const std::vector<std::string>& args) {
  RunOptions options;
  options.args = args;
  return p3::testing::run(program, dir, options);
}

// The names in a folder, hidden ones included.
std::set<std::string> listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class OutputFile : public ::testing::Test {
 protected:
  OutputFile() {
    dir_.write("image.ppm", p3::testing::random_image(30, 20, 11).colour);
    for (const char* program : kPrograms) {
      const Result plain = run(program, dir_.path(), {"image.ppm"});
      EXPECT_EQ(plain.status, 0) << plain.err;
      expected_.push_back(plain.out);
    }
  }
  TempDir dir_;
  std::vector<std::string> expected_;  // each program's output to standard output
};

// Up to 255 bytes (NAME_MAX), FILE's name and the new file's, ".FILE.PROGRAM-XXXXXX", cannot both
// be whole: from 240 bytes on (for grayseq; sooner for a longer program name) the new file's name
// keeps only the first part of FILE's, and the image still takes FILE's place. One byte more is
// too long a name for the system, as for `> FILE`.
TEST_F(OutputFile, ANameOfUpTo255BytesTakesTheImage) {
  for (const std::size_t length : {200, 230, 239, 240, 245, 251, 255}) {
    const std::string name = std::string(length - 4, 'n') + ".ppm";
    for (std::size_t p = 0; p < std::size(kPrograms); ++p) {
      SCOPED_TRACE(std::string(kPrograms[p]) + ", a name of " + std::to_string(length) + " bytes");
      const Result converted = run(kPrograms[p], dir_.path(), {"-o", name, "image.ppm"});
      EXPECT_EQ(converted.status, 0);
      EXPECT_EQ(converted.err, "");
      EXPECT_TRUE(p3::testing::read_file(dir_.path() / name) == expected_[p]);
      EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"image.ppm", name}));
      std::filesystem::remove(dir_.path() / name);
    }
  }
  const std::string too_long = std::string(252, 'n') + ".ppm";
  const Result shell = run("/bin/sh", dir_.path(), {"-c", "> " + too_long});
  EXPECT_NE(shell.status, 0);
  const Result refused = run("grayseq", dir_.path(), {"-o", too_long, "image.ppm"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "grayseq: " + too_long + ": cannot create: File name too long\n");
  EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"image.ppm"}));
}

// A Unix socket can be named but not opened (ENXIO): refused at once, before the input is read,
// and the socket left as it is, with no file beside it.
TEST_F(OutputFile, AUnixSocketIsRefusedAtOnce) {
  const std::filesystem::path socket_path = dir_.path() / "out.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.string().size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const auto start = std::chrono::steady_clock::now();
    RunOptions options;
    options.args = {"-o", "out.sock", "-"};
    options.input = p3::testing::read_file(dir_.path() / "image.ppm");
    options.time_limit = 10;  // a retry without end is stopped here, and fails the test
    const Result refused = p3::testing::run(program, dir_.path(), options);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              std::string(program) + ": out.sock: cannot open: No such device or address\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    struct stat status {};
    EXPECT_EQ(::lstat(socket_path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"image.ppm", "out.sock"}));
  }
  ::close(listener);
}

// Makes link0 -> link1 -> ... -> link`links - 1` -> out.ppm in `dir`, out.ppm holding "the old
// image" where `there`.
void make_chain(const TempDir& dir, int links, bool there) {
  for (int k = 0; k < links; ++k) {
    const std::string next = k + 1 == links ? "out.ppm" : "link" + std::to_string(k + 1);
    std::filesystem::create_symlink(next, dir.path() / ("link" + std::to_string(k)));
  }
  if (there) dir.write("out.ppm", "the old image");
}

// What a run of `program` with -o link0 must leave: where `image` is given, out.ppm holds it, the
// links stay and nothing else appears beside them; otherwise the refusal, with the folder as it
// was (`before`, out.ppm untouched where it was there).
void expect_chain_result(const TempDir& dir, const char* program, const Result& converted,
                         const std::string* image, const std::set<std::string>& before) {
  if (image != nullptr) {
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.err, "");
    EXPECT_TRUE(p3::testing::read_file(dir.path() / "out.ppm") == *image);
    std::set<std::string> after = before;
    after.insert("out.ppm");
    EXPECT_EQ(listing(dir.path()), after);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link0"));
    return;
  }
  EXPECT_EQ(converted.status, 1);
  EXPECT_EQ(converted.err,
            std::string(program) + ": link0: cannot create: Too many levels of symbolic links\n");
  EXPECT_EQ(listing(dir.path()), before);
  if (before.contains("out.ppm")) {
    EXPECT_EQ(p3::testing::read_file(dir.path() / "out.ppm"), "the old image");
  }
}

// link0 -> link1 -> ... -> linkN-1 -> out.ppm, there or not. The system follows 40 links in a
// name, and `> link0` writes out.ppm through them; so does -o link0, the links left as they were.
// With 41, both are refused (ELOOP) and nothing is written.
TEST_F(OutputFile, AChainOfLinksIsFollowedAsFarAsTheSystemFollowsIt) {
  for (const int links : {1, 40, 41}) {
    for (const bool there : {true, false}) {
      for (std::size_t p = 0; p < std::size(kPrograms); ++p) {
        SCOPED_TRACE(std::string(kPrograms[p]) + ", " + std::to_string(links) + " links to " +
                     (there ? "a file" : "no file"));
        TempDir dir;
        dir.write("image.ppm", p3::testing::read_file(dir_.path() / "image.ppm"));
        make_chain(dir, links, there);
        const std::set<std::string> before = listing(dir.path());
        const bool followed = links <= 40;
        const Result shell = run("/bin/sh", dir.path(), {"-c", ": > link0"});
        EXPECT_EQ(shell.status == 0, followed) << shell.err;
        // The chain again as it was, for the converter.
        std::filesystem::remove(dir.path() / "out.ppm");
        if (there) dir.write("out.ppm", "the old image");
        const Result converted = run(kPrograms[p], dir.path(), {"-o", "link0", "image.ppm"});
        expect_chain_result(dir, kPrograms[p], converted, followed ? &expected_[p] : nullptr,
                            before);
      }
    }
  }
}

}  // namespace
