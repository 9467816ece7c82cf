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

// A phase that a thread team ran: the team, and the time of its slowest and of its fastest thread
// in the phase's parallel regions, in milliseconds.
struct TeamPhase {
  std::int32_t threads = 0;  // 0: no team ran the phase, its main thread did alone
  double slowest = 0;
  double fastest = 0;
};

// The times of one conversion, in milliseconds.
struct PhaseTimes {
  double read = 0;
  double gray = 0;
  std::int32_t threads = 1;  // the team that computed the gray levels
  double write = 0;
  // The team programs' report: each phase with its threads, and where a team ran it its slowest
  // and fastest thread.
  bool by_thread = false;
  TeamPhase read_team;
  TeamPhase gray_team;
  TeamPhase write_team;
};

// The line --times writes: "program: read 38.2 ms, gray levels 0.41 ms (1 thread), write 4.1 ms";
// a team program's names each phase's threads, such as "read 38.2 ms (1 thread), gray levels
// 0.41 ms (16 threads, slowest 0.4 ms, fastest 0.312 ms), write 4.1 ms (1 thread)".
std::string phase_report(const char* program, const PhaseTimes& times);

}  // namespace p3
