// The few Unicode character classes the feed's text parsers need, on UTF-16 units. Every
// character they recognise lies in the Basic Multilingual Plane, so a surrogate is simply
// none of them.
#pragma once
#include <string_view>

// The White_Space property: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_space(char16_t c);

// The value 0 to 9 of a decimal digit: ASCII, or one of the 21 digit blocks the feed's
// versions may be written in (Arabic-Indic to Fullwidth); -1 for anything else.
int decimal_digit_value(char16_t c);

// The text without White_Space characters at either end.
std::u16string_view trim_unicode_space(std::u16string_view text);
