// memory_floor FILE: the least memory work that converting the image in FILE, plain (P3) or raw
// (P6), takes in this suite's way of holding it, with no parsing, no arithmetic and no output, so
// that bench/run.sh can time the converters against it: the file read from the page cache through
// a 64 KiB buffer, the four pixel arrays (16 bytes a pixel) taken from the system as the
// converters take them, huge pages included, every entry stored once, and the three channel arrays
// (12 bytes a pixel) read back. The two forms differ only in the file's size: a raw image's is
// some 3.5 times smaller. Prints nothing; exits 1 with a message when the file cannot be read, is
// of neither form or has no pixel.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "image_record.h"

namespace {

int fail(const char* path, const char* what) {
  std::fprintf(stderr, "memory_floor: %s: %s\n", path, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: memory_floor FILE\n", stderr);
    return 2;
  }
  const char* const path = argv[1];
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(path, "cannot open");

  // The whole file, a block at a time; the pixel count from the header in the first block.
  static char block[64 << 10];
  std::int64_t pixels = -1;
  std::uint64_t bytes = 0;
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) return fail(path, "read error");
    if (got == 0) break;
    if (pixels < 0) {
      // Both forms' headers begin with the magic and the two dimensions, parted by whitespace.
      if (got < 2 || block[0] != 'P' || (block[1] != '3' && block[1] != '6')) {
        return fail(path, "neither a plain (P3) nor a raw (P6) colour image");
      }
      block[got < static_cast<ssize_t>(sizeof block) ? got : got - 1] = '\0';
      long width = 0;
      long height = 0;
      pixels = std::sscanf(block + 2, "%ld %ld", &width, &height) == 2 ? width * height : 0;
    }
    bytes += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  if (pixels <= 0 || pixels > INT32_MAX) return fail(path, "no pixel count in its header");
  const auto count = static_cast<std::int32_t>(pixels);

  // Each array as the converters' record takes it, every entry stored once: the channels as a
  // reader fills them, the gray levels from the three channels read back.
  p3::resize_pixels(p3::R, 0, count);
  p3::resize_pixels(p3::G, 0, count);
  p3::resize_pixels(p3::B, 0, count);
  p3::resize_pixels(p3::result, 0, count);
  const auto seed = static_cast<std::int32_t>(bytes);
  for (std::int32_t k = 0; k < count; ++k) {
    p3::R[k] = seed;
    p3::G[k] = seed + 1;
    p3::B[k] = seed + 2;
  }
  std::int32_t* const gray = p3::result;
  const std::int32_t* const red = p3::R;
  const std::int32_t* const green = p3::G;
  const std::int32_t* const blue = p3::B;
  for (std::int32_t k = 0; k < count; ++k) gray[k] = red[k] ^ green[k] ^ blue[k];
  // One entry decides the status, so that the stores are not dropped as unused.
  const int status = gray[count / 2] == ((seed ^ (seed + 1)) ^ (seed + 2)) ? 0 : 3;
  p3::release_record();
  return status;
}
