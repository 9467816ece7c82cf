#include "quoted_name.h"

#include <cstdint>

namespace p3 {
namespace {

// The length of the character that starts `text` when it is valid UTF-8 and no control character,
// else 0. Valid means the shortest encoding of a code point up to U+10FFFF that is no surrogate.
std::size_t text_character(std::string_view text) {
  const auto byte = [&text](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x20 || lead == 0x7f) return 0;
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t least = 0x80;  // the range of the byte after the lead
  std::uint8_t most = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    if (lead == 0xc2) least = 0xa0;  // U+0080 to U+009F are control characters
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) least = 0xa0;  // shorter encodings are not UTF-8
    if (lead == 0xed) most = 0x9f;   // the surrogates U+D800 to U+DFFF
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) least = 0x90;
    if (lead == 0xf4) most = 0x8f;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < least || byte(1) > most) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xbf) return 0;
  }
  return length;
}

bool plain(std::string_view name) {
  while (!name.empty()) {
    const std::size_t length = text_character(name);
    if (length == 0) return false;
    name.remove_prefix(length);
  }
  return true;
}

// One byte inside $'...'.
void append_escaped(std::string& out, std::uint8_t byte) {
  static constexpr char kNamed[] = "abtnvfr";  // the bytes 0x07 to 0x0D
  out += '\\';
  if (byte >= 0x07 && byte <= 0x0d) {
    out += kNamed[byte - 0x07];
  } else {
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
  }
}

std::string escaped(std::string_view name) {
  // Always opened with a quote, and reopened after each $'...' that text follows.
  std::string out = "'";
  bool open = true;
  while (!name.empty()) {
    std::size_t length = text_character(name);
    if (length == 0) {
      out += open ? "'$'" : "$'";
      for (; !name.empty() && text_character(name) == 0; name.remove_prefix(1)) {
        append_escaped(out, static_cast<std::uint8_t>(name[0]));
      }
      out += '\'';
      open = false;
      continue;
    }
    if (!open) out += '\'';
    open = true;
    if (name[0] == '\'') {
      out += "'\\''";
    } else {
      out.append(name.substr(0, length));
    }
    name.remove_prefix(length);
  }
  if (open) out += '\'';
  return out;
}

}  // namespace

std::string quoted_name(std::string_view name) {
  if (!name.empty() && plain(name)) return std::string(name);
  return escaped(name);
}

std::string quoted_value(std::string_view value) {
  return escaped(value);
}

}  // namespace p3
