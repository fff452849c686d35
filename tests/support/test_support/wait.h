// Waiting for something another thread or process does: poll until it holds, with a time-out
// that only a fault reaches.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

// Polls the condition every 50 ms until it holds; false after the time-out.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}
