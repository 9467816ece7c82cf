// The comparison of two readings of one input.
#include "reading.h"

#include <cstdio>

namespace p3::fuzz {

namespace {

// The bytes as text: the printable ones as they are, every other as \xHH.
std::string shown(const std::string& bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    char code[8];
    std::snprintf(code, sizeof code, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02X", c);
    text += code;
  }
  return text;
}

std::string pair(const char* what, auto expected, auto real) {
  return std::string(what) + ": expected " + std::to_string(expected) + ", real " +
         std::to_string(real);
}

std::string outcome(const Reading& reading) {
  return reading.read_whole ? std::string("read whole") : "\"" + reading.message + "\"";
}

// What differs between the images of two readings that both read the input whole.
std::string image_difference(const Reading& expected, const Reading& real) {
  if (expected.magic != real.magic) {
    return "magic: expected \"" + shown(expected.magic) + "\", real \"" + shown(real.magic) + "\"";
  }
  if (expected.width != real.width) return pair("width", expected.width, real.width);
  if (expected.height != real.height) return pair("height", expected.height, real.height);
  if (expected.maxval != real.maxval) return pair("maxval", expected.maxval, real.maxval);
  if (expected.red.size() != real.red.size()) {
    return pair("pixels", expected.red.size(), real.red.size());
  }
  for (std::size_t k = 0; k < expected.red.size(); ++k) {
    if (expected.red[k] != real.red[k] || expected.green[k] != real.green[k] ||
        expected.blue[k] != real.blue[k]) {
      return "pixel " + std::to_string(k) + " differs";
    }
  }
  return "";
}

// What differs in how far two detailed readings went.
std::string position_difference(const Reading& expected, const Reading& real) {
  if (expected.numbers_read != real.numbers_read) {
    return pair("numbers read", expected.numbers_read, real.numbers_read);
  }
  if (expected.consumed != real.consumed) {
    return pair("bytes consumed", expected.consumed, real.consumed);
  }
  if (expected.line != real.line) return pair("line", expected.line, real.line);
  if (expected.column != real.column) return pair("column", expected.column, real.column);
  return "";
}

}  // namespace

std::string difference(const Reading& expected, const Reading& real) {
  if (expected.read_whole != real.read_whole || expected.message != real.message) {
    return "outcome: expected " + outcome(expected) + ", real " + outcome(real);
  }
  // A refused input's magic shows only in the message's hint.
  if (expected.read_whole) {
    if (std::string image = image_difference(expected, real); !image.empty()) return image;
  }
  if (expected.detailed && real.detailed) return position_difference(expected, real);
  return "";
}

}  // namespace p3::fuzz
