#include "image_record.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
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

std::size_t huge_page_size(std::string_view text) {
  constexpr std::size_t kUsual = std::size_t{2} << 20;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::size_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  const bool whole = error == std::errc{} && end == text.data() + text.size();
  // Anything but a power of two from 4 KiB to 1 GiB is no huge page that an allocation can align
  // to.
  if (!whole || size < 4096 || size > (std::size_t{1} << 30) || (size & (size - 1)) != 0) {
    return kUsual;
  }
  return size;
}

namespace {

// The system's huge page, read once: 2 MiB on x86-64, 512 MiB on an aarch64 kernel of 64 KiB
// pages. Read without the heap, which a converter of fixed capacity never takes.
std::size_t system_huge_page() {
  static const std::size_t size = [] {
    char text[32];
    ssize_t got = -1;
    const int fd =
        ::open("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      got = ::read(fd, text, sizeof text);
      ::close(fd);
    }
    return huge_page_size(got > 0 ? std::string_view(text, static_cast<std::size_t>(got))
                                  : std::string_view());
  }();
  return size;
}

}  // namespace

// Memory for `bytes` of pixel entries, or of another large array. An array of a huge page or more
// starts on a huge page and asks for huge pages to back it: an image of millions of pixels then
// costs a few dozen page faults instead of thousands, a large share of a conversion's time. A huge
// page is resident whole once touched, so the array's last, partly used one is asked for only when
// the array fills at least half of it; a shorter tail takes ordinary pages (at most 256 faults with
// 2 MiB huge pages over 4 KiB ones). An array then holds at most half a huge page more than its
// pixels need. Where the system has no such pages, it is ordinary memory. On a virtual machine
// whose host takes back free 2 MiB blocks (free page reporting), a run that starts seconds after
// the last large release gets huge pages that the host must fault in again, and is then slower than
// with ordinary pages; bench/README.md has the figures both ways.
void* allocate_large(std::size_t bytes) {
  const std::size_t huge_page = system_huge_page();
  if (bytes < huge_page) return std::malloc(bytes);
  const std::size_t pages = (bytes + huge_page - 1) / huge_page;
  void* const memory = std::aligned_alloc(huge_page, pages * huge_page);
#if defined(MADV_HUGEPAGE)
  const std::size_t tail = bytes % huge_page;
  const std::size_t advised = tail != 0 && 2 * tail < huge_page ? pages - 1 : pages;
  if (memory != nullptr) ::madvise(memory, advised * huge_page, MADV_HUGEPAGE);
#endif
  return memory;
}

namespace {

// What a conversion holds beside the arrays, in bytes (hold_beside_arrays).
std::uint64_t held_input = 0;
std::uint64_t held_text = 0;

std::string bytes_and_unit(std::uint64_t bytes) {
  constexpr double kMebibyte = 1 << 20;
  const bool large = bytes >= std::uint64_t{1} << 30;
  char size[32];
  std::snprintf(size, sizeof size, "%.1f %s",
                static_cast<double>(bytes) / kMebibyte / (large ? 1024 : 1), large ? "GiB" : "MiB");
  return std::to_string(bytes) + " bytes (" + size + ")";
}

}  // namespace

// The refusal of an image whose memory cannot be had. It names the whole image and what all of
// its conversion takes, whichever array and growth step failed: the arrays grow as the input turns
// out to hold more pixels, so the step that failed says little of what the image needs.
Failure out_of_memory() {
  // Four arrays of one entry a pixel: the three samples and the gray level.
  constexpr std::uint64_t kBytesPerPixel = 4 * sizeof(std::int32_t);
  const auto pixels = static_cast<std::uint64_t>(pixel_count() > 0 ? pixel_count() : 0);
  const std::uint64_t arrays = pixels * kBytesPerPixel;
  std::string what =
      "out of memory: the image has " + std::to_string(pixels) + " pixels, whose conversion needs ";
  if (held_input == 0 && held_text == 0) return Failure{"", what + bytes_and_unit(arrays)};
  return Failure{"", what + bytes_and_unit(arrays + held_input + held_text) +
                         " at its peak: the input held in memory (" + std::to_string(held_input) +
                         " bytes), the gray image's text (" + std::to_string(held_text) +
                         " bytes) and 16 bytes a pixel"};
}

void hold_beside_arrays(std::uint64_t input_bytes, std::uint64_t text_bytes) {
  held_input = input_bytes;
  held_text = text_bytes;
}

void resize_pixels(std::int32_t*& array, std::int32_t kept, std::int32_t pixels) {
  auto* const resized =
      static_cast<std::int32_t*>(allocate_large(static_cast<std::size_t>(pixels) * sizeof *array));
  if (resized == nullptr) throw out_of_memory();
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
