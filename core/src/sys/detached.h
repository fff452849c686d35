// Starting a thread that nobody joins.
//
// The one failure policy of every detached thread in the suite: when the thread cannot be
// started (the system has no thread to give, or its arguments cannot be copied), nothing runs,
// nothing is thrown and the caller is told with false. The caller decides what then happens to
// the work: most leave it undone (a notice, a window that stays as it is), a few do it on their
// own thread instead (the exit), none ends the process for it.
#pragma once
#include <exception>
#include <thread>
#include <utility>

template <class Body, class... Args>
bool start_detached(Body&& body, Args&&... args) noexcept {
  try {
    std::thread(std::forward<Body>(body), std::forward<Args>(args)...).detach();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
