#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "output_buffer.h"

namespace p3::testing {

// Hands `write` an Output over a temporary file, with a buffer of `buffer_size` bytes, and returns
// all that it wrote, flushed.
std::string captured_output(const std::function<void(Output&)>& write,
                            std::size_t buffer_size = 1 << 16);

}  // namespace p3::testing
