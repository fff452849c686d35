// The exact JSON text forms the update feed is signed and read with. Their rules are fixed,
// not the JSON library's: the signing side writes the same bytes.
#pragma once
#include <string>
#include <string_view>

#include "sys/json.h"

// No whitespace, object members sorted by their keys' UTF-8 bytes, numbers by the rules of
// format_float, strings by json_escape. The feed's signature covers these bytes.
std::string canonical_json(const Json& value);

// A double as the signing side writes it: shortest round-trip digits, positional for decimal
// exponents -4 to 15 (with ".0" when there is no point), else d.ddde+XX; "NaN", "Infinity",
// "-Infinity".
std::string format_float(double x);

// Appends the JSON string literal: quote and backslash escaped, \b \t \n \f \r, other
// characters below U+0020 as \u00xx, everything else as its own UTF-8 bytes.
void json_escape(std::string_view text, std::string& out);

// The text form of a feed value: None, True, False, integers in decimal, doubles by
// format_float, strings unchanged, arrays and objects as compact JSON in stored order.
std::string value_to_text(const Json& value);
