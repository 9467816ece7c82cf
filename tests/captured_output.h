#pragma once

#include <functional>
#include <string>

#include "output_buffer.h"

namespace p3::testing {

// Hands `write` an Output over a temporary file and returns all that it wrote, flushed.
std::string captured_output(const std::function<void(Output&)>& write);

}  // namespace p3::testing
