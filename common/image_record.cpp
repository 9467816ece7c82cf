#include "image_record.h"

#include <cstdlib>
#include <string>

#include "failure.h"

namespace p3 {

char valor[3];
std::int32_t fil;
std::int32_t col;
std::int32_t res;
std::int32_t* R;
std::int32_t* G;
std::int32_t* B;
std::int32_t* result;
std::int32_t i;

std::int32_t pixel_count() {
  return static_cast<std::int32_t>(std::int64_t{fil} * col);
}

void allocate_result() {
  const std::int32_t n = pixel_count();
  if (n <= 0) return;
  result = static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof *result));
  if (result == nullptr) {
    throw Failure{"", "out of memory for the gray levels of " + std::to_string(n) + " pixels"};
  }
}

void release_record() {
  std::free(R);
  std::free(G);
  std::free(B);
  std::free(result);
  R = G = B = result = nullptr;
}

}  // namespace p3
