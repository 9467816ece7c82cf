#include "text_samples.h"

namespace p3 {

void read_text_pixels(Tokenizer& input, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                      std::int32_t count) {
  input.triples(red, green, blue, count);
}

}  // namespace p3
