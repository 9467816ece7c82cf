// The suite's own reading and writing path, driven the way the programs drive it, and its outcome
// put in the form of a Reading.
#include "real_reader.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "failure.h"
#include "gray_writer.h"
#include "image_record.h"
#include "input_file.h"
#include "output_buffer.h"
#include "p3_input.h"
#include "readfile.h"
#include "record_reset.h"
#include "tokenizer.h"

namespace p3::fuzz {
namespace {

// A file in memory, made once and emptied for every use.
int memory_file(const char* name) {
  const int fd = ::memfd_create(name, 0);
  if (fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  return fd;
}

void fill(int fd, std::string_view text) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
      ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    std::perror("writing the memory file");
    std::abort();
  }
}

std::string contents(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != size) {
    std::perror("reading the memory file");
    std::abort();
  }
  return text;
}

}  // namespace

FuzzInput split_input(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{1, 0, {}};
  if (size > 0) input.window = std::size_t{data[0]} + 1;
  if (size > 1) input.step = data[1];
  if (size > 2) input.text = std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2);
  return input;
}

namespace {

// Reads the header and the pixels from `input`, `step` pixels at a time (0: as readfile).
Reading read_image(Tokenizer& input, std::size_t size, std::uint8_t step) {
  Header header;
  Reading reading;
  reading.detailed = true;
  try {
    read_header(input, header);
    reading.width = header.width;
    reading.height = header.height;
    reading.maxval = header.maxval;
    const std::int32_t pixels = header.pixels;
    // As readfile: the rest holds at most its bytes over the least a pixel takes; doubled
    // whenever it is outgrown.
    const std::uint64_t room =
        most_pixels(header, size - std::min<std::uint64_t>(size, input.offset()));
    std::int32_t done = 0;
    while (done < std::max(pixels, 0)) {
      const auto first = static_cast<std::int64_t>(std::max<std::uint64_t>(room, 1));
      const std::int64_t want = step != 0 ? step : done == 0 ? first : done;
      const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(want, pixels - done));
      reading.red.resize(static_cast<std::size_t>(done) + n);
      reading.green.resize(static_cast<std::size_t>(done) + n);
      reading.blue.resize(static_cast<std::size_t>(done) + n);
      read_pixels(input, header, reading.red.data() + done, reading.green.data() + done,
                  reading.blue.data() + done, n, done);
      done += n;
    }
    reading.read_whole = true;
    reading.consumed = input.offset();
  } catch (const ReadError& error) {
    reading.message = describe(error, input.numbers_read(), header);
    reading.line = error.at.line;
    reading.column = error.at.column;
  } catch (const Failure& failure) {
    reading.message = failure.what;
  }
  // Read whole, the magic that the converters write; refused, the input's own.
  reading.magic.assign(reading.read_whole ? written_magic(header) : header.magic, 2);
  reading.numbers_read = input.numbers_read();
  if (!reading.read_whole) reading.red.clear(), reading.green.clear(), reading.blue.clear();
  return reading;
}

// A window of `size` bytes of input: the programs' own, made once, or a small one made anew, so
// that its end is where it is used.
std::span<char> window_of(std::size_t size, std::vector<char>& small) {
  static std::vector<char> program_window(kProgramWindow + Tokenizer::kPadding);
  if (size == kProgramWindow) return program_window;
  small.resize(size + Tokenizer::kPadding);
  return small;
}

}  // namespace

std::vector<const kernel::Kernel*> runnable_kernels() {
  std::vector<const kernel::Kernel*> kernels;
  for (const kernel::Offer& offer : kernel::offers()) {
    if (offer.runs()) kernels.push_back(offer.kernel);
  }
  return kernels;
}

Reading real_reading(std::string_view text, std::size_t window_size, std::uint8_t step,
                     const kernel::Kernel& kernel) {
  std::vector<char> small;
  Tokenizer input(text, window_of(window_size, small), kernel);
  return read_image(input, text.size(), step);
}

