#include "team_io.h"

#include <omp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>

#include "failure.h"
#include "gray_writer.h"
#include "header.h"
#include "image_record.h"
#include "input_file.h"
#include "kernel_choice.h"
#include "p3_input.h"
#include "raw_samples.h"
#include "readfile.h"
#include "team_text_samples.h"
#include "team_times.h"
#include "team_writer.h"

namespace p3 {
namespace {

using Clock = ThreadTimes::Clock;

// The input in memory, laid out as the kernels read it: on a block boundary with blanks before it,
// then the sentinel and readable padding.
class HeldInput {
 public:
  HeldInput() = default;
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;
  ~HeldInput() {
    if (mapped_bytes_ != 0) {
      ::munmap(memory_, mapped_bytes_);
    } else {
      std::free(memory_);
    }
  }

  // The first `size` bytes of the regular file `fd` mapped in place of a copy, in the same
  // layout: the page cache's own pages, which cost neither a copy nor fresh memory. The mapping
  // is private and writable, so that the sentinel, written after the file's last byte in its last
  // page and in the anonymous pages after it, stays this process's own; the page before the text
  // is anonymous too, its last block blank. False, holding nothing, where it cannot be mapped.
  bool map(int fd, std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto pages = [page](std::size_t bytes) { return (bytes + page - 1) / page * page; };
    const std::size_t bytes = page + pages(size) + pages(ByteWindow::kPadding);
    void* const region =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    auto* const start = static_cast<char*>(region) + page;
    if (::mmap(start, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
      ::munmap(region, bytes);
      return false;
    }
    std::memset(start - kernel::kBlock, ' ', kernel::kBlock);
    memory_ = static_cast<char*>(region);
    mapped_bytes_ = bytes;
    text_ = reinterpret_cast<unsigned char*>(start);
    capacity_ = size;
    finish(size);
    return true;
  }

  // Room for `capacity` bytes of input, the first `size` kept; false where it cannot be had. The
  // pages of the new room are not touched here: the thread that reads a part faults its pages.
  bool reserve(std::size_t capacity) {
    // A block more than the layout needs, to put the text on a block boundary.
    const std::size_t bytes = 2 * kernel::kBlock + capacity + ByteWindow::kPadding;
    auto* const memory = static_cast<char*>(allocate_large(bytes));
    if (memory == nullptr) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    char* const start = memory + (kernel::kBlock - address % kernel::kBlock) % kernel::kBlock;
    std::memset(start, ' ', kernel::kBlock);
    if (size_ > 0) std::memcpy(start + kernel::kBlock, text(), size_);
    std::free(memory_);
    memory_ = memory;
    text_ = reinterpret_cast<unsigned char*>(start + kernel::kBlock);
    capacity_ = capacity;
    return true;
  }
  // Ends the text after `size` bytes with the sentinel and the padding.
  void finish(std::size_t size) {
    size_ = size;
    std::memset(text() + size_, ByteWindow::kSentinel, ByteWindow::kPadding - kernel::kBefore);
  }
  unsigned char* text() { return text_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() { return {reinterpret_cast<const char*>(text()), size_}; }

 private:
  char* memory_ = nullptr;
  std::size_t mapped_bytes_ = 0;  // the mapping's length, 0 for memory of the heap
  unsigned char* text_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

[[noreturn]] void cannot_read(const char* path, int error) {
  throw Failure{input_name(path), "cannot read: " + system_reason(error)};
}

[[noreturn]] void no_memory_for(std::uint64_t input_bytes) {
  hold_beside_arrays(input_bytes, 0);
  throw out_of_memory();
}

// The room of each thread for the text of one round of the writer: the text in memory is at most
// this much a thread, however large the image.
constexpr std::size_t kRoomBytes = std::size_t{1} << 20;

// The shortest file that is mapped rather than read: below it, a mapping's own cost is more than
// the copy.
constexpr std::uint64_t kShortestMapping = std::uint64_t{1} << 20;

// How a regular file was taken.
enum class Taken {
  held,           // in memory, read by the team
  not_at_offset,  // no regular file, or not one that can be read at an offset: a pipe
  too_large,      // too large to hold: the serial reader reads it through its window instead
};

// The bytes of a regular file from `start` to its size, each thread of the team reading its own
// part at its offset.
Taken read_in_team(int fd, const char* path, HeldInput& input, ThreadTimes& times) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Taken::not_at_offset;
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  if (start < 0) return Taken::not_at_offset;
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size - start, 0));
  // A file read from its start is mapped; the team's threads then fault its pages, each its own
  // part, as they read it.
  if (start == 0 && size >= kShortestMapping && size <= SIZE_MAX / 2 &&
      input.map(fd, static_cast<std::size_t>(size))) {
    return Taken::held;
  }
  if (!input.reserve(size)) return Taken::too_large;
  // The bytes each part got, and the first error; a part that ends early (a file cut meanwhile)
  // ends the input there.
  std::uint64_t got_to = size;
  int error = 0;
#pragma omp parallel
  {
    const Clock::time_point began = Clock::now();
    const auto threads = static_cast<std::uint64_t>(omp_get_num_threads());
    const auto thread = static_cast<std::uint64_t>(omp_get_thread_num());
    const std::uint64_t from = size / threads * thread + std::min(thread, size % threads);
    const std::uint64_t to = from + size / threads + (thread < size % threads ? 1 : 0);
    std::uint64_t at = from;
    int failed = 0;
    while (at < to) {
      const ssize_t n = ::pread(fd, input.text() + at, to - at, start + static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0 ? errno : 0;
        break;
      }
      at += static_cast<std::uint64_t>(n);
    }
    if (at < to || failed != 0) {
#pragma omp critical(p3_team_read)
      {
        if (failed != 0 && error == 0) error = failed;
        got_to = std::min(got_to, at);
      }
    }
    times.add(began);
  }
  if (error != 0) cannot_read(path, error);
  input.finish(static_cast<std::size_t>(got_to));
  return Taken::held;
}

// The whole input read by the main thread, as a pipe must be.
void read_alone(int fd, const char* path, HeldInput& input) {
  std::size_t size = 0;
  if (!input.reserve(std::size_t{1} << 20)) no_memory_for(std::size_t{1} << 20);
  for (;;) {
    if (size == input.capacity() && !input.reserve(2 * input.capacity())) {
      no_memory_for(2 * input.capacity());
    }
    const ssize_t n = ::read(fd, input.text() + size, input.capacity() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) cannot_read(path, errno);
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
    input.finish(size);  // keeps the size for a later reserve
  }
  input.finish(size);
}

void set_record(const Header& header) {
  std::memcpy(valor, written_magic(header), sizeof valor);
  fil = header.width;
  col = header.height;
  res = header.maxval;
}

void allocate_samples(std::int32_t pixels) {
  resize_pixels(R, 0, pixels);
  resize_pixels(G, 0, pixels);
  resize_pixels(B, 0, pixels);
}

// The plain form's body from `body` on, in stretches; false where the team cannot read it exactly.
bool read_text(const kernel::Kernel& kernel, HeldInput& input, std::size_t body,
               std::int32_t pixels, std::size_t stretch_bytes, ThreadTimes& times) {
  const TeamText text{input.text() + body, input.text() + input.size()};
  const std::size_t length = input.size() - body;
  if (length == 0) return false;
  const auto team = static_cast<std::size_t>(omp_get_max_threads());
  const std::size_t stretch =
      stretch_bytes != 0 ? stretch_bytes : std::max(kShortestStretch, (length + team - 1) / team);
  const std::size_t count = (length + stretch - 1) / stretch;
  std::vector<StretchSurvey> surveys(count);
  std::vector<StretchStart> starts(count);
  const auto bounds = [&](std::size_t k) {
    return std::pair{k * stretch, std::min(length, (k + 1) * stretch)};
  };
#pragma omp parallel
  {
    const Clock::time_point began = Clock::now();
#pragma omp for schedule(static)
    for (std::size_t k = 0; k < count; ++k) {
      const auto [from, to] = bounds(k);
      surveys[k] = survey_stretch(kernel, text, from, to);
    }
    times.add(began);
  }
  if (!settle_stretches(surveys, starts, 3 * static_cast<std::uint64_t>(pixels))) return false;
  allocate_samples(pixels);
  std::int32_t* const out[3] = {R, G, B};
  bool exact = true;
#pragma omp parallel
  {
    const Clock::time_point began = Clock::now();
#pragma omp for schedule(static) reduction(&& : exact)
    for (std::size_t k = 0; k < count; ++k) {
      const auto [from, to] = bounds(k);
      exact = convert_stretch(kernel, text, from, to, starts[k], out) && exact;
    }
    times.add(began);
  }
  return exact;
}

// A raster of binary samples at `raster`, a block of pixels a thread; false where it is cut
// short.
bool read_raw(const kernel::Kernel& kernel, HeldInput& input, std::size_t raster,
              const Header& header, ThreadTimes& times) {
  const auto pixel_bytes =
      static_cast<std::uint64_t>(header.depth) * static_cast<std::uint64_t>(header.sample_bytes);
  if (input.size() - raster < pixel_bytes * static_cast<std::uint64_t>(header.pixels)) return false;
  allocate_samples(header.pixels);
  const unsigned char* const samples = input.text() + raster;
#pragma omp parallel
  {
    const Clock::time_point began = Clock::now();
    const Block block = work_split(header.pixels, omp_get_num_threads(), omp_get_thread_num());
    if (!block.empty()) {
      std::int32_t* const out[3] = {R + block.start, G + block.start, B + block.start};
      widen_raw(kernel, header, samples + pixel_bytes * block.start,
                static_cast<std::size_t>(block.end - block.start), out);
    }
    times.add(began);
  }
  return true;
}

}  // namespace

bool team_readfile(const char* path, std::size_t stretch_bytes, TeamPhase* phase,
                   const kernel::Kernel* kernel) {
  // A kernel that cannot be had is refused before any input is opened, as the serial reader does.
  const kernel::Kernel& reader = kernel != nullptr ? *kernel : kernel::chosen();
  ThreadTimes times;
  HeldInput input;
  {
    struct Closed {
      int fd;
      ~Closed() {
        if (fd != STDIN_FILENO) ::close(fd);
      }
    } const file{open_input(path)};
    const Taken taken = read_in_team(file.fd, path, input, times);
    if (taken == Taken::not_at_offset) read_alone(file.fd, path, input);
    if (taken == Taken::too_large) {
      // A file too large to hold is read by the serial reader through its window, with its
      // messages (an image too large for the memory among them): nothing of it has been read, so
      // standard input stands where it stood.
      readfile(path);
      return false;
    }
  }
  hold_beside_arrays(input.size(), 0);
  struct Unheld {
    ~Unheld() { hold_beside_arrays(0, 0); }
  } const unheld;

  Header header;
  std::uint64_t body = 0;
  bool done = false;
  if (header_of_text(input.view(), header, body) && header.pixels > 0) {
    // The plain colour form, and every form of binary samples (P6, P5, P7); the plain gray form,
    // the bitmaps and any other magic go to the serial reader.
    const bool plain =
        std::strcmp(header.magic, "P3") == 0 && header.raster == Raster::text && header.depth == 3;
    const bool raw = header.raster == Raster::bytes;
    if (plain || raw) {
      set_record(header);
      const auto at = static_cast<std::size_t>(raw ? header.raster_offset : body);
      done = plain ? read_text(reader, input, at, header.pixels, stretch_bytes, times)
                   : read_raw(reader, input, at, header, times);
    }
  }
  if (!done) {
    // Every other form, and whatever the team cannot read exactly: the serial reader over the same
    // bytes, which gives the same record or the same message.
    release_record();
    fil = col = res = 0;
    readfile_text(path, input.view());
  }
  times.report(phase);
  return done;
}

TeamLevels team_graylevels(bool gray_form, TeamPhase* phase) {
  allocate_result();
  const std::int32_t pixels = pixel_count();
  TeamLevels levels;
  levels.gray_form = gray_form;
  const std::int32_t pieces = pixels > 0 ? (pixels - 1) / kPiecePixels + 1 : 0;
  levels.blocks.resize(static_cast<std::size_t>(pieces));
  levels.lengths.resize(static_cast<std::size_t>(pieces));
  ThreadTimes times;
#pragma omp parallel
  {
    const Clock::time_point began = Clock::now();
    // Each thread takes a run of whole pieces (work_split), the runs' lengths differing by one
    // piece at most; it puts the same run's text.
    const Block run = work_split(pieces, omp_get_num_threads(), omp_get_thread_num());
    for (std::int32_t piece = run.start; piece < run.end; ++piece) {
      const Block block{piece * kPiecePixels, std::min(pixels, (piece + 1) * kPiecePixels)};
      for (std::int32_t k = block.start; k < block.end; ++k) {
        result[k] = graylevel(R[k], G[k], B[k]);
      }
      const auto index = static_cast<std::size_t>(piece);
      levels.blocks[index] = block;
      levels.lengths[index] = levels_text_length(gray_form, result + block.start,
                                                 static_cast<std::size_t>(block.end - block.start));
    }
    times.add(began);
  }
  i = pixels > 0 ? pixels : 0;
  times.report(phase);
  return levels;
}

bool team_can_write(const ConverterOptions& options) {
  // The options this writer knows, at their defaults: what remains must be a default too, so that
  // an option added later has the serial writer write until this one learns it.
  ConverterOptions rest = options;
  const ConverterOptions defaults{options.input};
  rest.builtin = defaults.builtin;
  rest.times = defaults.times;
  rest.pgm = defaults.pgm;
  rest.parallel_io = defaults.parallel_io;
  return rest == defaults && std::strcmp(valor, "P3") == 0;
}

namespace {

// Puts the text of piece `k` of `levels` at `at`, and returns its length.
std::size_t put_piece(char* at, const TeamLevels& levels, const BlockTables& tables,
                      std::size_t k) {
  const Block& block = levels.blocks[k];
  const auto length = static_cast<std::size_t>(levels.lengths[k]);
  if (put_levels(at, length, tables, result + block.start, block.end - block.start) != length) {
    throw Failure{"", "internal error: a piece's text is not as long as measured"};
  }
  return length;
}

// The writer's rooms: two sets of one room a thread, each with the bytes it holds and what its
// put threw, and what the main thread's write threw.
class WriterRooms {
 public:
  WriterRooms(std::size_t threads, std::size_t room_bytes)
      : threads_(threads),
        room_bytes_(room_bytes),
        memory_(static_cast<char*>(allocate_large(2 * threads * room_bytes))),
        filled_(2 * threads, 0),
        failures_(2 * threads) {
    if (memory_ == nullptr) throw out_of_memory();
  }
  WriterRooms(const WriterRooms&) = delete;
  WriterRooms& operator=(const WriterRooms&) = delete;
  ~WriterRooms() { std::free(memory_); }

