// How fast P3 text becomes samples, in bytes of input a second: the reader under each kernel over
// the 2000 by 1000 noise image of seed 7 (`noisegen --size 2000x1000 --seed 7`, 21 MB) in memory,
// through the 256 KiB window into three channel arrays (BM_Reader/KERNEL), and over an image of
// the same shape with 16-bit samples (maximum 65535, 35 MB; BM_WideReader/KERNEL), and the raw
// forms of both (6 and 12 MB; BM_RawReader/KERNEL, BM_RawWideReader/KERNEL); `readfile`
// over the 8-bit image in a file,
// as the converters read it, with the kernel that P3GRAY_KERNEL chooses; and the stdio conversion
// ("%d" per number) that the reader replaces.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_record.h"
#include "kernels/kernel.h"
#include "noise_image.h"
#include "output_buffer.h"
#include "p3_input.h"
#include "readfile.h"
#include "tokenizer.h"

namespace {

constexpr int kWidth = 2000, kHeight = 1000;
constexpr unsigned kSeed = 7;

// The generator's image of that size, of maximum `maxval` and in the raw form or not, written to a
// temporary file and read back.
std::string noise_text(std::int32_t maxval, bool raw) {
  std::FILE* const file = std::tmpfile();
  static char buffer[1 << 16];
  p3::Output out(fileno(file), buffer);
  p3::write_noise_image(out, kSeed, kWidth, kHeight, maxval, raw);
  out.flush();
  std::string t(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  if (std::fread(t.data(), 1, t.size(), file) != t.size()) t.clear();
  std::fclose(file);
  return t;
}

// The image.
const std::string& image_text() {
  static const std::string text = noise_text(255, false);
  return text;
}

// The same image in the raw form (6 MB), and its 16-bit sibling of maximum 65535 (12 MB).
const std::string& raw_image_text() {
  static const std::string text = noise_text(255, true);
  return text;
}
const std::string& raw_wide_image_text() {
  static const std::string text = noise_text(65535, true);
  return text;
}

// The 16-bit image: the same header but for the maximum 65535, a row a line, each sample a value
// of `rand` modulo 65536 from seed 7, parted by a blank.
const std::string& wide_image_text() {
  static const std::string text = [] {
    std::string t = "P3\n" + std::to_string(kWidth) + ' ' + std::to_string(kHeight) + " \n 65535";
    std::srand(kSeed);
    char sample[8];
    for (int row = 0; row < kHeight; ++row) {
      t += '\n';
      for (int k = 0; k < 3 * kWidth; ++k) {
        char* const end = std::to_chars(sample, sample + 7, std::rand() % 65536).ptr;
        *end = ' ';
        t.append(sample, end + 1);
      }
    }
    return t;
  }();
  return text;
}

void read_under(benchmark::State& state, const p3::kernel::Offer& offer, const std::string& text) {
  if (!offer.runs()) {
    state.SkipWithError(offer.lacks);
    return;
  }
  std::vector<char> window((1 << 18) + p3::Tokenizer::kPadding);
  std::vector<std::int32_t> r(std::size_t{kWidth} * kHeight);
  std::vector<std::int32_t> g(r.size());
  std::vector<std::int32_t> b(r.size());
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    p3::Tokenizer input(text, window, *offer.kernel);
    const p3::Header header = p3::read_header(input);
    p3::read_pixels(input, header, r.data(), g.data(), b.data(), header.pixels);
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// BM_Reader/avx512, BM_Reader/avx2, ...: one for each kernel of the build, and the same for the
// 16-bit image, BM_WideReader/avx512 and on, and for the raw forms, BM_RawReader/avx512 and
// BM_RawWideReader/avx512 and on.
const bool kRegistered = [] {
  const struct {
    const char* name;
    const std::string& (*text)();
  } images[] = {
      {"BM_Reader/", image_text},
      {"BM_WideReader/", wide_image_text},
      {"BM_RawReader/", raw_image_text},
      {"BM_RawWideReader/", raw_wide_image_text},
  };
  for (const auto& image : images) {
    for (const p3::kernel::Offer& offer : p3::kernel::offers()) {
      benchmark::RegisterBenchmark((image.name + std::string(offer.kernel->name)).c_str(),
                                   [&offer, text = image.text](benchmark::State& state) {
                                     read_under(state, offer, text());
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

void BM_Readfile(benchmark::State& state) {
  const std::string& text = image_text();
  char path[] = "/tmp/reader_bench_XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    state.SkipWithError("cannot write the image to a temporary file");
    return;
  }
  ::close(fd);
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    p3::readfile(path);
    benchmark::DoNotOptimize(p3::R);
    p3::release_record();
  }
  ::unlink(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(p3::kernel::chosen().name);
}
BENCHMARK(BM_Readfile)->Unit(benchmark::kMillisecond);

void BM_Fscanf(benchmark::State& state) {
  const std::string& text = image_text();
  std::vector<std::int32_t> r(std::size_t{kWidth} * kHeight);
  std::vector<std::int32_t> g(r.size());
  std::vector<std::int32_t> b(r.size());
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): `_` is Google Benchmark's loop protocol
  for (auto _ : state) {
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    char magic[3] = {};
    int w = 0;
    int h = 0;
    int maxval = 0;
    if (std::fscanf(in, "%c%c%d %d %d", &magic[0], &magic[1], &w, &h, &maxval) != 5) break;
    for (int k = 0; k < w * h; ++k) {
      if (std::fscanf(in, "%d %d %d", &r[k], &g[k], &b[k]) != 3) break;
    }
    std::fclose(in);
    benchmark::DoNotOptimize(r.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Fscanf)->Unit(benchmark::kMillisecond);

}  // namespace