Reading piecewise_reading(std::string_view text, std::size_t window_size, std::uint8_t seed,
                          const kernel::Kernel& kernel) {
  // A sequenced-packet socket keeps each write a read of its own.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
    std::perror("socketpair");
    std::abort();
  }
  std::vector<std::size_t> pieces;
  std::uint32_t state = 0x9E3779B9u * (seed + 1u);
  for (std::size_t at = 0; at < text.size(); at += pieces.back()) {
    state = state * 1664525u + 1013904223u;
    pieces.push_back(std::min(text.size() - at, 1 + (state >> 8) % window_size));
  }
  // What the socket holds is sent at once; a thread sends the rest as the reader takes it, and
  // stops when the reader is done (a send to a closed socket fails).
  const auto send_from = [text, &pieces, fd = ends[1]](std::size_t k, std::size_t at, int flags) {
    for (; k < pieces.size(); at += pieces[k++]) {
      if (::send(fd, text.data() + at, pieces[k], flags | MSG_NOSIGNAL) < 0) break;
    }
    return std::pair{k, at};
  };
  const auto [sent, offset] = send_from(0, 0, MSG_DONTWAIT);
  std::thread writer;
  if (sent < pieces.size()) {
    writer = std::thread([&send_from, sent = sent, offset = offset, fd = ends[1]] {
      send_from(sent, offset, 0);
      ::close(fd);
    });
  } else {
    ::close(ends[1]);
  }
  std::vector<char> small;
  Reading reading;
  {
    Tokenizer input(ends[0], window_of(window_size, small), kernel);
    reading = read_image(input, 0, 0);
  }
  ::close(ends[0]);
  if (writer.joinable()) writer.join();
  return reading;
}

Reading program_reading(std::string_view text, const std::function<void(const char*)>& read) {
  static const int fd = memory_file("image.ppm");
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  fill(fd, text);
  Reading reading;
  try {
    if (read) {
      read(path.c_str());
    } else {
      readfile(path.c_str());
    }
    reading.read_whole = true;
    reading.width = fil;
    reading.height = col;
    reading.maxval = res;
    const std::size_t pixels = static_cast<std::size_t>(std::max(pixel_count(), 0));
    reading.red.assign(R, R + pixels);
    reading.green.assign(G, G + pixels);
    reading.blue.assign(B, B + pixels);
  } catch (const NotNetpbm& failure) {
    // The recipe for a file of another format names the file, here FILE.
    reading.message = failure.what;
    if (const std::size_t at = reading.message.rfind(path); at != std::string::npos) {
      reading.message.replace(at, path.size(), "FILE");
    }
  } catch (const Failure& failure) {
    if (failure.file != path) {
      disagree("readfile", "the refusal names \"" + failure.file + "\"", text);
    }
    reading.message = failure.what;
  }
  reading.magic.assign(valor, 2);
  testing::reset_record();
  return reading;
}

namespace {

template <int Copies>
void write_pixels(Output& out, const Reading& image, bool loop) {
  const auto level = [&image](std::ptrdiff_t k) {
    const auto at = static_cast<std::size_t>(k);
    return graylevel(image.red[at], image.green[at], image.blue[at]);
  };
  const auto count = static_cast<std::int32_t>(image.red.size());
  if (loop) {
    writegrays<Copies>(out, count, level, level_table<Copies>(image.maxval, INT32_MAX));
  } else {
    for (std::int32_t k = 0; k < count; ++k) writegray<Copies>(out, level(k));
  }
}

}  // namespace

std::string real_gray(const Reading& image, std::size_t buffer_size, GrayWay way) {
  static const int fd = memory_file("gray.ppm");
  fill(fd, "");
  std::vector<char> buffer(buffer_size);
  Output out(fd, buffer);
  writeheader(out, way.gray_form ? "P2" : image.magic.c_str(), image.width, image.height,
              image.maxval);
  if (way.gray_form) {
    write_pixels<kGrayCopies>(out, image, way.loop);
  } else {
    write_pixels<kColourCopies>(out, image, way.loop);
  }
  out.flush();
  return contents(fd);
}

void disagree(const std::string& configuration, const std::string& difference,
              std::string_view text) {
  std::fprintf(stderr, "the suite and the reference disagree (%s): %s\ninput (%zu bytes): ",
               configuration.c_str(), difference.c_str(), text.size());
  for (const unsigned char c : text.substr(0, 400)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace p3::fuzz
