// Trimming and cutting UTF-8 text.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The text without the spaces, tabs, line breaks, vertical tabs and form feeds at its ends.
std::string_view trim_white_space(std::string_view text);

// The first `count` characters (not bytes) of the text; the whole text when it is shorter.
// Expects valid UTF-8.
std::string first_chars(std::string_view text, std::size_t count);
