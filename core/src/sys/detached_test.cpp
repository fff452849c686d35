#include "sys/detached.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <system_error>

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
