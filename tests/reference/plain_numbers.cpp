#include "plain_numbers.h"

#include <cstdio>

namespace p3::reference {

bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string found(std::string_view text, std::size_t at) {
  if (at >= text.size()) return "the end of the file";
  const auto c = static_cast<unsigned char>(text[at]);
  if (c == ' ') return "a blank";
  if (c == '\t') return "a tab";
  if (c == '\n') return "a newline";
  if (c == '\r') return "a carriage return";
  if (c == '\v') return "a vertical tab";
  if (c == '\f') return "a form feed";
  char name[16];
  if (c >= 0x21 && c <= 0x7e) {
    std::snprintf(name, sizeof name, "'%c'", c);
  } else {
    std::snprintf(name, sizeof name, "byte 0x%02X", c);
  }
  return name;
}

Place place(std::string_view text, std::size_t offset) {
  Place where{1, 1};
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < offset; ++k) {
    // A newline or a carriage return ends a line; a newline right after a carriage return ends
    // the same line, its column counted from after the pair.
    if (text[k] == '\r' || (text[k] == '\n' && (k == 0 || text[k - 1] != '\r'))) ++where.line;
    if (text[k] == '\r' || text[k] == '\n') line_start = k + 1;
  }
  where.column = offset - line_start + 1;
  return where;
}

void PlainNumbers::skip_separators() {
  while (at_ < text_.size()) {
    if (is_whitespace(text_[at_])) {
      ++at_;
    } else if (text_[at_] == '#') {
      while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
    } else {
      break;
    }
  }
}

Token PlainNumbers::next() {
  skip_separators();
  Token token;
  token.offset = at_;
  bool negative = false;
  if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
    negative = text_[at_] == '-';
    ++at_;
    if (at_ >= text_.size() || !is_digit(text_[at_])) {
      // Refused at the sign.
      token.kind = Token::Kind::unexpected;
      token.found =
          std::string("a sign without digits ('") + text_[token.offset] + "' " +
          (at_ >= text_.size() ? "at the end of the file" : "followed by " + found(text_, at_)) +
          ")";
      return token;
    }
  }
  if (at_ >= text_.size() || !is_digit(text_[at_])) {
    token.kind = Token::Kind::unexpected;
    token.found = found(text_, at_);
    token.glued = read_one_ && at_ < text_.size() && is_digit(text_[at_ - 1]);
    return token;
  }
  std::int64_t value = 0;
  while (at_ < text_.size() && is_digit(text_[at_])) {
    value = value * 10 + (text_[at_] - '0');
    if (negative ? -value < -2147483648 : value > 2147483647) {
      token.kind = Token::Kind::too_large;
      return token;
    }
    ++at_;
  }
  read_one_ = true;
  token.value = static_cast<std::int32_t>(negative ? -value : value);
  return token;
}

}  // namespace p3::reference
