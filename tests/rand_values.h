#pragma once

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace p3::testing {

// The first `count` values of the standard generator after `srand(seed)`: what a generator seeded
// with `seed` draws, taken here straight from the platform.
inline std::vector<int> rand_values(unsigned seed, std::size_t count) {
  std::srand(seed);
  std::vector<int> values(count);
  for (int& value : values) value = std::rand();
  return values;
}

}  // namespace p3::testing
