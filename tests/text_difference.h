#pragma once

#include <string>
#include <string_view>

namespace p3::testing {

// Empty when the two texts are equal; otherwise where they first differ (byte offset and line) and
// a few bytes of each from there, short enough to read in a failure message about a large image.
std::string text_difference(std::string_view actual, std::string_view expected);

}  // namespace p3::testing
