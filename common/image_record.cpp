#include "image_record.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Memory for `bytes` of pixel entries. An array of a huge page or more starts on a huge page and
// asks for huge pages to back it: an image of millions of pixels then costs a few dozen page
// faults instead of thousands, a large share of a conversion's time. A huge page is resident whole
// once touched, so the array's last, partly used one is asked for only when the array fills at
// least half of it; a shorter tail takes ordinary pages, at most a few hundred faults. An array
// then holds at most 1 MiB more than its pixels need. Where the system has no such pages, it is
// ordinary memory. On a virtual machine whose host takes back free 2 MiB blocks (free page
// reporting), a run that starts seconds after the last large release gets huge pages that the
// host must fault in again, and is then slower than with ordinary pages; bench/README.md has the
// figures both ways.
void* allocate_pixels(std::size_t bytes) {
  if (bytes < kHugePage) return std::malloc(bytes);
  const std::size_t pages = (bytes + kHugePage - 1) / kHugePage;
  void* const memory = std::aligned_alloc(kHugePage, pages * kHugePage);
#if defined(MADV_HUGEPAGE)
  const std::size_t tail = bytes % kHugePage;
  const std::size_t advised = tail != 0 && 2 * tail < kHugePage ? pages - 1 : pages;
  if (memory != nullptr) ::madvise(memory, advised * kHugePage, MADV_HUGEPAGE);
#endif
  return memory;
}

}  // namespace

void resize_pixels(std::int32_t*& array, std::int32_t kept, std::int32_t pixels) {
  auto* const resized =
      static_cast<std::int32_t*>(allocate_pixels(static_cast<std::size_t>(pixels) * sizeof *array));
  if (resized == nullptr) {
    throw Failure{"", "out of memory for " + std::to_string(pixels) + " pixels"};
  }
  if (kept > 0) std::memcpy(resized, array, static_cast<std::size_t>(kept) * sizeof *array);
  std::free(array);
  array = resized;
}

void allocate_result() {
  const std::int32_t n = pixel_count();
  if (n > 0) resize_pixels(result, 0, n);
}

void release_record() {
  std::free(R);
  std::free(G);
  std::free(B);
  std::free(result);
  R = G = B = result = nullptr;
}

}  // namespace p3
