// grayfixed takes no heap memory: under valgrind, the bytes a run allocates do not grow with the
// image, and stay at what the C and C++ runtimes take for themselves, whether it writes to standard
// output or to a file of -o.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "program_run.h"
#include "temp_dir.h"

namespace {

using p3::testing::TempDir;

// Whether the programs count coverage (the coverage preset): they then write their counters out at
// exit with heap memory of their own, which grows with the code of the whole suite.
constexpr bool kCoverage =
#if defined(P3GRAY_COVERAGE)
    true;
#else
    false;
#endif

struct HeapUse {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
};

std::uint64_t count(std::string digits) {
  std::erase(digits, ',');
  return std::stoull(digits);
}

// Where the image comes from, and where it goes: standard output, or a file (-o).
enum class Source { builtin, file, standard_input, file_to_file };

// Converts a `width` by 1 image under valgrind and returns the heap summary of the run.
HeapUse heap_use(int width, Source source) {
  TempDir dir;
  std::string image = "P3\n" + std::to_string(width) + " 1\n255\n";
  for (int pixel = 0; pixel < width; ++pixel) image += "10 20 31\n";

  TempDir logs;
  const std::string log = (logs.path() / "valgrind.log").string();
  p3::testing::RunOptions options;
  options.args = {"--log-file=" + log, "--error-exitcode=99",
                  p3::testing::program("grayfixed").string()};
  switch (source) {
    case Source::builtin:
      dir.write("imagen_ascii.ppm", image);
      break;
    case Source::file:
      dir.write("image.ppm", image);
      options.args.emplace_back("image.ppm");
      break;
    case Source::standard_input:
      options.input = image;
      options.args.emplace_back("-");
      break;
    case Source::file_to_file:
      dir.write("image.ppm", image);
      options.args.insert(options.args.end(), {"-o", "gray.ppm", "image.ppm"});
      break;
  }
  const p3::testing::Run run = p3::testing::run(P3_VALGRIND, dir.path(), options);
  EXPECT_EQ(run.status, 0) << p3::testing::read_file(log);
  EXPECT_EQ(run.err, "");
  std::string gray = "P3 \n" + std::to_string(width) + " 1 \n255\n";
  for (int pixel = 0; pixel < width; ++pixel) gray += "20 20 20 ";
  const std::string out =
      source == Source::file_to_file ? p3::testing::read_file(dir.path() / "gray.ppm") : run.out;
  EXPECT_TRUE(out == gray) << "the image was not converted";

  const std::string summary = p3::testing::read_file(log);
  static const std::regex kUsage(
      R"(total heap usage: ([\d,]+) allocs, [\d,]+ frees, ([\d,]+) bytes allocated)");
  std::smatch match;
  if (!std::regex_search(summary, match, kUsage)) {
    ADD_FAILURE() << "no heap summary in valgrind's log:\n" << summary;
    return {};
  }
  return {count(match[1]), count(match[2])};
}

TEST(GrayfixedHeapTest, AllocatesTheSameForOnePixelAsForTheWholeCapacity) {
  if (p3::testing::kAddressSanitizer) {
    GTEST_SKIP() << "valgrind cannot run a program built with AddressSanitizer";
  }
  if (!std::string(P3_CROSS_PROCESSOR).empty()) {
    GTEST_SKIP() << "a cross build for " P3_CROSS_PROCESSOR
                    ": valgrind is the build machine's, for its own processor and C library";
  }
  if (std::string(P3_VALGRIND).empty()) GTEST_SKIP() << "valgrind is not installed";

  const HeapUse one = heap_use(1, Source::builtin);
  for (const Source source :
       {Source::builtin, Source::file, Source::standard_input, Source::file_to_file}) {
    SCOPED_TRACE(static_cast<int>(source));
    const HeapUse full = heap_use(150000, source);
    EXPECT_EQ(full.allocations, one.allocations);
    EXPECT_EQ(full.bytes, one.bytes);
    // One channel of the full image alone would take 600000 bytes.
    if (!kCoverage) {
      EXPECT_LT(full.bytes, 128u * 1024) << "more than the runtimes take for themselves";
    }
  }
}

}  // namespace
