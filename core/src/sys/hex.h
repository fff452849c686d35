// Bytes as hexadecimal text and back.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The value of one hexadecimal digit (either case), or -1 for any other character.
int hex_digit_value(char c);

// Two lower-case hexadecimal digits per byte.
std::string hex_encode(std::string_view bytes);

// The bytes of a text of even length made only of hexadecimal digits (either case); nothing
// for any other text.
std::optional<std::string> hex_decode(std::string_view text);
