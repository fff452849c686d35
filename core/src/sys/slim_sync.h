// A mutex and a condition variable for threads that hand work to each other many times a
// second. On Windows they are the system's slim reader/writer lock and condition variable: the
// standard library's versions there wait on kernel objects, which under Wine costs a round trip
// to the Wine server (measured: a hand-over and back takes about 20 times longer). Elsewhere
// they are the standard ones.
#pragma once
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#ifdef _WIN32
#include <windows.h>

class SlimMutex {
 public:
  SlimMutex() = default;
  SlimMutex(const SlimMutex&) = delete;
  SlimMutex& operator=(const SlimMutex&) = delete;
  void lock() { AcquireSRWLockExclusive(&lock_); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  SRWLOCK* native() { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimCondition {
 public:
  SlimCondition() = default;
  SlimCondition(const SlimCondition&) = delete;
  SlimCondition& operator=(const SlimCondition&) = delete;

  template <class Predicate>
  void wait(std::unique_lock<SlimMutex>& lock, Predicate ready) {
    while (!ready()) SleepConditionVariableSRW(&condition_, lock.mutex()->native(), INFINITE, 0);
  }

  // False when the time ran out with the predicate still false.
  template <class Rep, class Period, class Predicate>
  bool wait_for(std::unique_lock<SlimMutex>& lock, std::chrono::duration<Rep, Period> limit,
                Predicate ready) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ready();
      const auto wait_ms = std::min<long long>(left.count(), 0x7FFFFFFF);
      SleepConditionVariableSRW(&condition_, lock.mutex()->native(), static_cast<DWORD>(wait_ms), 0);
    }
    return true;
  }

  void notify_one() { WakeConditionVariable(&condition_); }
  void notify_all() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

#else

using SlimMutex = std::mutex;
using SlimCondition = std::condition_variable;

#endif
