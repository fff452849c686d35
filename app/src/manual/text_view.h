// Reading valid UTF-8 in place, for the renderer's hot paths: a megabyte of short lines must
// not cost a conversion and an allocation per line.
#pragma once
#include <string_view>

// The number of bytes of the character whose first byte is `lead` (1 for a stray
// continuation byte, so that a walk always moves on).
std::size_t char_size(char lead);

// The character that begins at byte `at` of valid UTF-8 text.
char32_t char_at(std::string_view text, std::size_t at);

// Valid UTF-8 text without Unicode White_Space at either end.
std::string_view trim_view(std::string_view text);
