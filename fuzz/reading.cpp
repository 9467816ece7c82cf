// The comparison of two readings of one input.
#include "reading.h"

#include <cstdio>

namespace p3::fuzz {

std::string difference(const Reading& expected, const Reading& real) {
  const auto show = [](const std::string& bytes) {
    std::string shown;
    for (const unsigned char c : bytes) {
      char code[8];
      std::snprintf(code, sizeof code, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02X", c);
      shown += code;
    }
    return shown;
  };
  const auto pair = [](const char* what, auto a, auto b) {
    return std::string(what) + ": expected " + std::to_string(a) + ", real " + std::to_string(b);
  };
  if (expected.read_whole != real.read_whole || expected.message != real.message) {
    return "outcome: expected " +
           (expected.read_whole ? std::string("read whole") : "\"" + expected.message + "\"") +
           ", real " + (real.read_whole ? std::string("read whole") : "\"" + real.message + "\"");
  }
  // A refused input's magic shows only in the message's hint.
  if (expected.read_whole) {
    if (expected.magic != real.magic) {
      return "magic: expected \"" + show(expected.magic) + "\", real \"" + show(real.magic) + "\"";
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
  }
  if (expected.detailed && real.detailed) {
    if (expected.numbers_read != real.numbers_read) {
      return pair("numbers read", expected.numbers_read, real.numbers_read);
    }
    if (expected.consumed != real.consumed) {
      return pair("bytes consumed", expected.consumed, real.consumed);
    }
    if (expected.line != real.line) return pair("line", expected.line, real.line);
    if (expected.column != real.column) return pair("column", expected.column, real.column);
  }
  return "";
}

}  // namespace p3::fuzz
