// A process-wide text behind its own mutex: written by one thread, read by others.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

class GuardedText {
 public:
  void set(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
  }
  // A copy, so the caller never holds the lock.
  std::string get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};
