// The parallel converters run end to end, against the serial converter as the reference: the same
// content stored under both input names must give the same bytes, whatever the team.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "every_kernel.h"
#include "kernel_choice.h"
#include "kernels/kernel.h"
#include "program_list.h"
#include "program_run.h"
#include "random_image.h"
#include "temp_dir.h"
#include "text_difference.h"

namespace {

using p3::testing::run;
using p3::testing::RunOptions;
using p3::testing::TempDir;

constexpr auto kParallel = p3::programs::names(p3::programs::kTeamPrograms);

// A P3 image of random samples, mostly 0 to 255 with some far beyond either end, so that every
// way of writing a gray level is taken.
std::string random_image(int width, int height, unsigned seed) {
  return p3::testing::random_image(
             {.width = width, .height = height, .seed = seed, .odd_every = 8, .odd_range = 100000})
      .colour;
}

RunOptions with_env(std::vector<std::string> env) {
  RunOptions options;
  options.env = std::move(env);
  return options;
}

// A folder holding `content` under the parallel converters' input name and the serial one's.
struct Images {
  explicit Images(const std::string& content) {
    dir.write("2000x1000.ppm", content);
    dir.write("imagen_ascii.ppm", content);
  }
  TempDir dir;
};

struct Image {
  const char* name;
  std::string content;
};

// 37 times 29 is a multiple of no team size; 3 pixels are fewer than any fixed team. With one
// dimension negative the team splits a negative count; with both, their positive product.
std::vector<Image> images() {
  return {
      {"random 37x29", random_image(37, 29, 20260101)},
      {"random 3x1", random_image(3, 1, 7)},
      {"no pixel", "P3\n0 5\n255\n"},
      {"negative count", "P3\n-2 3\n255\n"},
      {"two negative dimensions", "P3\n-2 -3\n255\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n"},
  };
}

// The team size and thread number that the runtime reports for each thread of the run's parallel
// regions, through the standard display of thread affinity (on standard error with libgomp, on
// standard output with libomp).
std::multiset<std::pair<int, int>> team_of(const std::string& program, const TempDir& dir,
                                           std::vector<std::string> env) {
  env.emplace_back("OMP_DISPLAY_AFFINITY=true");
  env.emplace_back("OMP_AFFINITY_FORMAT=p3team %N %n");
  const auto result = run(program, dir.path(), with_env(env));
  EXPECT_EQ(result.status, 0) << result.err;
  std::multiset<std::pair<int, int>> team;
  for (const std::string* stream : {&result.out, &result.err}) {
    const std::string tag = "p3team ";
    for (std::size_t at = stream->find(tag); at != std::string::npos;
         at = stream->find(tag, at + 1)) {
      int size = 0;
      int thread = 0;
      if (std::sscanf(stream->c_str() + at, "p3team %d %d\n", &size, &thread) == 2) {
        team.emplace(size, thread);
      }
    }
  }
  return team;
}

// A program under an environment, and the size of team that it must run with.
struct TeamCase {
  const char* program;
  std::vector<std::string> env;
  int smallest;  // the team's size, or the range it may take
  int largest;
};

const TeamCase kTeams[] = {
    {"grayomp4", {}, 4, 4},
    {"grayomp8", {}, 8, 8},
    {"grayomp16", {}, 16, 16},
    {"grayomp32", {}, 32, 32},
    {"grayomp", {}, 1, 1 << 20},
    {"grayomp", {"OMP_NUM_THREADS=1"}, 1, 1},
    {"grayomp", {"OMP_NUM_THREADS=3"}, 3, 3},
    {"grayomp", {"OMP_NUM_THREADS=7"}, 7, 7},
    {"grayomp", {"OMP_NUM_THREADS=64"}, 64, 64},
    {"grayomp16", {"OMP_NUM_THREADS=3"}, 16, 16},
    {"grayomp4", {"OMP_NUM_THREADS=64"}, 4, 4},
    {"grayomp32", {"OMP_NUM_THREADS=64"}, 32, 32},
    {"grayomp16", {"OMP_THREAD_LIMIT=2"}, 2, 2},
    {"grayomp16", {"OMP_DYNAMIC=true"}, 1, 16},
};

// Both ways to run a team: the default order, and --parallel-io, in which the team reads and writes
// too, from a file and from a pipe.
const std::vector<std::vector<std::string>> kWays = {{}, {"--parallel-io"}, {"--parallel-io", "-"}};

TEST(Grayomp, WritesTheSerialBytesWhateverTheTeam) {
  for (const Image& image : images()) {
    SCOPED_TRACE(image.name);
    const Images folder(image.content);
    const auto serial = run("grayseq", folder.dir.path());
    ASSERT_EQ(serial.status, 0) << serial.err;
    for (const TeamCase& c : kTeams) {
      for (const std::vector<std::string>& way : kWays) {
        SCOPED_TRACE(::testing::Message() << c.program << " " << ::testing::PrintToString(c.env)
                                          << " " << ::testing::PrintToString(way));
        RunOptions options = with_env(c.env);
        options.args = way;
        if (!way.empty() && way.back() == "-") options.input = image.content;
        const auto parallel = run(c.program, folder.dir.path(), options);
        EXPECT_EQ(parallel.status, 0);
        EXPECT_EQ(parallel.err, "");
        EXPECT_EQ(parallel.out, serial.out);
      }
    }
  }
}

// --parallel-io on images of many pieces of text, narrow levels, wide ones and the table of an
// image's own levels, with --pgm and without, into a regular file and into a pipe: the bytes of
// grayseq, whatever the team's runs of pieces.
TEST(Grayomp, TheTeamWritesManyPiecesIntoAFileAndAPipeAsGrayseq) {
  // The first has pieces enough for several rounds of the writer's rooms in a team of 2 or 7.
  const p3::testing::ImagePair pairs[] = {p3::testing::random_image(1000, 700, 10),
                                          p3::testing::random_image(301, 203, 8),
                                          p3::testing::random_image(250, 200, 9, 65535, 0),
                                          p3::testing::random_image(160, 120, 6, 1023, 0)};
  for (const p3::testing::ImagePair& pair : pairs) {
    const Images folder(pair.colour);
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{}, std::vector<std::string>{"--pgm"}}) {
      RunOptions model;
      model.args = form;
      const auto serial = run("grayseq", folder.dir.path(), model);
      ASSERT_EQ(serial.status, 0) << serial.err;
      for (const char* team : {"OMP_NUM_THREADS=2", "OMP_NUM_THREADS=7", "OMP_NUM_THREADS=16"}) {
        SCOPED_TRACE(::testing::Message() << team << " " << ::testing::PrintToString(form));
        RunOptions into_file = with_env({team});
        into_file.args = form;
        into_file.args.emplace_back("--parallel-io");
        const auto file = run("grayomp", folder.dir.path(), into_file);
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_TRUE(file.out == serial.out) << "into a file";
        RunOptions into_pipe = with_env({team});
        std::string words = p3::testing::command_line("grayomp") + " --parallel-io";
        for (const std::string& option : form) words += " " + option;
        into_pipe.args = {"-c", words + " | cat"};
        const auto pipe = run("/bin/sh", folder.dir.path(), into_pipe);
        EXPECT_EQ(pipe.status, 0) << pipe.err;
        EXPECT_TRUE(pipe.out == serial.out) << "into a pipe";
      }
    }
  }
}

