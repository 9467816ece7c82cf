#include "team_text_samples.h"

#include <algorithm>
#include <limits>

#include "tokenizer.h"

namespace p3 {
namespace {

bool is_digit(unsigned char c) {
  return static_cast<unsigned>(c) - '0' < 10;
}
bool is_sign(unsigned char c) {
  return c == '+' || c == '-';
}
// What ends a comment.
bool is_break(unsigned char c) {
  return c == '\n' || c == '\r';
}

// The first line break from `p` on, or `stop`.
const unsigned char* next_break(const unsigned char* p, const unsigned char* stop) {
  while (p != stop && !is_break(*p)) ++p;
  return p;
}

// Whether the number that goes on at `at` started before it: a digit there after a digit or a
// sign.
bool goes_on_at(const unsigned char* at) {
  return is_digit(*at) && (is_digit(at[-1]) || is_sign(at[-1]));
}

struct Walk {
  bool in_comment;  // where the walk ended: inside a comment
  bool unsure;      // stopped at something it cannot be sure of
};

// Counts the numbers a walk finds.
struct Counter {
  std::uint64_t numbers = 0;
  bool take(const kernel::Found& /*found*/, const std::uint16_t* /*ends*/, std::size_t n) {
    numbers += n;
    return true;
  }
  bool one(std::int32_t /*value*/) {
    ++numbers;
    return true;
  }
};

// Stores the numbers a walk finds from index `next` on, number k into `out[k % 3][k / 3]`, up to
// `limit`.
struct Converter {
  const kernel::Kernel& kernel;
  std::int32_t* const* out;
  std::uint64_t next;
  std::uint64_t limit;

