#include "phase_times.h"

#include <cstdio>

namespace p3 {
namespace {

// Three significant digits, and whole milliseconds from 100 up: "0.41", "4.1", "38.2", "1234".
std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms < 100 ? "%.3g ms" : "%.0f ms", ms);
  return text;
}

}  // namespace

std::string phase_report(const char* program, const PhaseTimes& times) {
  return std::string(program) + ": read " + milliseconds(times.read) + ", gray levels " +
         milliseconds(times.gray) + " (" + std::to_string(times.threads) +
         (times.threads == 1 ? " thread" : " threads") + "), write " + milliseconds(times.write);
}

}  // namespace p3
