// The clock: instants for the program, local time for people.
#pragma once
#include <string>

// Seconds since 1970-01-01 00:00:00 UTC with a 100 ns fraction; 0.0 for a clock set before 1970.
double unix_now_secs();

// The local date and time now, as YYYY-MM-DD HH:MM:SS (24-hour clock, zero-padded).
std::string local_time_text();
