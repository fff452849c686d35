// Error texts that go to the page: the system's text for a code as one trimmed line.
#pragma once
#include <string>
#include <string_view>

// The text with every run of spaces, tabs and line breaks made one space and the ends trimmed;
// when nothing is left (the system has no text for the code), the code in hexadecimal, e.g.
// "0x88890003".
std::string error_line(std::string_view system_text, unsigned long code);

// error_line of the system's own text for a Windows error code or HRESULT.
std::string system_error_line(unsigned long code);
