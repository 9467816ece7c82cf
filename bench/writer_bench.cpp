// How fast gray levels become P3 text, in bytes of output a second: the writer over a 2000 by 1000
// image into /dev/null, from its table (levels 0 to 255), on its path for levels outside 0 to 65535
// and a mix of both, on the gray levels of noise of maxima 255 to 65535, against
// printf("%d %d %d ") per pixel, which it replaces.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "gray_writer.h"
#include "output_buffer.h"

namespace {

constexpr int kPixels = 2000 * 1000;

std::vector<std::int32_t> gray_levels(int wide_every) {
  std::mt19937 random(1);
  std::vector<std::int32_t> levels(kPixels);
  for (int k = 0; k < kPixels; ++k) {
    levels[k] = static_cast<std::int32_t>(random() % 256);
    if (wide_every != 0 && k % wide_every == 0) levels[k] = -levels[k] - 1000;
  }
  return levels;
}

// The bytes of the gray image of `levels`: the header, then each level's digits and a blank, three
// times. Counted apart from the writer, so that a writer that drops bytes shows no better rate.
std::int64_t output_bytes(const std::vector<std::int32_t>& levels) {
  std::int64_t bytes = sizeof "P3\n2000 1000\n255\n" - 1;
  for (const std::int32_t level : levels) {
    char digits[16];
    bytes += 3 * (std::to_chars(digits, digits + sizeof digits, level).ptr - digits + 1);
  }
  return bytes;
}

// Argument: every how many pixels a level falls outside 0 to 255 (0 for never, 1 for always).
void BM_WriteGray(benchmark::State& state) {
  const std::vector<std::int32_t> levels = gray_levels(static_cast<int>(state.range(0)));
  const int fd = ::open("/dev/null", O_WRONLY);
  static char buffer[1 << 17];
  p3::Output out(fd, buffer);
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    p3::writeheader(out, "P3", 2000, 1000, 255);
    for (const std::int32_t level : levels) p3::writegray(out, level);
    out.flush();
  }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * output_bytes(levels));
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_WriteGray)->Arg(0)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

// The gray levels of noise whose samples run from 0 to `maxval` - 1: the mean of three of them.
std::vector<std::int32_t> noise_levels(std::int32_t maxval) {
  std::mt19937 random(1);
  std::vector<std::int32_t> levels(kPixels);
  for (std::int32_t& level : levels) {
    const auto sample = [&random, maxval] { return static_cast<std::int32_t>(random() % maxval); };
    level = p3::graylevel(sample(), sample(), sample());
  }
  return levels;
}

// Argument: the noise's maximum, 255 for levels from the table alone, 1023 and 4095 for three- and
// four-digit levels, 65535 for mostly five-digit ones.
void BM_WriteNoiseGray(benchmark::State& state) {
  const std::vector<std::int32_t> levels = noise_levels(static_cast<std::int32_t>(state.range(0)));
  const int fd = ::open("/dev/null", O_WRONLY);
  static char buffer[1 << 17];
  p3::Output out(fd, buffer);
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    p3::writeheader(out, "P3", 2000, 1000, static_cast<std::int32_t>(state.range(0)));
    for (const std::int32_t level : levels) p3::writegray(out, level);
    out.flush();
  }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * output_bytes(levels));
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_WriteNoiseGray)
    ->Arg(255)
    ->Arg(1023)
    ->Arg(4095)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

// The bytes of the gray form of `levels`, one copy of each, under the header.
std::int64_t gray_form_bytes(const std::vector<std::int32_t>& levels) {
  std::int64_t bytes = sizeof "P2\n2000 1000\n255\n" - 1;
  for (const std::int32_t level : levels) {
    char digits[16];
    bytes += std::to_chars(digits, digits + sizeof digits, level).ptr - digits + 1;
  }
  return bytes;
}

// The converters' loop (write_levels) on the gray levels of noise of the maximum given by the
// second argument, in the colour form (first argument 3) or the gray form (1): the table of the
// image's own levels for maxima from 256 to 9999, the narrow table and the wide way otherwise.
// The table is built in the first round; the build alone is BM_BuildLevelTexts.
void BM_WriteLevels(benchmark::State& state) {
  const bool gray_form = state.range(0) == p3::kGrayCopies;
  const auto maxval = static_cast<std::int32_t>(state.range(1));
  const std::vector<std::int32_t> levels = noise_levels(maxval);
  const int fd = ::open("/dev/null", O_WRONLY);
  static char buffer[1 << 17];
  p3::Output out(fd, buffer);
  const std::int32_t* const gray = levels.data();
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    p3::writeheader(out, gray_form ? "P2" : "P3", 2000, 1000, maxval);
    p3::write_levels(out, gray_form, maxval, kPixels, [=](std::ptrdiff_t k) { return gray[k]; });
    out.flush();
  }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() *
                          (gray_form ? gray_form_bytes(levels) : output_bytes(levels)));
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_WriteLevels)
    ->ArgsProduct({{p3::kColourCopies, p3::kGrayCopies}, {255, 1023, 4095, 65535}})
    ->Unit(benchmark::kMillisecond);

// Building the table of an image's own level texts up to the maximum given by the argument, in
// the colour form and in the gray form, into a table already faulted in; the converters' first
// build also faults in the pages of its static table, 4 KiB a page (at most 40 pages).
template <int Copies>
void BM_BuildLevelTexts(benchmark::State& state) {
  const auto limit = static_cast<std::uint32_t>(state.range(0));
  static p3::detail::LevelEntry<Copies> table[p3::kTableLimit + 1];
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    p3::detail::fill_level_table(table, 0, limit);
    benchmark::DoNotOptimize(table);
  }
  state.SetItemsProcessed(state.iterations() * (limit + 1));
}
BENCHMARK(BM_BuildLevelTexts<p3::kColourCopies>)
    ->Arg(1023)
    ->Arg(4095)
    ->Arg(9999)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildLevelTexts<p3::kGrayCopies>)
    ->Arg(1023)
    ->Arg(4095)
    ->Arg(9999)
    ->Unit(benchmark::kMicrosecond);

void BM_Printf(benchmark::State& state) {
  const std::vector<std::int32_t> levels = gray_levels(0);
  std::FILE* out = std::fopen("/dev/null", "w");
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    std::fprintf(out, "%s\n%d %d\n%d\n", "P3", 2000, 1000, 255);
    for (const std::int32_t level : levels) std::fprintf(out, "%d %d %d ", level, level, level);
    std::fflush(out);
  }
  std::fclose(out);
  state.SetBytesProcessed(state.iterations() * output_bytes(levels));
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Printf)->Unit(benchmark::kMillisecond);

}  // namespace
