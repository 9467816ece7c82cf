#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace p3::reference {

// The gray image that the converters write for an image read whole, formatted here from its
// samples: `magic`, the header, then each pixel's mean level followed by a blank, `copies` times
// (3 in the colour form, 1 in the gray form of --pgm).
std::string gray_text(std::string_view magic, std::int32_t width, std::int32_t height,
                      std::int32_t maxval, const std::vector<std::int32_t>& red,
                      const std::vector<std::int32_t>& green, const std::vector<std::int32_t>& blue,
                      int copies);

}  // namespace p3::reference
