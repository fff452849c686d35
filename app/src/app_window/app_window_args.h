// The browser arguments of the app window. Free of Windows calls.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The 16 arguments, in order: app mode on the page, the window size, the private profile, the
// screen the page may capture without a picker, then the switches of every program window with
// the app window's own disk-cache size and autoplay policy among them.
std::vector<std::string> app_window_arguments(std::string_view url, std::string_view profile,
                                              std::string_view capture_source);
