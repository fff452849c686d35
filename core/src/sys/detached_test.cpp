#include "sys/detached.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// An argument whose copy into the new thread fails the way the standard library reports it.
struct FailingCopy {
  enum Failure { None, NoThread, NoMemory };
  Failure failure = None;
  FailingCopy(Failure f) : failure(f) {}
  FailingCopy(const FailingCopy& other) : failure(other.failure) {
    if (failure == NoThread) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    if (failure == NoMemory) throw std::bad_alloc();
  }
};

}  // namespace

TEST(StartDetached, RunsTheBodyWithItsArgumentsOnAnotherThread) {
  auto ran = std::make_shared<std::promise<std::string>>();
  const auto caller = std::this_thread::get_id();
  const bool started = start_detached(
      [ran, caller](std::string text, int n) {
        ran->set_value(std::this_thread::get_id() != caller ? text + std::to_string(n) : "");
      },
      std::string("hilo "), 7);
  ASSERT_TRUE(started);
  auto result = ran->get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(result.get(), "hilo 7");
}

TEST(StartDetached, AThreadThatCannotStartRunsNothingAndThrowsNothing) {
  const FailingCopy::Failure failures[] = {FailingCopy::NoThread, FailingCopy::NoMemory};
  for (const FailingCopy::Failure failure : failures) {
    auto ran = std::make_shared<bool>(false);
    EXPECT_FALSE(start_detached([ran](const FailingCopy&) { *ran = true; }, FailingCopy(failure)))
        << failure;
    EXPECT_FALSE(*ran) << failure;
    EXPECT_EQ(ran.use_count(), 1) << failure;  // no thread holds the body
  }
}

// Threads whose bodies end at once are started among the others, from several threads at a time,
// as a busy program does: each body still runs exactly once. (Started joinable and detached
// afterwards, a thread that had already ended gave its record back to MinGW's thread library
// while still using it; the next thread took it over and ran another thread's body, lost its
// own, or crashed.)
TEST(StartDetached, EachBodyRunsOnceWhileOtherThreadsEndAsTheyStart) {
  constexpr int kCallers = 4;
  constexpr int kRounds = 250;
  struct Counts {
    std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(kCallers * kRounds);
    std::atomic<int> quick{0};
  };
  const auto counts = std::make_shared<Counts>();
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([counts, c] {
      for (int i = 0; i < kRounds; ++i) {
        EXPECT_TRUE(start_detached([counts] { ++counts->quick; }));
        EXPECT_TRUE(start_detached([counts](int k) { ++counts->runs[k]; }, c * kRounds + i));
      }
    });
  }
  for (std::thread& caller : callers) caller.join();

  const auto all_ran = [&counts] {
    for (const auto& n : counts->runs) {
      if (n.load() == 0) return false;
    }
    return counts->quick.load() == kCallers * kRounds;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!all_ran() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  int missing = 0;
  int repeated = 0;
  for (const auto& n : counts->runs) {
    missing += n.load() == 0;
    repeated += n.load() > 1;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(counts->quick.load(), kCallers * kRounds);
}
