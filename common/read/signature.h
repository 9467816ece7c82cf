#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace p3 {

// The files of other formats that a user may give a converter by mistake, told by the bytes they
// start with, and the way netpbm or ImageMagick makes a netpbm image of each.

// The bytes that tell them all apart: WebP's "RIFF", its size and "WEBP" take the most.
inline constexpr std::size_t kSignatureBytes = 12;

struct ForeignFormat {
  const char* what;    // what the file is, and that it is not netpbm
  const char* verb;    // what the recipe does: "convert", "uncompress"
  const char* before;  // the recipe's words before the file's name
  const char* after;   // and after it, if any
};

// The format whose signature `lead`, a file's first bytes, starts with; null for none.
const ForeignFormat* recognise(std::span<const unsigned char> lead);

// "a PNG image, not a netpbm one; convert it with pngtopnm NAME": the message for a file of
// `format`, which the recipe names as `name`, in the shell's quotes where it needs them.
std::string foreign_message(const ForeignFormat& format, std::string_view name);

}  // namespace p3
