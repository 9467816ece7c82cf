#pragma once

#include <cstddef>
#include <vector>

#include "tokenizer.h"

namespace p3::testing {

// A window for a Tokenizer of `input_bytes` bytes of input, filled with blanks and digits in turn
// (" 7 7 7..."), as a window that an earlier input filled may be: its text, which starts on an
// even offset, then opens on a blank before numbers, and the tokenizer must take none of it for
// input, nor any byte of it for the sentinel that ends its scans.
inline std::vector<char> dirty_window(std::size_t input_bytes) {
  std::vector<char> window(input_bytes + Tokenizer::kPadding);
  for (std::size_t k = 0; k < window.size(); ++k) window[k] = k % 2 == 0 ? ' ' : '7';
  return window;
}

}  // namespace p3::testing
