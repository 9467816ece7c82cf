#include "gray_text.h"

namespace p3::reference {

std::string gray_text(std::string_view magic, std::int32_t width, std::int32_t height,
                      std::int32_t maxval, const std::vector<std::int32_t>& red,
                      const std::vector<std::int32_t>& green, const std::vector<std::int32_t>& blue,
                      int copies) {
  // Appended piece by piece rather than "\n" + std::string, which GCC 12 flags with a false
  // -Wrestrict.
  std::string gray(magic);
  gray += '\n';
  gray +=
      std::to_string(width) + " " + std::to_string(height) + "\n" + std::to_string(maxval) + "\n";
  for (std::size_t k = 0; k < red.size(); ++k) {
    const std::int64_t sum = std::int64_t{red[k]} + green[k] + blue[k];
    const std::string level = std::to_string(sum / 3) + " ";
    for (int copy = 0; copy < copies; ++copy) gray += level;
  }
  return gray;
}

}  // namespace p3::reference
