// The screen that a browser window captures without asking, named as the browser's
// automatic capture-source switch expects it.
#pragma once
#include <cstddef>
#include <string>

// "Screen <n>" when the PC has more than one monitor, else "Entire screen".
std::string capture_source_name(unsigned screen);

// The same for a given number of monitors. Free of Windows calls.
std::string capture_source_for(std::size_t monitor_count, unsigned screen);