// --pgm writes the gray form of the model, whatever the team and under every kernel that this
// build and processor run; the second image has enough pixels under its maximum of 1023 for the
// table of its own levels.
TEST(Grayomp, WritesTheGrayFormOfTheModelWhateverTheTeamAndKernel) {
  const p3::testing::ImagePair pairs[] = {p3::testing::random_image(37, 29, 5),
                                          p3::testing::random_image(160, 120, 6, 1023, 0)};
  for (const p3::testing::ImagePair& pair : pairs) {
    const Images folder(pair.colour);
    for (const char* kernel : p3::testing::kKernelNames) {
      const char* why = "";
      if (p3::kernel::choose(kernel, &why) == nullptr) continue;
      for (const TeamCase& c : kTeams) {
        for (const std::vector<std::string>& way : kWays) {
          SCOPED_TRACE(::testing::Message()
                       << c.program << " " << ::testing::PrintToString(c.env) << " "
                       << ::testing::PrintToString(way) << ", P3GRAY_KERNEL=" << kernel);
          RunOptions options = with_env(c.env);
          options.env.push_back(std::string("P3GRAY_KERNEL=") + kernel);
          options.args = way;
          options.args.insert(options.args.begin(), "--pgm");
          if (!way.empty() && way.back() == "-") options.input = pair.colour;
          const auto parallel = run(c.program, folder.dir.path(), options);
          EXPECT_EQ(parallel.status, 0);
          EXPECT_EQ(parallel.err, "");
          EXPECT_EQ(p3::testing::text_difference(parallel.out, pair.pgm), "");
        }
      }
    }
  }
}

