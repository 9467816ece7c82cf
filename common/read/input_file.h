#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "failure.h"
#include "p3_input.h"
#include "tokenizer.h"

namespace p3 {

// The operand that names standard input instead of a file.
inline constexpr const char* kStandardInput = "-";

// The failure to open an input file, told apart from other failures so that a program can add
// to its message.
struct CannotOpen : Failure {};

// An input of another format than netpbm's (signature.h): `what` says which, and the recipe that
// converts it, up to the pipe into the program, which the program adds.
struct NotNetpbm : Failure {};

// Opens the file `path` for reading and returns its descriptor; "-" is standard input, which is
// already open. Throws CannotOpen, which names the file and gives the system's reason, when it
// cannot be opened.
int open_input(const char* path);

// How an input is named in messages: "standard input" for "-", and otherwise its path as
// quoted_name shows it: as given when plain, '' when empty, and in the shell's escaped form when
// it holds a control character or bytes that are not text.
std::string input_name(const char* path);

// Opens the input `path` ("-" for standard input), reads its header and hands both to `read` for
// the pixels, through a tokenizer over a static window, and closes the file again. Whatever is
// thrown becomes a Failure that names the input: a ReadError says what was expected where,
// numbering pixels against the header's count. An input that is refused and starts as a file of
// another format does (a PNG image, a gzip-compressed file) throws NotNetpbm instead. A program
// reads one input at a time: the window is not reentrant.
void read_input(const char* path, void (*read)(Tokenizer&, const Header&));

// The same over `text`, the bytes of the input `path` already in memory: the same values, and the
// same messages, with the same lines and columns, as reading them from the file.
void read_input_text(const char* path, std::string_view text,
                     void (*read)(Tokenizer&, const Header&));

// Reads the header at the start of `text` into `header`, and where the header ends into `end`: the
// byte after its last number, or in the raw form the raster's first. False, saying nothing, where
// the header cannot be read (read_input_text then says why).
bool header_of_text(std::string_view text, Header& header, std::uint64_t& end);

}  // namespace p3
