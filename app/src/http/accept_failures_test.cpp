#include "http/accept_failures.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(AcceptFailures, WaitLongerEachTimeAndAreLoggedOnceWhenTheyLast) {
  AcceptFailures failures;
  const auto start = AcceptFailures::Clock::time_point{} + 100s;
  std::vector<long> waits;
  int logged = 0;
  // A failure every 100 ms for 8 s.
  for (int i = 0; i <= 80; ++i) {
    const auto step = failures.failed(start + i * 100ms);
    waits.push_back(static_cast<long>(step.wait.count()));
    if (step.log) {
      ++logged;
      EXPECT_EQ(i, 50) << "logged once the failures have gone on for 5 s";
    }
  }
  EXPECT_EQ(logged, 1);
  EXPECT_EQ(std::vector<long>(waits.begin(), waits.begin() + 8),
            (std::vector<long>{10, 20, 40, 80, 160, 320, 640, 1000}));
  EXPECT_EQ(waits.back(), 1000);

  // A success starts afresh: short waits, and a new lasting run is logged again.
  failures.succeeded();
  EXPECT_EQ(failures.failed(start + 60s).wait, 10ms);
  EXPECT_FALSE(failures.failed(start + 64s).log);
  EXPECT_TRUE(failures.failed(start + 65s).log);
}
