// Lower-casing of text by the Unicode rules, for comparisons that ignore letter case (folder
// names, process names). Windows and POSIX implementations.
#pragma once
#include <string>
#include <string_view>

// Every character mapped to its lower-case form; invalid UTF-8 becomes U+FFFD first.
std::string lower_case(std::string_view text);
