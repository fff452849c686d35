#include "sys/program_start_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

// A start under way (another thread inside the gate) that finishes when told.
struct StartUnderWay {
  std::promise<void> inside, finish;
  std::atomic<bool> finished{false};
  std::thread thread;
  explicit StartUnderWay(StartGate& gate) {
    thread = std::thread([this, &gate] {
      auto start = gate.enter();
      inside.set_value();
      finish.get_future().wait();
      finished = true;
    });
    inside.get_future().wait();
  }
  ~StartUnderWay() { thread.join(); }
};

TEST(StartGate, ClosingWaitsForTheStartUnderWay) {
  StartGate gate;
  StartUnderWay start(gate);
  std::thread finisher([&] {
    std::this_thread::sleep_for(200ms);
    start.finish.set_value();
  });
  EXPECT_TRUE(gate.close_for_good(60s));
  EXPECT_TRUE(start.finished) << "the gate closed while a start was under way";
  finisher.join();
}

TEST(StartGate, ClosingGivesUpAtItsLimitWhenAStartDoesNotFinish) {
  StartGate gate;
  StartUnderWay start(gate);
  EXPECT_FALSE(gate.close_for_good(100ms));
  EXPECT_FALSE(start.finished);
  start.finish.set_value();
}

TEST(StartGate, NoStartBeginsOnceClosed) {
  // Static: the start below waits for good, as it would while the process ends under it.
  static StartGate gate;
  { auto earlier = gate.enter(); }  // a start that came and went before
  ASSERT_TRUE(gate.close_for_good(1s));
  static std::atomic<bool> began{false};
  std::thread([] {
    auto start = gate.enter();
    began = true;
  }).detach();
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(began);
}
