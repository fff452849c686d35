// Starting a thread that nobody joins.
//
// The one failure policy of every detached thread in the suite: when the thread cannot be
// started (the system has no thread to give, or its arguments cannot be copied), nothing runs,
// nothing is thrown and the caller is told with false. The caller decides what then happens to
// the work: most leave it undone (a notice, a window that stays as it is), a few do it on their
// own thread instead (the exit), none ends the process for it.
//
// The thread is created detached, never started joinable and detached afterwards as
// std::thread(...).detach() does. With MinGW's thread library that second way is unsafe: a thread
// whose body ends before detach() is called still uses its bookkeeping record on its way out
// after detach() has put the record back for reuse, so the next thread started can take the
// record while it is in use. That thread then runs another thread's body (and its own body never
// runs), or the process crashes. Seen under load: the app window was never opened because its
// thread ran the tray's loop.
#pragma once
#include <pthread.h>

#include <exception>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace detached_thread {

// The body and copies of its arguments, owned by the new thread.
template <class Body, class... Args>
struct Call {
  std::decay_t<Body> body;
  std::tuple<std::decay_t<Args>...> args;
};

// The new thread's entry: runs the call once and frees it. An exception that leaves the body
// ends the process, as with std::thread.
template <class C>
void* run(void* raw) noexcept {
  const std::unique_ptr<C> call(static_cast<C*>(raw));
  std::apply(std::move(call->body), std::move(call->args));
  return nullptr;
}

// Starts entry(arg) on a thread created detached; false when there is none to give.
inline bool start(void* (*entry)(void*), void* arg) noexcept {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                       pthread_create(&thread, &attr, entry, arg) == 0;
  pthread_attr_destroy(&attr);
  return started;
}

}  // namespace detached_thread

template <class Body, class... Args>
bool start_detached(Body&& body, Args&&... args) noexcept {
  using Call = detached_thread::Call<Body, Args...>;
  try {
    auto call =
        std::make_unique<Call>(Call{std::forward<Body>(body), {std::forward<Args>(args)...}});
    if (!detached_thread::start(detached_thread::run<Call>, call.get())) return false;
    call.release();  // the new thread owns it now
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
