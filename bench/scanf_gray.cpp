// The conversion of grayseq written the plain way, with stdio: fopen, fscanf "%c%c" for the magic
// and "%d %d %d" for the header, malloc for the arrays, fscanf "%d %d %d" per pixel, printf
// "%d %d %d " per gray pixel. It writes the same bytes as grayseq for a well-formed image and is
// the baseline of the end-to-end benchmark (bench/run.sh), which checks that with cmp before
// timing it. It is no product: it stops at the first failure with a short message.
//
// Usage: scanf_gray [FILE]   (default imagen_ascii.ppm, like grayseq)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int fail(const char* path, const char* what) {
  std::fprintf(stderr, "scanf_gray: %s: %s\n", path, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const path = argc > 1 ? argv[1] : "imagen_ascii.ppm";
  std::FILE* const in = std::fopen(path, "r");
  if (in == nullptr) return fail(path, std::strerror(errno));

  char magic[3] = {};
  int width = 0;
  int height = 0;
  int maxval = 0;
  if (std::fscanf(in, "%c%c", &magic[0], &magic[1]) != 2 ||
      std::fscanf(in, "%d %d %d", &width, &height, &maxval) != 3) {
    std::fclose(in);
    return fail(path, "cannot read the header");
  }
  const std::int64_t count = std::int64_t{width} * height;
  const std::size_t pixels = count > 0 ? static_cast<std::size_t>(count) : 0;
  auto* const r = static_cast<int*>(std::malloc(pixels * sizeof(int) + 1));
  auto* const g = static_cast<int*>(std::malloc(pixels * sizeof(int) + 1));
  auto* const b = static_cast<int*>(std::malloc(pixels * sizeof(int) + 1));
  auto* const gray = static_cast<int*>(std::malloc(pixels * sizeof(int) + 1));
  const auto release = [&] {
    std::fclose(in);
    std::free(r);
    std::free(g);
    std::free(b);
    std::free(gray);
  };
  if (r == nullptr || g == nullptr || b == nullptr || gray == nullptr) {
    release();
    return fail(path, "out of memory");
  }
  for (std::size_t k = 0; k < pixels; ++k) {
    if (std::fscanf(in, "%d %d %d", &r[k], &g[k], &b[k]) != 3) {
      release();
      return fail(path, "cannot read a pixel");
    }
  }
  std::fclose(in);

  std::printf("%s\n%d %d\n%d\n", magic, width, height, maxval);
  for (std::size_t k = 0; k < pixels; ++k) {
    gray[k] = static_cast<int>((std::int64_t{r[k]} + g[k] + b[k]) / 3);
    std::printf("%d %d %d ", gray[k], gray[k], gray[k]);
  }
  const bool written = std::fflush(stdout) == 0;
  const int error = errno;
  std::free(r);
  std::free(g);
  std::free(b);
  std::free(gray);
  return written ? 0 : fail("write error", std::strerror(error));
}