// The team really has the size that the program fixes or the environment asks for: output alone
// cannot tell a program that forgot its size from one that kept it.
TEST(Grayomp, RunsOneRegionWithTheTeamItFixesOrIsGiven) {
  const Images folder(random_image(37, 29, 99));
  for (const TeamCase& c : kTeams) {
    SCOPED_TRACE(::testing::Message() << c.program << " " << ::testing::PrintToString(c.env));
    const auto team = team_of(c.program, folder.dir, c.env);
    // libgomp runs a team of one thread on the initial thread alone and displays nothing for it.
    const int size = team.empty() ? 1 : team.begin()->first;
    EXPECT_GE(size, c.smallest);
    EXPECT_LE(size, c.largest);
    if (team.empty()) continue;
    // One line per thread, numbered 0 to size - 1, all in one team of that size: one region.
    std::multiset<std::pair<int, int>> expected;
    for (int t = 0; t < size; ++t) expected.emplace(size, t);
    EXPECT_EQ(team, expected);
  }
}

// The variables of the OpenMP runtimes that choose a wait policy or a thread's stack: the cases
// below take them all out first, so that the test's own environment cannot decide them.
const std::vector<std::string> kRuntimeChoices = {
    "OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "OMP_STACKSIZE", "GOMP_STACKSIZE",
    "KMP_BLOCKTIME",   "KMP_STACKSIZE",  "KMP_LIBRARY"};

// An environment, and what the runtime must then report of its settings (OMP_DISPLAY_ENV=verbose)
// under libgomp and under libomp, which the race check's build uses.
struct SettingsCase {
  std::vector<std::string> env;
  std::vector<std::string> libgomp;
  std::vector<std::string> libomp;
};

// Passive waiting shows as no spinning at all (libgomp's spin count, libomp's block time 0); a
// wait policy or a stack size that the user chose is the runtime's own (active waiting spins
// without end in libomp, about 5 minutes in libgomp; GOMP_SPINCOUNT leaves libomp's default of
// 200 ms), and the other default still holds.
const SettingsCase kSettings[] = {
    {{},
     {"GOMP_SPINCOUNT = '0'", "OMP_STACKSIZE = '262144'"},
     {"KMP_BLOCKTIME='0'", "OMP_STACKSIZE='256k'"}},
    {{"OMP_WAIT_POLICY=active"},
     {"OMP_WAIT_POLICY = 'ACTIVE'", "GOMP_SPINCOUNT = '30000000000'", "OMP_STACKSIZE = '262144'"},
     {"OMP_WAIT_POLICY='ACTIVE'", "KMP_BLOCKTIME='2147483647'", "OMP_STACKSIZE='256k'"}},
    {{"GOMP_SPINCOUNT=1000"},
     {"GOMP_SPINCOUNT = '1000'", "OMP_STACKSIZE = '262144'"},
     {"KMP_BLOCKTIME='200'", "OMP_STACKSIZE='256k'"}},
    {{"OMP_STACKSIZE=4M"},
     {"OMP_STACKSIZE = '4194304'", "GOMP_SPINCOUNT = '0'"},
     {"OMP_STACKSIZE='4M'", "KMP_BLOCKTIME='0'"}},
    {{"GOMP_STACKSIZE=1M"},
     {"OMP_STACKSIZE = '1048576'", "GOMP_SPINCOUNT = '0'"},
     {"OMP_STACKSIZE='1M'", "KMP_BLOCKTIME='0'"}},
    // libomp's own variables are a choice for libomp alone.
    {{"KMP_BLOCKTIME=5", "KMP_STACKSIZE=2M"},
     {"GOMP_SPINCOUNT = '0'", "OMP_STACKSIZE = '262144'"},
     {"KMP_BLOCKTIME='5'", "OMP_STACKSIZE='2M'"}},
};

