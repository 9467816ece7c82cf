/*
 * Finds the first byte at which two texts part and words it for a failure message.
 */
#include "text_difference.h"

#include <algorithm>

namespace p3::testing {

std::string text_difference(std::string_view actual, std::string_view expected) {
  if (actual == expected) return {};
  // With both ends given, the search stops where the shorter text ends; if that text is a prefix
  // of the other, its excerpt is "the end".
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(mismatch.first - actual.begin());
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(actual.begin(), actual.begin() + at, '\n'));
  const auto excerpt = [at](std::string_view text) {
    if (at >= text.size()) return std::string("the end");
    std::string quoted(1, '"');
    quoted.append(text.substr(at, 24));
    quoted += '"';
    return quoted;
  };
  return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line) +
         "): " + excerpt(actual) + " instead of " + excerpt(expected) + " (sizes " +
         std::to_string(actual.size()) + " and " + std::to_string(expected.size()) + ")";
}

}  // namespace p3::testing
