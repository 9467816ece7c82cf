#include "text_samples.h"

#include <algorithm>

namespace p3 {

void read_text_pixels(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                      std::int32_t count) {
  input.triples(red, green, blue, count);
}

void read_text_gray(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                    std::int32_t count) {
  // The tokenizer reads numbers in threes, as the kernels convert them: three gray pixels a
  // triple, taken through a small buffer of triples and laid out one after the other.
  constexpr std::int32_t kTriples = 1024;
  std::int32_t first[kTriples];
  std::int32_t second[kTriples];
  std::int32_t third[kTriples];
  std::int32_t done = 0;
  while (count - done >= 3) {
    const std::int32_t triples = std::min(kTriples, (count - done) / 3);
    input.triples(first, second, third, triples);
    for (std::int32_t k = 0; k < triples; ++k) {
      red[done + 3 * k] = first[k];
      red[done + 3 * k + 1] = second[k];
      red[done + 3 * k + 2] = third[k];
    }
    done += 3 * triples;
  }
  while (done < count) red[done++] = input.number();
  std::copy(red, red + std::max(count, 0), green);
  std::copy(red, red + std::max(count, 0), blue);
}

}  // namespace p3
