// How fast P3 text becomes samples: the tokenizer over a 2000 by 1000 image in memory, against the
// stdio conversion ("%d" per number) that it replaces.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "p3_input.h"
#include "tokenizer.h"

namespace {

constexpr int kWidth = 2000, kHeight = 1000;

const std::string& image_text() {
  static const std::string text = [] {
    std::mt19937 random(1);
    std::string t = "P3\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int pixel = 0; pixel < kWidth * kHeight; ++pixel) {
      for (int channel = 0; channel < 3; ++channel) t += std::to_string(random() % 256) + ' ';
      if (pixel % 5 == 4) t += '\n';
    }
    return t;
  }();
  return text;
}

void BM_Tokenizer(benchmark::State& state) {
  const std::string& text = image_text();
  std::vector<char> window((1 << 18) + p3::Tokenizer::kPadding);
  std::vector<std::int32_t> r(kWidth * kHeight), g(r.size()), b(r.size());
  for (auto _ : state) {
    p3::Tokenizer input(text, window);
    const p3::Header header = p3::read_header(input);
    p3::read_pixels(input, r.data(), g.data(), b.data(), header.pixels);
    benchmark::DoNotOptimize(r.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);

void BM_Fscanf(benchmark::State& state) {
  const std::string& text = image_text();
  std::vector<std::int32_t> r(kWidth * kHeight), g(r.size()), b(r.size());
  for (auto _ : state) {
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    char magic[3] = {};
    int w = 0, h = 0, maxval = 0;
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
