#include "quoted_name.h"

#include <cstdint>

namespace p3 {
namespace {

// A lead byte of UTF-8: the length of its sequence (0 for a byte that leads none) and the range
// of the byte after it, which rules out the longer encodings of shorter sequences, the surrogates
// U+D800 to U+DFFF, whatever lies beyond U+10FFFF, and the control characters U+0080 to U+009F.
struct Lead {
  std::size_t length;
  unsigned least;
  unsigned most;
};

Lead lead_of(unsigned lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return {2, lead == 0xc2 ? 0xa0u : 0x80u, 0xbfu};
  if (lead >= 0xe0 && lead <= 0xef) {
    return {3, lead == 0xe0 ? 0xa0u : 0x80u, lead == 0xed ? 0x9fu : 0xbfu};
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    return {4, lead == 0xf0 ? 0x90u : 0x80u, lead == 0xf4 ? 0x8fu : 0xbfu};
  }
  return {0, 0, 0};
}

// The length of the character that starts `text` when it is valid UTF-8 and no control character,
// else 0.
std::size_t text_character(std::string_view text) {
  const auto byte = [&text](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t first = byte(0);
  if (first < 0x20 || first == 0x7f) return 0;
  if (first < 0x80) return 1;
  const Lead lead = lead_of(first);
  if (lead.length == 0 || text.size() < lead.length) return 0;
  if (byte(1) < lead.least || byte(1) > lead.most) return 0;
  for (std::size_t k = 2; k < lead.length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xbf) return 0;
  }
  return lead.length;
}

bool plain(std::string_view name) {
  // A colon and a blank inside a name would read as its end in `program: name: what`.
  if (name.find(": ") != std::string_view::npos) return false;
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
