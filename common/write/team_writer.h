#pragma once

#include <cstddef>
#include <cstdint>

#include "gray_writer.h"

// The gray levels' text made by a team: each thread puts the text of its own block of levels into
// memory of its own, with the writer's own loops and tables (gray_writer.h), so that the blocks
// side by side are the bytes that write_levels writes for the whole image; they are then written
// in order, or at their offsets of a regular file.

namespace p3 {

// The most bytes past a block's text that putting it touches: the writer's loops copy whole table
// entries and words, and ask for room for a whole pixel before they put it.
inline constexpr std::size_t kBlockSlack = 64;

// The bytes of text of the `count` gray levels at `levels`, in the gray form (each level once and
// a blank) where `gray_form` is set and in the colour form (three times) otherwise.
std::uint64_t levels_text_length(bool gray_form, const std::int32_t* levels, std::size_t count);

// The tables of level texts for one image, chosen once, on one thread, for all of its blocks
// (level_table is not to be called from two threads at once).
struct BlockTables {
  bool gray_form;
  LevelTable<kGrayCopies> gray;
  LevelTable<kColourCopies> colour;
};
BlockTables block_tables(bool gray_form, std::int32_t maxval, std::int32_t pixels);

// Puts the text of the `count` gray levels at `levels` at `at`, which has room for their `length`
// bytes (levels_text_length) and kBlockSlack more, and returns how many bytes it put: `length`.
std::size_t put_levels(char* at, std::size_t length, const BlockTables& tables,
                       const std::int32_t* levels, std::int32_t count);

}  // namespace p3
