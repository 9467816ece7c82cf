#pragma once

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "phase_times.h"

namespace p3 {

// The busy time of each thread of a team over a phase's parallel regions, for the phase's slowest
// and fastest thread in --times. Made outside the regions; each thread adds its own time.
class ThreadTimes {
 public:
  using Clock = std::chrono::steady_clock;

  ThreadTimes() : busy_(static_cast<std::size_t>(omp_get_max_threads()), 0.0) {}

  // Called by every thread of a region at its end, with the time it started.
  void add(Clock::time_point start) {
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    const auto thread = static_cast<std::size_t>(omp_get_thread_num());
    if (thread < busy_.size()) busy_[thread] += elapsed.count();
    if (thread == 0) team_ = std::max(team_, omp_get_num_threads());
  }

  // The team (its largest in the phase) and its slowest and fastest thread, into `phase`.
  void report(TeamPhase* phase) const {
    if (phase == nullptr || team_ == 0) return;
    const auto end =
        busy_.begin() + std::min<std::ptrdiff_t>(team_, static_cast<std::ptrdiff_t>(busy_.size()));
    phase->threads = team_;
    phase->slowest = *std::max_element(busy_.begin(), end);
    phase->fastest = *std::min_element(busy_.begin(), end);
  }

 private:
  std::vector<double> busy_;
  std::int32_t team_ = 0;
};

}  // namespace p3
