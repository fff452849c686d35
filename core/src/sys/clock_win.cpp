/*
 * Clock readings through the Windows time calls, converted from FILETIME ticks or printed from
 * SYSTEMTIME fields.
 */
#include <windows.h>

#include <cstdio>

#include "clock.h"

double unix_now_secs() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts 100 ns ticks since 1601-01-01.
  constexpr unsigned long long EPOCH_1970 = 116444736000000000ULL;
  // The subtraction below is unsigned and would wrap to a huge value for an earlier clock.
  if (ticks < EPOCH_1970) return 0.0;
  const unsigned long long since = ticks - EPOCH_1970;
  // Whole seconds and remainder are converted separately: 15000000 ticks give 1 + 0.5 = 1.5.
  return static_cast<double>(since / 10000000ULL) + static_cast<double>(since % 10000000ULL) / 1e7;
}

std::string local_time_text() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond);
  return buf;
}