  bool take(const kernel::Found& found, const std::uint16_t* ends, std::size_t n) {
    if (limit - next < n) return false;
    // The kernel starts at its channel 0, which is the channel of number `next`.
    const std::uint64_t phase = next % 3;
    const std::uint64_t at = next / 3;
    std::int32_t* const here[3] = {out[phase] + at, out[(phase + 1) % 3] + at + (phase + 1) / 3,
                                   out[(phase + 2) % 3] + at + (phase + 2) / 3};
    const std::size_t converted = kernel.convert_numbers(found.base, ends, n, found.signs, here);
    next += converted;
    return converted == n;
  }
  bool one(std::int32_t value) {
    if (next == limit) return false;
    out[next % 3][next / 3] = value;
    ++next;
    return true;
  }
};

// A number that the kernel left, at `p` (its sign or first digit), digit by digit into `sink`: at
// most ten digits and 31 bits, as the kernel's own limits; anything longer is the serial reader's.
// Returns the byte after it, or null where the stretch cannot be sure of it.
template <class Sink>
const unsigned char* careful_number(const unsigned char* p, Sink& sink) {
  const unsigned char c = *p;
  const unsigned char* q = is_sign(c) ? p + 1 : p;
  if (!is_digit(*q)) return nullptr;
  std::uint64_t value = 0;
  for (int digits = 0; is_digit(*q); ++q) {
    if (++digits > 10) return nullptr;
    value = value * 10 + (*q - '0');
  }
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return nullptr;
  const auto magnitude = static_cast<std::int32_t>(value);
  return sink.one(c == '-' ? -magnitude : magnitude) ? q : nullptr;
}

// What a run of the kernel from `p` (whitespace, or a sign before a digit) gave.
struct Run {
  const unsigned char* next;  // where to go on: after the last number taken, or `p` for none
  bool numbers_end;           // the stretch holds no more numbers, only whitespace to its end
  bool unsure;
};

// The numbers that the kernel finds from `p` on and that start before `stop`, the one that `stop`
// cuts among them, into `sink`.
template <class Sink>
Run kernel_run(const kernel::Kernel& kernel, TeamText text, const unsigned char* p,
               const unsigned char* stop, Sink& sink, std::uint16_t* ends) {
  const kernel::Found found = kernel.find(p, text.end, ends);
  const auto stop_offset = static_cast<std::size_t>(stop - found.base);
  auto taken = static_cast<std::size_t>(
      std::lower_bound(ends, ends + found.count, stop_offset,
                       [](std::uint16_t end, std::size_t offset) { return end < offset; }) -
      ends);
  if (taken < found.count && goes_on_at(stop)) ++taken;
  if (taken == 0) return {p, found.count > 0, false};
  if (!sink.take(found, ends, taken)) return {p, false, true};
  return {found.base + ends[taken - 1] + 1, false, false};
}

// Where a walk from `p` starts reading numbers: after the comment that it starts inside, or after
// the rest of a number of the stretch before; null when the comment runs past `stop`.
const unsigned char* first_place(TeamText text, const unsigned char* p, const unsigned char* stop,
                                 bool in_comment) {
  if (in_comment) {
    p = next_break(p, stop);
    return p == stop ? nullptr : p;
  }
  if (p != text.begin && goes_on_at(p)) {
    while (is_digit(*p)) ++p;
  }
  return p;
}

// The first byte from `p` on that is not whitespace, or `stop`.
const unsigned char* past_blanks(const unsigned char* p, const unsigned char* stop) {
  while (p < stop && Tokenizer::is_space(*p)) ++p;
  return p;
}

// Reads the numbers that start from `p` up to `stop` into `sink`, from inside a comment where
// `in_comment` is set: the kernel finds and converts runs of numbers parted by whitespace, and the
// rest is read here a byte at a time.
template <class Sink>
Walk walk(const kernel::Kernel& kernel, TeamText text, const unsigned char* p,
          const unsigned char* stop, bool in_comment, Sink& sink) {
  p = first_place(text, p, stop, in_comment);
  if (p == nullptr) return {true, false};
  bool comment_to_end = false;  // a comment runs past the stretch's end
  std::uint16_t ends[kernel::kEndsRoom];
  while (p < stop) {
    const unsigned char c = *p;
    if (c == '#') {
      p = next_break(p, stop);
      comment_to_end = p == stop;
      continue;
    }
    const bool space = Tokenizer::is_space(c);
    if (space || (is_sign(c) && is_digit(p[1]))) {
      const Run run = kernel_run(kernel, text, p, stop, sink, ends);
      // After `numbers_end`, only whitespace stands before the next number, which starts at the
      // end or after it.
      if (run.unsure || run.numbers_end) return {false, run.unsure};
      if (run.next != p || space) {
        p = run.next != p ? run.next : past_blanks(p, stop);
        continue;
      }
    }
    p = is_digit(c) || is_sign(c) ? careful_number(p, sink) : nullptr;
    if (p == nullptr) return {false, true};
  }
  return {comment_to_end, false};
}

}  // namespace

StretchSurvey survey_stretch(const kernel::Kernel& kernel, TeamText text, std::size_t from,
                             std::size_t to) {
  const unsigned char* const start = text.begin + from;
  const unsigned char* const stop = text.begin + to;
  // Before the first line break the stretch may be inside a comment or not; from it on, it reads
  // the same either way.
  const unsigned char* const first_break = next_break(start, stop);
  StretchSurvey survey;
  survey.has_break = first_break != stop;
  Counter head;
  const Walk before = walk(kernel, text, start, first_break, false, head);
  survey.head = head.numbers;
  survey.numbers = head.numbers;
  survey.unsure_head = before.unsure;
  survey.ends_in_comment = before.in_comment;
  if (!survey.has_break) return survey;
  Counter tail;
  const Walk after = walk(kernel, text, first_break, stop, false, tail);
  survey.numbers += tail.numbers;
  survey.unsure_tail = after.unsure;
  survey.ends_in_comment = after.in_comment;
  return survey;
}

bool settle_stretches(std::span<const StretchSurvey> surveys, std::span<StretchStart> starts,
                      std::uint64_t numbers) {
  bool in_comment = false;  // the body starts right after the header's last digit
  std::uint64_t first = 0;
  for (std::size_t k = 0; k < surveys.size(); ++k) {
    const StretchSurvey& survey = surveys[k];
    StretchStart& start = starts[k];
    start.in_comment = in_comment;
    start.first = first;
    if (in_comment) {
      if (survey.unsure_tail) return false;
      start.count = survey.numbers - survey.head;
      in_comment = !survey.has_break || survey.ends_in_comment;
    } else {
      if (survey.unsure_head || survey.unsure_tail) return false;
      start.count = survey.numbers;
      in_comment = survey.ends_in_comment;
    }
    first += start.count;
  }
  return first == numbers;
}

bool convert_stretch(const kernel::Kernel& kernel, TeamText text, std::size_t from, std::size_t to,
                     const StretchStart& start, std::int32_t* const out[3]) {
  Converter converter{kernel, out, start.first, start.first + start.count};
  const Walk done =
      walk(kernel, text, text.begin + from, text.begin + to, start.in_comment, converter);
  return !done.unsure && converter.next == converter.limit;
}

}  // namespace p3
