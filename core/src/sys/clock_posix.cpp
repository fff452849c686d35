/*
 * Clock readings through the POSIX and C library calls.
 */
#include <ctime>

#include "clock.h"

double unix_now_secs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The division drops digits below 100 ns: 123456789 ns gives 1234567 ticks, or 0.1234567 s.
  const double secs = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec / 100) / 1e7;
  return secs < 0 ? 0.0 : secs;
}

std::string local_time_text() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}
