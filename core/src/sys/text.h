// Text conversions between the program's UTF-8 and the UTF-16 of Windows calls, and the
// Windows command-line quoting rules. Free of Windows calls, so it is tested natively too.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// UTF-8 to UTF-16 code units. Invalid UTF-8 sequences become U+FFFD; an embedded NUL is copied.
std::u16string utf8_to_utf16(std::string_view text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// ASCII capitals A to Z as a to z; every other byte stays as it is, so UTF-8 text keeps its
// other characters ("Á" stays "Á"). For names that a protocol or Windows compares without
// regard to ASCII case (header names, file names, options), not for text people read
// (lower_case in unicode.h).
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

// True when the texts are equal once both are lower-cased by ascii_lower.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// True when every character is an ASCII digit 0 to 9, so the empty text too; digits of other
// scripts ("١", "１") and signs are not.
bool all_ascii_digits(std::string_view text);

// The text with every occurrence of `from` (not empty) replaced by `to`, left to right; the
// replacement is never searched again.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// Bytes that are not valid UTF-8 become U+FFFD (one per maximal invalid subpart).
std::string utf8_replace_invalid(std::string_view bytes);

// UTF-8 to Unicode scalar values and back. Invalid UTF-8 becomes U+FFFD, as above.
std::u32string utf8_to_utf32(std::string_view text);
std::string utf32_to_utf8(std::u32string_view chars);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// One argument written so that the Windows command-line splitter (CommandLineToArgvW and the C
// runtime's) gives it back unchanged: quoted when it is empty or holds a space, tab or quote,
// an embedded quote escaped, and backslashes doubled where they come before a quote.
// With always_quote the argument goes between quotes even when it needs none.
std::string quote_windows_arg(std::string_view arg, bool always_quote = false);

// The arguments quoted one by one and joined by single spaces.
std::string join_windows_args(const std::vector<std::string>& args, bool always_quote = false);
