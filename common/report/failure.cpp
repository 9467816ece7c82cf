/*
 * Copies strerror's text into an owned string, as later calls may overwrite it.
 */
#include "failure.h"

#include <cstring>

namespace p3 {

std::string system_reason(int error) {
  return std::strerror(error);
}

}  // namespace p3