// The defaults reach the runtime before it reads its settings, and give way to the user's.
TEST(Grayomp, WaitsPassivelyOnSmallStacksUnlessTheUserChooses) {
  const Images folder(random_image(5, 3, 11));
  for (const char* program : kParallel) {
    for (const SettingsCase& c : kSettings) {
      SCOPED_TRACE(::testing::Message() << program << " " << ::testing::PrintToString(c.env));
      std::vector<std::string> env = kRuntimeChoices;
      env.insert(env.end(), c.env.begin(), c.env.end());
      env.emplace_back("OMP_DISPLAY_ENV=verbose");
      const auto result = run(program, folder.dir.path(), with_env(env));
      ASSERT_EQ(result.status, 0) << result.err;
      // libomp marks each line of its display with the device, "[host]".
      const std::string shown = result.out + result.err;
      const bool libomp = shown.find("[host] ") != std::string::npos;
      for (const std::string& line : libomp ? c.libomp : c.libgomp) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << " not in:\n" << shown;
      }
    }
  }
}

// Under an address-space limit that the serial converter meets, every team runs: with the usual
// 8 MiB stack a thread, 16 threads reserve 128 MiB. A stack size that the user chose still binds.
TEST(Grayomp, RunsItsTeamUnderAnAddressSpaceLimit) {
  if (p3::testing::kAddressSanitizer)
    GTEST_SKIP() << "no address-space limit fits AddressSanitizer";
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "no address-space limit fits ThreadSanitizer";
#endif
#endif
  const Images folder("P3\n1 1\n255\n1 2 3\n");
  RunOptions options = with_env(kRuntimeChoices);
  options.memory_limit = std::uint64_t{60000} << 10;
  const auto serial = run("grayseq", folder.dir.path(), options);
  ASSERT_EQ(serial.status, 0) << serial.err;
  ASSERT_EQ(serial.out, "P3\n1 1\n255\n2 2 2 ");
  for (const char* program : kParallel) {
    SCOPED_TRACE(program);
    options.env = kRuntimeChoices;
    const auto result = run(program, folder.dir.path(), options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, serial.out);
  }
  options.env.emplace_back("OMP_STACKSIZE=8M");
  const auto chosen = run("grayomp32", folder.dir.path(), options);
  // libgomp exits with status 1, libomp aborts.
  EXPECT_NE(chosen.status, 0) << chosen.err;
  EXPECT_EQ(chosen.out, "");
}

// Every refusal comes from the serial converter's shared code, naming the parallel input file.
TEST(Grayomp, RefusesAsTheSerialConverterDoes) {
  for (const char* program : kParallel) {
    SCOPED_TRACE(program);
    const std::string name = program;
    {
      // Only the serial converter's input is there: the parallel ones must not take it.
      TempDir dir;
      dir.write("imagen_ascii.ppm", random_image(4, 4, 1));
      const auto result = run(name, dir.path());
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, name +
                                ": 2000x1000.ppm: cannot open: No such file or directory (give "
                                "FILE, or - to read standard input)\n");
    }
    {
      const Images folder("P3\n2 2\n255\n1 2 3\n");
      const auto serial = run("grayseq", folder.dir.path());
      ASSERT_EQ(serial.status, 1);
      const std::string serial_prefix = "grayseq: imagen_ascii.ppm: ";
      ASSERT_EQ(serial.err.rfind(serial_prefix, 0), 0u) << serial.err;
      for (const std::vector<std::string>& way : {kWays[0], kWays[1]}) {
        RunOptions options;
        options.args = way;
        const auto result = run(name, folder.dir.path(), options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, name + ": 2000x1000.ppm: " + serial.err.substr(serial_prefix.size()));
      }
    }
  }
}

}  // namespace
