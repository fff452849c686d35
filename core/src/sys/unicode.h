// Unicode rules for text that people type or edit: white space, control characters, lower case
// and lengths in characters (Unicode scalar values) rather than bytes. Free of Windows calls.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The White_Space characters of Unicode (tab to CR, space, NEL, no-break spaces, the typographic
// spaces, the line and paragraph separators, the ideographic space).
bool is_unicode_space(char32_t c);

// C0 and C1 control characters and DEL: U+0000 to U+001F and U+007F to U+009F.
bool is_control_char(char32_t c);

// The text without its control characters, cut to its first max_chars characters that remain.
std::string without_control_chars(std::string_view text, std::size_t max_chars = std::string::npos);

// The text without Unicode white space at either end.
std::string trim_space(std::string_view text);

// Lower case, as Unicode defines it, for the capitals of ASCII, Latin-1, Latin Extended-A and
// the basic Greek and Cyrillic alphabets, and for the signs that lower-case into them (KELVIN
// SIGN gives k). Every other character keeps its case.
std::string lower_case(std::string_view text);

// Number of characters in UTF-8 text.
std::size_t char_count(std::string_view text);

// The first n characters of UTF-8 text (all of it when shorter).
std::string first_chars(std::string_view text, std::size_t n);

// Windows-1252 ("ANSI" in Western Windows editors) to UTF-8. The five bytes the code page leaves
// unassigned become the C1 control characters of the same value, as Windows itself reads them,
// so no byte is lost.
std::string windows1252_to_utf8(std::string_view bytes);