  // Puts the pieces `from` to `to` of `levels` side by side into the room of `thread` in `set`,
  // keeping what it throws; a piece's slack is the next one's room.
  void put(const TeamLevels& levels, const BlockTables& tables, std::size_t set, std::size_t thread,
           std::size_t from, std::size_t to) {
    const std::size_t at = set * threads_ + thread;
    filled_[at] = 0;
    try {
      for (std::size_t k = from; k < to; ++k) {
        filled_[at] += put_piece(room(at) + filled_[at], levels, tables, k);
      }
    } catch (...) {
      failures_[at] = std::current_exception();
    }
  }

  // Writes the rooms of `set` of a team of `team` threads in order; false, writing no more,
  // once a put of it or a write has failed. The main thread's alone.
  bool write(Output& out, std::size_t set, std::size_t team) {
    for (std::size_t t = 0; t < team && write_failure_ == nullptr; ++t) {
      const std::size_t at = set * threads_ + t;
      if (failures_[at] != nullptr) return false;
      try {
        if (filled_[at] != 0) out.send({room(at), filled_[at]});
      } catch (...) {
        write_failure_ = std::current_exception();
      }
    }
    return write_failure_ == nullptr;
  }

  // Throws the first failure of a put, then of the write.
  void rethrow() const {
    for (const std::exception_ptr& failure : failures_) {
      if (failure) std::rethrow_exception(failure);
    }
    if (write_failure_) std::rethrow_exception(write_failure_);
  }

