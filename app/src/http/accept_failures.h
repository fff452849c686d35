// How the accept thread rides out failures to accept a connection (a full handle table, a
// connection reset before it was taken): it waits a little longer after each one and tries
// again, and says so in the log once when they go on for a while.
#pragma once
#include <algorithm>
#include <chrono>

class AcceptFailures {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds FIRST_WAIT{10};
  static constexpr std::chrono::milliseconds LONGEST_WAIT{1000};
  static constexpr std::chrono::seconds LASTING{5};

  struct Step {
    std::chrono::milliseconds wait;  // pause before the next attempt
    bool log = false;                // true once per run of failures lasting LASTING or more
  };

  Step failed(Clock::time_point now) {
    if (failures_ == 0) first_failure_ = now;
    ++failures_;
    Step step{wait_, false};
    wait_ = std::min(wait_ * 2, LONGEST_WAIT);
    if (!logged_ && now - first_failure_ >= LASTING) {
      logged_ = true;
      step.log = true;
    }
    return step;
  }

  void succeeded() {
    failures_ = 0;
    wait_ = FIRST_WAIT;
    logged_ = false;
  }

 private:
  unsigned failures_ = 0;
  Clock::time_point first_failure_{};
  std::chrono::milliseconds wait_ = FIRST_WAIT;
  bool logged_ = false;
};
