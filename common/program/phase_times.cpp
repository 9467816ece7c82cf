#include "phase_times.h"

#include <cstdio>

namespace p3 {
namespace {

// Three significant digits, and whole milliseconds from 100 up: "0.41", "4.1", "38.2", "1234";
// below 0.01 ms four decimals, never an exponent: "0.0037", "0.0000".
std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms < 0.01 ? "%.4f ms" : ms < 100 ? "%.3g ms" : "%.0f ms", ms);
  return text;
}

std::string threads_of(std::int32_t threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// A phase of a team program's report: its time, its threads, and a team's slowest and fastest.
std::string team_phase(const char* name, double ms, const TeamPhase& team) {
  std::string text = std::string(name) + " " + milliseconds(ms) + " (";
  if (team.threads == 0) return text + "1 thread)";
  return text + threads_of(team.threads) + ", slowest " + milliseconds(team.slowest) +
         ", fastest " + milliseconds(team.fastest) + ")";
}

}  // namespace

std::string phase_report(const char* program, const PhaseTimes& times) {
  if (times.by_thread) {
    return std::string(program) + ": " + team_phase("read", times.read, times.read_team) + ", " +
           team_phase("gray levels", times.gray, times.gray_team) + ", " +
           team_phase("write", times.write, times.write_team);
  }
  return std::string(program) + ": read " + milliseconds(times.read) + ", gray levels " +
         milliseconds(times.gray) + " (" + std::to_string(times.threads) +
         (times.threads == 1 ? " thread" : " threads") + "), write " + milliseconds(times.write);
}

}  // namespace p3
