#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/kernel.h"

namespace p3 {

// The plain form's samples read by a team, one stretch of the text a thread, cut at any byte. The
// text is all in memory, laid out as the kernels read it (kernel.h): on a block boundary with
// readable bytes before it, a sentinel after it and readable padding after that. A number belongs
// to the stretch its sign or first digit stands in, and is read to its end, past the stretch's if
// need be; a comment runs from its '#' to the next newline or carriage return, across stretches.
//
// Three passes: `survey_stretch` on each stretch at once (not knowing whether the stretch starts
// inside a comment), `settle_stretches` over their surveys in order (which does know), then
// `convert_stretch` on each stretch at once, which stores its numbers at their places. Anything a
// stretch cannot read surely (a byte that is neither digit, whitespace nor a sign that a digit
// follows, outside comments; a sign without digits; a number of more than ten digits or beyond 31
// bits) makes it unsure, and the caller then hands the whole input to the serial reader, which
// holds the rules and says what is wrong where.

// The text that the stretches cut: from `begin` (the first byte after the header's last number)
// to `end`, the sentinel. The byte before `begin` is readable: the last of the header.
struct TeamText {
  const unsigned char* begin;
  const unsigned char* end;
};

// What a stretch holds, told from its bytes alone.
struct StretchSurvey {
  std::uint64_t numbers = 0;  // the numbers that start in it, when it starts outside a comment
  std::uint64_t head = 0;     // how many of them start before its first line break
  bool has_break = false;     // whether a newline or carriage return stands in it
  // Whether it ends inside a comment, when it starts outside one; starting inside one, it ends
  // inside one too when it has no line break.
  bool ends_in_comment = false;
  bool unsure_head = false;  // something it cannot be sure of before its first line break
  bool unsure_tail = false;  // the same from its first line break on
};

// Where a stretch starts, as the stretches before it settle it.
struct StretchStart {
  bool in_comment = false;
  std::uint64_t first = 0;  // the index of its first number in the whole body
  std::uint64_t count = 0;  // how many numbers start in it
};

// Pass 1 on the stretch of `text` from offset `from` to `to`.
StretchSurvey survey_stretch(const kernel::Kernel& kernel, TeamText text, std::size_t from,
                             std::size_t to);

// Pass 2, serial: each stretch's start from the surveys of those before it. False when a stretch
// cannot be read surely, or when the stretches do not hold exactly `numbers` numbers.
bool settle_stretches(std::span<const StretchSurvey> surveys, std::span<StretchStart> starts,
                      std::uint64_t numbers);

// Pass 3 on the stretch from `from` to `to`, which starts at `start`: its numbers, number k of
// the body into `out[k % 3][k / 3]`. False when it cannot read them surely or finds other than
// `start.count` of them; it then may have stored some.
bool convert_stretch(const kernel::Kernel& kernel, TeamText text, std::size_t from, std::size_t to,
                     const StretchStart& start, std::int32_t* const out[3]);

}  // namespace p3
