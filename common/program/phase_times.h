#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace p3 {

// Wall time of a converter's phases, for --times: each lap is the time since the one before.
class PhaseClock {
 public:
  PhaseClock() : last_(std::chrono::steady_clock::now()) {}

  // Milliseconds since the clock was made or since the last lap.
  double lap() {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double, std::milli> elapsed = now - last_;
    last_ = now;
    return elapsed.count();
  }

 private:
  std::chrono::steady_clock::time_point last_;
};

// The times of one conversion, in milliseconds.
struct PhaseTimes {
  double read = 0;
  double gray = 0;
  std::int32_t threads = 1;  // the team that computed the gray levels
  double write = 0;
};

// The line --times writes: "program: read 38.2 ms, gray levels 0.41 ms (16 threads), write 4.1 ms".
std::string phase_report(const char* program, const PhaseTimes& times);

}  // namespace p3
