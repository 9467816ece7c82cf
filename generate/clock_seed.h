#pragma once

#include <ctime>

namespace p3 {

// The generators' seed: the calendar time in whole seconds, as `time` gives it for a null
// argument, reduced to the generator's unsigned seed type (its low 32 bits). Two runs that read
// the clock within the same second therefore draw the same values and write the same image.
inline unsigned clock_seed() {
  return static_cast<unsigned>(std::time(nullptr));
}

}  // namespace p3