 private:
  char* room(std::size_t at) const { return memory_ + at * room_bytes_; }

  std::size_t threads_;
  std::size_t room_bytes_;
  char* memory_;
  std::vector<std::size_t> filled_;
  std::vector<std::exception_ptr> failures_;
  std::exception_ptr write_failure_;
};

}  // namespace

void team_write(Output& out, const TeamLevels& levels, TeamPhase* phase) {
  writeheader(out, levels.gray_form ? "P2" : valor, fil, col, res);
  const std::size_t pieces = levels.blocks.size();
  if (pieces == 0) return;
  // Rounds: in each, every thread puts a run of pieces side by side into its own room, while the
  // main thread, once its own run is put, writes the rooms of the round before in order. Two sets
  // of rooms serve every round in turn, so that the text in memory is two rounds', not the
  // image's, and the writing of one round goes on beside the putting of the next.
  const std::uint64_t longest = *std::max_element(levels.lengths.begin(), levels.lengths.end());
  const auto most = static_cast<std::size_t>(omp_get_max_threads());
  const std::size_t run = std::max<std::size_t>(1, kRoomBytes / static_cast<std::size_t>(longest));
  const std::size_t room_bytes = run * static_cast<std::size_t>(longest) + kBlockSlack;
  hold_beside_arrays(0, 2 * most * room_bytes);
  struct Unheld {
    ~Unheld() { hold_beside_arrays(0, 0); }
  } const unheld;
  WriterRooms rooms(most, room_bytes);
  const BlockTables tables = block_tables(levels.gray_form, res, pixel_count());
  bool stop[2] = {false, false};  // set by the main thread in a round, read by all after it
  ThreadTimes times;
#pragma omp parallel
  {
    const Clock::time_point began = Clock::now();
    const auto threads = static_cast<std::size_t>(omp_get_num_threads());
    const auto thread = static_cast<std::size_t>(omp_get_thread_num());
    bool written = true;  // the main thread's: every round so far written
    std::size_t set = 0;
    for (std::size_t first = 0; first < pieces; first += threads * run) {
      const std::size_t from = std::min(pieces, first + thread * run);
      rooms.put(levels, tables, set, thread, from, std::min(pieces, from + run));
      if (thread == 0) {
        written = first == 0 || rooms.write(out, set ^ 1, threads);
        stop[set] = !written;
      }
#pragma omp barrier
      if (stop[set]) break;
      set ^= 1;
    }
    if (thread == 0 && written) rooms.write(out, set ^ 1, threads);
    times.add(began);
  }
  rooms.rethrow();
  times.report(phase);
}

}  // namespace p3
