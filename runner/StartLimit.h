#pragma once
// How often a service may be started, as systemd's defaults of StartLimitIntervalSec= and
// StartLimitBurst=, which the unit keeps, say: at most 5 starts in a window of 10 s that
// opens with the first start; the first start after the window has passed opens a new one.
#include <chrono>
#include <optional>

namespace platform {

class StartLimit {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts a start at now; false when it is one more than the window allows.
  bool Allow(Clock::time_point now);

 private:
  Clock::duration m_interval = std::chrono::seconds(10);
  unsigned m_burst = 5;
  std::optional<Clock::time_point> m_windowStart;
  unsigned m_starts = 0;
};

}  // namespace platform
