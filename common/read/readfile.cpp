#include "readfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "failure.h"
#include "image_record.h"
#include "input_file.h"
#include "p3_input.h"
#include "tokenizer.h"

namespace p3 {
namespace {

// Input of unknown size (a pipe) gets arrays of this many pixels first.
constexpr std::int32_t kFirstChunk = 1 << 16;

void read_record(Tokenizer& input, const Header& header) {
  std::memcpy(valor, written_magic(header), sizeof valor);
  fil = header.width;
  col = header.height;
  res = header.maxval;
  const std::int32_t pixels = header.pixels;
  if (pixels <= 0) return;

  // The arrays start no larger than the input can fill, and grow as it turns out to hold more: a
  // header that announces more pixels than the file holds then fails at the end of its data,
  // without reserving memory for pixels that never come.
  // A file of known size holds at most the pixels its remaining bytes can (most_pixels: a binary
  // pixel's samples, or for each plain sample a digit and a blank or sign that parts it from the
  // number before). The arrays are doubled whenever they fill before the image is complete.
  std::uint64_t room = kFirstChunk;
  if (const auto size = input.size()) {
    room = most_pixels(header, *size - std::min(*size, input.offset()));
  }
  std::int32_t capacity = static_cast<std::int32_t>(
      std::clamp<std::uint64_t>(room, 1, static_cast<std::uint64_t>(pixels)));
  std::int32_t done = 0;
  for (;;) {
    resize_pixels(R, done, capacity);
    resize_pixels(G, done, capacity);
    resize_pixels(B, done, capacity);
    read_pixels(input, header, R + done, G + done, B + done, capacity - done, done);
    done = capacity;
    if (done == pixels) break;
    capacity = pixels - done > done ? 2 * done : pixels;
  }
}

}  // namespace

void readfile(const char* path) {
  read_input(path, read_record);
}

void readfile_text(const char* path, std::string_view text) {
  read_input_text(path, text, read_record);
}

}  // namespace p3
