// Hexadecimal text of keys, signatures and digests.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sys/result.h"

// Pairs of hexadecimal digits (either case) to bytes; tab, line feed, form feed, carriage
// return and space may stand before, between and after pairs, not inside one. The error names
// the first position (counted in characters) that is wrong:
// "non-hexadecimal number found in fromhex() arg at position N".
Result<std::string> from_hex(std::string_view text);

// Two lower-case digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);
std::string to_hex(std::string_view bytes);

// A 32-byte key written in hexadecimal, with White_Space allowed around it; nothing for
// anything else.
std::optional<std::array<std::uint8_t, 32>> parse_hex32(std::string_view text);
