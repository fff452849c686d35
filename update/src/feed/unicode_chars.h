// The few Unicode character classes the feed's text parsers need, on UTF-16 units. Every
// character they recognise lies in the Basic Multilingual Plane, so a surrogate is simply
// none of them. White space is core's is_unicode_space (sys/unicode.h).
#pragma once
#include <string_view>

// The value 0 to 9 of a decimal digit: ASCII, or one of the 21 digit blocks the feed's
// versions may be written in (Arabic-Indic to Fullwidth); -1 for anything else.
int decimal_digit_value(char16_t c);

// The text without White_Space characters at either end.
std::u16string_view trim_unicode_space(std::u16string_view text);
